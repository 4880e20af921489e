// The start time of the timed activities: how a setting's text reads, and when the gate opens.
#include "automation/start_time_gate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/account_session.h"
#include "core/game_clock.h"

namespace {

struct GateCase {
  const char* text;
  int hour;  // the time the text names
  int minute;
  const char* opens;  // the first minute of the game day the gate lets through; "" never
};

// Hours before the first ":", minutes after it, a missing part 0, a text without ":" 00:00.
const GateCase kGateCases[] = {
    {"20:30", 20, 30, "20:30"},    {"7:05", 7, 5, "07:05"},  {"07:05", 7, 5, "07:05"},
    {"0:00", 0, 0, "00:00"},       {"23:59", 23, 59, "23:59"}, {"2030", 0, 0, "00:00"},
    {"20", 0, 0, "00:00"},         {"", 0, 0, "00:00"},      {"20:", 20, 0, "20:00"},
    {":30", 0, 30, "00:30"},       {"24:00", 24, 0, ""},     {"12:75", 12, 75, "13:00"},
    {"20:30:15", 20, 30, "20:30"}, {" 8:00", 8, 0, "08:00"}, {"ab:cd", 0, 0, "00:00"},
};

TEST(StartTimeGateTest, TheTextReadsAsHoursAndMinutes) {
  for (const GateCase& c : kGateCases) {
    const StartTime start = ParseStartTime(c.text);
    EXPECT_EQ(start.hour, c.hour) << '"' << c.text << '"';
    EXPECT_EQ(start.minute, c.minute) << '"' << c.text << '"';
  }
}

// Every minute of a game day: shut before the named time, open from it to midnight.
TEST(StartTimeGateTest, OpensAtTheNamedTimeUntilMidnight) {
  AccountSession session;
  const int64_t midnight = GameDayStart(20000);
  for (const GateCase& c : kGateCases) {
    std::string first_open;
    int shut_after_open = 0;
    for (int minute_of_day = 0; minute_of_day < 24 * 60; ++minute_of_day) {
      session.connection.server_time = midnight + minute_of_day * 60;
      if (StartTimeGateOpen(session, 1, c.text)) {
        if (first_open.empty()) {
          char text[6];
          std::snprintf(text, sizeof text, "%02d:%02d", minute_of_day / 60, minute_of_day % 60);
          first_open = text;
        }
      } else if (!first_open.empty()) {
        ++shut_after_open;
      }
    }
    EXPECT_EQ(first_open, c.opens) << '"' << c.text << '"';
    EXPECT_EQ(shut_after_open, 0) << '"' << c.text << '"';
  }
  // Without its switch the gate is always open.
  session.connection.server_time = midnight;
  EXPECT_TRUE(StartTimeGateOpen(session, 0, "23:59"));
}

}  // namespace
