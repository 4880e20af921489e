// What each reply of the hosting server puts into the log and the boxes.
#include <gtest/gtest.h>

#include <string>

#include "hosting/hosting_commands.h"
#include "hosting/hosting_replies.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

// Each line's "[hh:mm:ss] " as "[t] ".
std::string WithoutTimes(const std::string& lines) {
  std::string out;
  size_t at = 0;
  while (at < lines.size()) {
    size_t end = lines.find('\n', at);
    // The last line may lack '\n', and end then runs to the string's end. Every other line keeps
    // its own newline in the output.
    end = end == std::string::npos ? lines.size() : end + 1;
    std::string line = lines.substr(at, end - at);
    // A stamp "[hh:mm:ss] " is 11 bytes with ']' at index 9 and a space at index 10. Only lines at
    // least that long with those bytes are rewritten; the rest pass through unchanged.
    if (line.size() >= 11 && line[0] == '[' && line[9] == ']' && line[10] == ' ') {
      line.replace(0, 11, "[t] ");
    }
    out += line;
    at = end;
  }
  return out;
}

// Each row runs one command and payload through RunHostingReplyTable, written in UTF-8 and turned
// into GBK bytes with Gbk. It checks the log text, the single box or its absence, the icon, and
// how often stop hosting is enabled. Unknown commands and names in another case log nothing. A
// field count that does not fit shows the payload unchanged, with the error icon for suc_login.
// Only suc_login and suc2_login enable the stop item.
TEST(HostingReplies, LinesBoxesAndIconsOfEveryCommand) {
  constexpr MessageIcon kInfo = MessageIcon::kInformation;
  constexpr MessageIcon kError = MessageIcon::kError;
  const struct {
    const char* command;
    std::u8string payload;
    std::u8string line;  // logged, time stamps as "[t] "
    std::u8string box;   // "" with show_box false: no box
    bool show_box;
    MessageIcon icon;
    bool enables_stop;
  } cases[] = {
      {"msg", u8"托管中", u8"[t] 托管中\r\n", u8"", false, kInfo, false},
      {"msg", u8"", u8"", u8"", false, kInfo, false},
      {"suc_login1", u8"a|b|c", u8"[t] b\r\n[t] c\r\n", u8"b\r\nc", true, kInfo, false},
      {"suc_login1", u8"a|b", u8"[t] a|b\r\n", u8"a|b", true, kInfo, false},
      {"suc_login2", u8"a|b|c|d", u8"[t] b\r\n[t] c\r\n", u8"b\r\nc", true, kInfo, false},
      {"suc_login2", u8"a", u8"[t] a\r\n", u8"a", true, kInfo, false},
      {"msg_login1", u8"x|y", u8"[t] x|y\r\n", u8"x|y", true, kInfo, false},
      {"msg_login2", u8"z", u8"[t] z\r\n", u8"z", true, kInfo, false},
      {"suc_login", u8"10001|45|9000|在线|挖矿",
       u8"[t] 10001等级：45;经验：9000;状态：在线\r\n[t] 当前操作：挖矿\r\n",
       u8"10001：托管登录成功！\r\n挖矿\r\n等级：45\r\n经验：9000\r\n状态：在线\r\n当前操作：挖矿",
       true, kInfo, true},
      {"suc_login", u8"10001|45|9000|在线", u8"[t] 10001|45|9000|在线\r\n",
       u8"10001|45|9000|在线", true, kError, true},
      {"suc2_login", u8"10001|45|9000|在线|挖矿", u8"[t] 10001：状态：在线\r\n[t] 当前操作：挖矿\r\n",
       u8"10001\r\n状态：在线\r\n当前操作：挖矿", true, kInfo, true},
      {"suc2_login", u8"", u8"", u8"", true, kError, true},
      {"msg_login", u8"a|b|c", u8"[t] a:b\r\n", u8"a\r\nb", true, kInfo, false},
      {"msg_login", u8"a", u8"[t] a\r\n", u8"a", true, kInfo, false},
      {"suc_jb", u8"a|b", u8"[t] a:b\r\n", u8"a\r\nb", true, kInfo, false},
      {"msg_jb", u8"a|", u8"[t] a|\r\n", u8"a|", true, kInfo, false},
      {"suc_del", u8"|b", u8"[t] :b\r\n", u8"\r\nb", true, kInfo, false},
      {"msg_del", u8"a|b", u8"[t] a:b\r\n", u8"a\r\nb", true, kInfo, false},
      {"suc_look", u8"a|1|2|3", u8"[t] a;等级：1;经验：2;状态：3\r\n",
       u8"a\r\n等级：1\r\n经验：2\r\n状态：3", true, kInfo, false},
      {"suc_look", u8"a|1|2|", u8"[t] a|1|2|\r\n", u8"a|1|2|", true, kInfo, false},
      {"msg_look", u8"a|b", u8"[t] a:b\r\n", u8"a\r\nb", true, kInfo, false},
      {"unknown", u8"a|b", u8"", u8"", false, kInfo, false},
      {"MSG", u8"a", u8"", u8"", false, kInfo, false},
  };
  for (const auto& c : cases) {
    RecordingLogBox log;
    RecordingMessageBoxes boxes;
    int stop_enabled = 0;
    // The hook counts only calls with true. It is cleared right after the run so nothing later
    // calls into this case's captured counter.
    g_hosting_entry_hooks.enable_stop_hosting_item = [&](bool on) { stop_enabled += on ? 1 : 0; };
    RunHostingReplyTable(c.command, Gbk(c.payload));
    g_hosting_entry_hooks.enable_stop_hosting_item = nullptr;
    // Failures are tagged with the command and its GBK payload so the row can be told apart.
    const std::string name = std::string(c.command) + " " + Gbk(c.payload);
    EXPECT_EQ(WithoutTimes(log.text), Gbk(c.line)) << name;
    // ASSERT ends the test if the box count is off, so boxes.shown[0] below is never read from an
    // empty list.
    ASSERT_EQ(boxes.shown.size(), c.show_box ? 1u : 0u) << name;
    if (c.show_box) {
      EXPECT_EQ(boxes.shown[0].text, Gbk(c.box)) << name;
      // Every box shown carries the same title whatever the command.
      EXPECT_EQ(boxes.shown[0].title, Gbk(u8"提示")) << name;
      EXPECT_EQ(boxes.shown[0].icon, c.icon) << name;
    }
    EXPECT_EQ(stop_enabled, c.enables_stop ? 1 : 0) << name;
  }
}

// SplitHostingFields steps by character, so a double-byte character whose second byte equals '|'
// stays whole. Empty middle fields stay, and only one trailing empty field goes. An empty string
// gives no fields, while "|" gives one empty field.
TEST(HostingReplies, FieldsSplitOnCharacterBoundaries) {
  using Fields = std::vector<std::string>;
  const std::string trail_bar = "\x81\x7c";  // a double-byte character whose second byte is "|"
  EXPECT_EQ(SplitHostingFields("a" + trail_bar + "|b"), (Fields{"a" + trail_bar, "b"}));
  EXPECT_EQ(SplitHostingFields("a||b|"), (Fields{"a", "", "b"}));
  EXPECT_EQ(SplitHostingFields(""), Fields{});
  EXPECT_EQ(SplitHostingFields("|"), Fields{""});

  RecordingLogBox log;
  RecordingMessageBoxes boxes;
  // msg_login with two fields puts them on two lines of its box. Getting the trail-bar character
  // back whole proves that the reply table splits on the same character boundaries.
  RunHostingReplyTable("msg_login", trail_bar + "|b");
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, trail_bar + "\r\nb");
}

}  // namespace
