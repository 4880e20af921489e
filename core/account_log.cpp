#include "core/account_log.h"

#include <QTime>

#include <cstdio>

#include "core/account_session.h"
#include "platform/file_io.h"
#include "platform/run_directory.h"

namespace {
LogBox* g_log_box = nullptr;
}  // namespace

void SetLogBox(LogBox* box) { g_log_box = box; }
LogBox* CurrentLogBox() { return g_log_box; }

std::string LogTimestampOf(int hour, int minute, int second) {
  char text[32];
  std::snprintf(text, sizeof(text), "[%02d:%02d:%02d] ", hour, minute, second);
  return text;
}

std::string LogTimestamp() {
  QTime now = QTime::currentTime();
  return LogTimestampOf(now.hour(), now.minute(), now.second());
}

QString AccountLogFilePath(const AccountSession& session) {
  // A long nickname would make a name the file system refuses, and the log would be lost.
  return RunDirPath({FitFileName(std::to_string(session.account.server_id) + "_",
                                 session.player.nickname, "的挂机日志.log")});
}

void LogAccountLine(const AccountSession& session, int32_t with_key, std::string_view message) {
  if (message.empty()) return;
  const std::string stamp = LogTimestamp();
  std::string line = stamp;
  if (with_key) line += "[" + session.connection.account_key + "]";
  // "<" is below 0x40, so it is never the second byte of a GBK character.
  for (char c : message) {
    if (c == '<') {
      line += "\r\n";
      line += stamp;
    } else {
      line.push_back(c);
    }
  }
  line += "\r\n";
  if (!g_log_box) return;
  g_log_box->AppendLogLines(line);
  if (g_log_box->WriteLogFileTicked()) AppendToFile(AccountLogFilePath(session), line);
}
