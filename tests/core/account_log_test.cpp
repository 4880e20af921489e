/*
 * Checks the account log: LogTimestampOf formats hours, minutes and seconds as a bracketed
 * two-digit stamp with a trailing space, and LogAccountLine writes a message to the log box and,
 * while the box's file switch is on, appends the same text to a file named after the account in
 * the run directory. Each test makes its own run directory, so listing it shows only the files
 * that test wrote.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include "core/account_log.h"
#include "core/account_session.h"
#include "platform/file_io.h"
#include "platform/text_codec.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

TEST(LogTimestamp, TwoDigitsEach) {
  EXPECT_EQ(LogTimestampOf(9, 5, 7), "[09:05:07] ");
  EXPECT_EQ(LogTimestampOf(23, 59, 0), "[23:59:00] ");
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\] $"))
                  .match(QString::fromStdString(LogTimestamp()))
                  .hasMatch());
}

// Builds the long nicknames used by the file-name length cases.
std::u8string Repeat(std::u8string_view text, int times) {
  std::u8string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The server id and nickname name the log file, and the key is the prefix of keyed lines.
class LogAccountLineTest : public ::testing::Test {
 protected:
  LogAccountLineTest() {
    session_.connection.account_key = "12345";
    session_.account.server_id = 3;
    session_.player.nickname = Gbk(u8"仙人");
  }
  // Lists plain files only; FileNames checks separately that no folder was made.
  QStringList LogFiles() const { return QDir(run_dir_.path()).entryList(QDir::Files); }
  // The time stamp the box text starts with; every line of one call carries the same one.
  std::string Stamp() const { return box_.text.substr(0, 11); }

  ScopedRunDirectory run_dir_;
  RecordingLogBox box_;
  AccountSession session_;
};

// Each '<' starts a new line, each line gets the stamp and ends in CR LF, and the key prefix goes
// only on the first: "a<b<c" with the key gives "[12345]a", "b" and "c".
TEST_F(LogAccountLineTest, LinesAndTheirSplitting) {
  struct Case {
    const char* name;
    int with_key;
    std::string message;
    std::vector<std::string> lines;  // after the time stamp
  } cases[] = {
      {"with key", 1, Gbk(u8"->登录游戏成功！"), {Gbk(u8"[12345]->登录游戏成功！")}},
      {"without key", 0, "plain", {"plain"}},
      {"two < make three lines", 1, "a<b<c", {"[12345]a", "b", "c"}},
      {"< at the ends", 0, "<x<", {"", "x", ""}},
  };
  for (const Case& c : cases) {
    box_.text.clear();
    LogAccountLine(session_, c.with_key, c.message);
    std::string expected;
    // The stamp is read back from the output, so the expected text uses whatever second the call
    // saw.
    for (const std::string& line : c.lines) expected += Stamp() + line + "\r\n";
    EXPECT_EQ(box_.text, expected) << c.name;
  }
  EXPECT_TRUE(LogFiles().isEmpty());  // the check box is not ticked
}

// An empty message writes neither the box nor a file, even with the file switch on.
TEST_F(LogAccountLineTest, EmptyMessageLogsNothing) {
  box_.set_write_file(true);
  LogAccountLine(session_, 1, "");
  EXPECT_EQ(box_.text, "");
  EXPECT_TRUE(LogFiles().isEmpty());
}

// After two calls the file's bytes equal the whole box text and the box still starts with the
// first call's text, so the second call appended to the file.
TEST_F(LogAccountLineTest, FileIsCreatedThenAppended) {
  box_.set_write_file(true);
  LogAccountLine(session_, 1, "first");
  const std::string first_box = box_.text;
  LogAccountLine(session_, 0, "second<third");
  EXPECT_EQ(LogFiles(), QStringList{QStringLiteral(u"3_仙人的挂机日志.log")});
  EXPECT_EQ(ReadFileBytes(AccountLogFilePath(session_)), box_.text);
  EXPECT_EQ(box_.text.rfind(first_box, 0), 0u);

  // Unticked again: the box goes on, the file does not.
  box_.set_write_file(false);
  LogAccountLine(session_, 0, "not in the file");
  // The box grew and the file did not.
  EXPECT_NE(ReadFileBytes(AccountLogFilePath(session_)), box_.text);
}

// Path separators and ".." turn into '_' so each file lands in the run directory itself; a
// nickname too long for 255 bytes of UTF-8 is cut by whole characters.
TEST_F(LogAccountLineTest, FileNames) {
  box_.set_write_file(true);
  struct Case {
    int32_t server_id;
    std::string nickname;
    QString file;
  } cases[] = {
      {0, "", QStringLiteral(u"0_的挂机日志.log")},  // a session before its login replies
      {5, "../../x", QStringLiteral(u"5_.._.._x的挂机日志.log")},
      {6, "a/b\\c", QStringLiteral(u"6_a_b_c的挂机日志.log")},
      {7, Gbk(u8"癨名"), QStringLiteral(u"7_癨名的挂机日志.log")},  // B0 5C is one character
      // Longer names are cut at the end of the nickname, by whole characters, to 255 bytes of
      // UTF-8: "8_" and the suffix take 21, a GBK character 3.
      {8, Gbk(Repeat(u8"仙", 100)), QStringLiteral(u"8_") + QString(78, u'仙') +
                                       QStringLiteral(u"的挂机日志.log")},
      {9, "a" + Gbk(Repeat(u8"仙", 100)), QStringLiteral(u"9_a") + QString(77, u'仙') +
                                             QStringLiteral(u"的挂机日志.log")},
      {4, std::string(240, 'x'), QStringLiteral(u"4_") + QString(234, u'x') +
                                     QStringLiteral(u"的挂机日志.log")},
  };
  // For server 9 the prefix "9_a" takes 3 bytes and the suffix 19, so 78 characters of 3 bytes
  // would need 256 and only 77 fit, giving 253 bytes.
  for (const Case& c : cases) {
    AccountSession s;
    s.account.server_id = c.server_id;
    s.player.nickname = c.nickname;
    LogAccountLine(s, 0, "line");
    EXPECT_TRUE(LogFiles().contains(c.file)) << c.file.toStdString();
    EXPECT_LE(c.file.toUtf8().size(), 255);
  }
  // Seven cases, seven names, so no case overwrote another's file.
  EXPECT_EQ(LogFiles().size(), 7);
  EXPECT_TRUE(QDir(run_dir_.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

// With no log box present the line is dropped and no file is written.
TEST(LogAccountLineWithoutBox, DropsTheLine) {
  ScopedRunDirectory run_dir;
  AccountSession s;
  LogAccountLine(s, 1, "nowhere");
  EXPECT_TRUE(QDir(run_dir.path()).entryList(QDir::Files).isEmpty());
}

}  // namespace
