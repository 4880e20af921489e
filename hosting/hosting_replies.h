#pragma once
// What the program makes of the hosting server's replies: a line in the log (without account
// prefix, into the log file of no account) and a box titled "提示".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message_box.h"

// The payload's fields: every "|" ends one (a bar inside a double-byte character does not), an
// empty remainder after the last bar is no field, an empty payload has none.
std::vector<std::string> SplitHostingFields(std::string_view payload);

// What the row of a reply reports: the line logged and the box shown (none for "msg").
struct HostingReplyReport {
  std::string line;
  std::optional<std::string> box;
  MessageIcon icon = MessageIcon::kInformation;
  bool enables_stop_hosting = false;
};
// std::nullopt for a command without a row.
std::optional<HostingReplyReport> FormatHostingReply(const std::string& command,
                                                     const std::string& payload);

// Runs the row of `command`; a command without a row does nothing.
void RunHostingReplyTable(const std::string& command, const std::string& payload);

// A reply that answered a waiting hand-over other than with its acceptance: one line and one box
// say that handing `account_key` over failed, with what the server sent.
void ReportRefusedHandOver(const std::string& account_key, const std::string& command,
                           const std::string& payload);
