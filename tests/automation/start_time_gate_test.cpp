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
  const char* opens;  // the first minute of the game day the gate lets through
  bool names_time;    // false: the text reads as 00:00 because it names no time
};

// Hours, ":" or the full-width "：", minutes, blanks around the text and the separator
// ignored, a missing part 0; a text that names no time reads as 00:00.
const GateCase kGateCases[] = {
    {"20:00", 20, 0, "20:00", true},       {"20：00", 20, 0, "20:00", true},
    {" 20 : 00 ", 20, 0, "20:00", true},   {"\t20 ：00", 20, 0, "20:00", true},
    {"20:30", 20, 30, "20:30", true},      {"7:05", 7, 5, "07:05", true},
    {"07:05", 7, 5, "07:05", true},        {"7:5", 7, 5, "07:05", true},
    {"0:00", 0, 0, "00:00", true},         {"23:59", 23, 59, "23:59", true},
    {"20:", 20, 0, "20:00", true},         {":30", 0, 30, "00:30", true},
    // No time: no separator, hour above 23, minutes above 59, other characters, empty.
    {"20", 0, 0, "00:00", false},          {"2030", 0, 0, "00:00", false},
    {"", 0, 0, "00:00", false},            {"  ", 0, 0, "00:00", false},
    {"24:00", 0, 0, "00:00", false},       {"7:60", 0, 0, "00:00", false},
    {"12:75", 0, 0, "00:00", false},       {"abc", 0, 0, "00:00", false},
    {"ab:cd", 0, 0, "00:00", false},       {"20:30:15", 0, 0, "00:00", false},
    {"-1:00", 0, 0, "00:00", false},       {"20::00", 0, 0, "00:00", false},
    {"20.00", 0, 0, "00:00", false},       {"20时00", 0, 0, "00:00", false},
    {"20:00分", 0, 0, "00:00", false},
};

TEST(StartTimeGateTest, TheTextReadsAsHoursAndMinutes) {
  for (const GateCase& c : kGateCases) {
    const StartTime start = ParseStartTime(c.text);
    EXPECT_EQ(start.hour, c.hour) << '"' << c.text << '"';
    EXPECT_EQ(start.minute, c.minute) << '"' << c.text << '"';
    EXPECT_EQ(ReadStartTime(c.text).has_value(), c.names_time) << '"' << c.text << '"';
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
          char text[24];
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
