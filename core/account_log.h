#pragma once
// The log: time-stamped lines in the main window's log box and, while its check box
// "写日志选择框" is ticked, in the account's log file in the run directory.
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

struct AccountSession;

// Where the lines go; the main window installs its log box. Lines are GBK, each ending in CR LF.
class LogBox {
 public:
  virtual ~LogBox() = default;
  virtual void AppendLogLines(std::string_view lines) = 0;
  // The state of the check box "写日志选择框".
  virtual bool WriteLogFileTicked() const = 0;
};
// nullptr removes it; without a log box lines are dropped and no file is written.
void SetLogBox(LogBox* box);
LogBox* CurrentLogBox();

// "[hh:mm:ss] " of the local time.
std::string LogTimestamp();
std::string LogTimestampOf(int hour, int minute, int second);

// One message: the time stamp, "[account key]" when with_key is not 0, the message and CR LF;
// every "<" in the message starts a new line with the same time stamp (and no key). An empty
// message logs nothing.
void LogAccountLine(const AccountSession& session, int32_t with_key, std::string_view message);

// "<server id>_<nickname>的挂机日志.log" in the run directory; the nickname cannot lead the path
// out of it.
QString AccountLogFilePath(const AccountSession& session);
