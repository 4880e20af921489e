#pragma once
// What the program makes of the hosting server's replies: a line in the log (without account
// prefix, into the log file of no account) and a box titled "提示".
#include <string>
#include <string_view>
#include <vector>

// The payload's fields: every "|" ends one (a bar inside a double-byte character does not), an
// empty remainder after the last bar is no field, an empty payload has none.
std::vector<std::string> SplitHostingFields(std::string_view payload);

// Runs the row of `command`; a command without a row does nothing.
void RunHostingReplyTable(const std::string& command, const std::string& payload);
