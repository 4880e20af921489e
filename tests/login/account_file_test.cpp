#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

#include <unistd.h>

#include "login/account_file.h"
#include "platform/file_io.h"
#include "platform/run_directory.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"
#include "tests/support/unreadable_file.h"

namespace {

AccountRecord Record(std::string operator_name, std::string server_name, int32_t server_id,
                     std::string account, std::string password) {
  AccountRecord r;
  r.operator_name = std::move(operator_name);
  r.server_name = std::move(server_name);
  r.server_id = server_id;
  r.server_number = 1;
  r.account = std::move(account);
  r.password = std::move(password);
  return r;
}

// Masks from a fixed list, in turn.
class FixedMasks {
 public:
  explicit FixedMasks(std::vector<int> masks) : masks_(std::move(masks)) {
    SetScrambleMaskSource([this] { return masks_[next_++ % masks_.size()]; });
  }
  ~FixedMasks() { SetScrambleMaskSource(nullptr); }

 private:
  std::vector<int> masks_;
  size_t next_ = 0;
};

// Scrambled forms worked out by hand from the alphabet A-Z, 0-9, a-z.
TEST(ScrambleText, MatchesWorkedExamples) {
  struct Case {
    std::string text;
    std::vector<int> masks;
    std::string scrambled;
  } cases[] = {
      {"A", {3}, "EL"},  // 0x41 ^ 3 = 66: positions 4 and 11
      {"pw", {0}, "oIvI"},
      {"secret", {5, 4, 3, 2, 1, 0}, "uN9M8LoKcJsI"},
      {Gbk(u8"密码"), {1, 2, 3, 4}, "IZa0H1r2"},
      {"\xFF", {5}, "Cb"},
      {"", {0}, ""},
  };
  for (const Case& c : cases) {
    FixedMasks masks(c.masks);
    EXPECT_EQ(ScrambleText(c.text), c.scrambled) << c.scrambled;
    EXPECT_EQ(UnscrambleText(c.scrambled), c.text) << c.scrambled;
  }
}

TEST(ScrambleText, EveryByteAndMaskComesBack) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  for (int mask = 0; mask < 6; ++mask) {
    FixedMasks masks({mask});
    std::string scrambled = ScrambleText(all);
    ASSERT_EQ(scrambled.size(), all.size() * 2);
    EXPECT_EQ(scrambled.find_first_not_of(kDefaultScrambleAlphabet), std::string::npos);
    EXPECT_EQ(UnscrambleText(scrambled), all) << "mask " << mask;
  }
}

TEST(ScrambleText, RandomMasksDifferButUnscrambleAlike) {
  const std::string password = Gbk(u8"口令pass123");
  std::string first = ScrambleText(password);
  bool differed = false;
  for (int i = 0; i < 20 && !differed; ++i) differed = ScrambleText(password) != first;
  EXPECT_TRUE(differed);
  EXPECT_EQ(UnscrambleText(first), password);
}

TEST(ScrambleText, GivenAlphabet) {
  std::string reversed(kDefaultScrambleAlphabet.rbegin(), kDefaultScrambleAlphabet.rend());
  FixedMasks masks({2});
  std::string scrambled = ScrambleText("host:8000", reversed, 1);
  EXPECT_EQ(UnscrambleText(scrambled, reversed, 1), "host:8000");
  EXPECT_NE(UnscrambleText(scrambled), "host:8000");
  // The flag 0 ignores the alphabet given.
  EXPECT_EQ(UnscrambleText(ScrambleText("x", reversed, 0)), "x");
  // An alphabet that cannot hold every pair scrambles to nothing rather than out of bounds.
  EXPECT_EQ(ScrambleText("x", "ABC", 1), "");
}

TEST(UnscrambleText, MalformedInputNeverFails) {
  struct Case {
    const char* name;
    std::string scrambled;
    std::string alphabet;
    int flag;
    std::string text;
  } cases[] = {
      {"odd length: last character dropped", "ELE", "", 0, "A"},
      {"character outside the alphabet", "E!EL", "", 0, "A"},
      {"zero byte ends the text", "ELAAEL", "", 0, "A"},  // "AA" is byte 0
      {"second position beyond the masks", "Az", "", 0, "\xB7"},  // (7*62 mod 256) ^ 5
      {"empty alphabet", "EL", "", 1, ""},
      {"short alphabet", "BA", "AB", 1, "\x01"},
      {"GBK bytes are no alphabet", Gbk(u8"密码"), "", 0, ""},
      {"empty", "", "", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UnscrambleText(c.scrambled, c.alphabet, c.flag), c.text) << c.name;
  }
}

class AccountFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_account_records.clear();
    g_unread_account_lines.clear();
    g_account_lines_as_read = AccountLinesAsRead();
  }
  void TearDown() override {
    g_account_records.clear();
    g_unread_account_lines.clear();
    g_account_lines_as_read = AccountLinesAsRead();
  }
  QString FilePath() const { return RunDirPath({"Account.txt"}); }
  void WriteFile(const std::string& bytes) {
    QFile f(FilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }
  std::string ReadFile() const { return ReadFileBytes(FilePath()).value_or("<missing>"); }
  bool OthersMayRead() const {
    return QFileInfo(FilePath()).permissions() &
           (QFileDevice::ReadOther | QFileDevice::ReadGroup);
  }

  ScopedRunDirectory run_dir_;
};

struct Expected {
  std::string operator_name, server_name;
  int32_t server_id, server_number;
  std::string account, password;
};

TEST_F(AccountFileTest, LoadsTheLinesItCan) {
  const std::string long_name(3000, 'n');
  struct Case {
    const char* name;
    std::string file;
    std::vector<Expected> accounts;
  } cases[] = {
      {"one short line", "QQ,S1,5,1,10001,EL\r\n", {{"QQ", "S1", 5, 1, "10001", "A"}}},
      {"a long line", "QQ," + long_name + ",7,7," + long_name + ",oIvI\r\n",
       {{"QQ", long_name, 7, 7, long_name, "pw"}}},
      {"no final CR LF", "a,b,1,2,c,EL\r\nd,e,3,4,f,oIvI",
       {{"a", "b", 1, 2, "c", "A"}, {"d", "e", 3, 4, "f", "pw"}}},
      {"trailing empty field: five fields, skipped", "a,b,1,2,c,\r\nd,e,3,4,f,EL\r\n",
       {{"d", "e", 3, 4, "f", "A"}}},
      {"five fields skipped", "a,b,1,2,c\r\n", {}},
      {"seven fields: the first six", "a,b,1,2,c,EL,extra\r\n", {{"a", "b", 1, 2, "c", "A"}}},
      {"empty numbers read 0", "a,b,,,c,EL\r\n", {{"a", "b", 0, 0, "c", "A"}}},
      {"numbers: the leading digits", "a,b,12x,-3,c,EL\r\n", {{"a", "b", 12, -3, "c", "A"}}},
      {"blank lines skipped", "\r\n\r\na,b,1,2,c,EL\r\n\r\n", {{"a", "b", 1, 2, "c", "A"}}},
      {"GBK names, trail bytes that look like separators",
       Gbk(u8"QQ空间,皘癩服(新),9,9,玩家癮,IZa0H1r2\r\n"),
       {{Gbk(u8"QQ空间"), Gbk(u8"皘癩服(新)"), 9, 9, Gbk(u8"玩家癮"), Gbk(u8"密码")}}},
      {"a line holding a zero byte is no account",
       std::string("a,b,1,2,c,EL\r\nx,y,5,6,z,E") + '\0' + "L\r\nd,e,3,4,f,EL\r\n",
       {{"a", "b", 1, 2, "c", "A"}, {"d", "e", 3, 4, "f", "A"}}},
      {"LF line ends", "a,b,1,2,c,EL\nd,e,3,4,f,oIvI\ng,h,5,6,i,EL\n",
       {{"a", "b", 1, 2, "c", "A"}, {"d", "e", 3, 4, "f", "pw"}, {"g", "h", 5, 6, "i", "A"}}},
      {"CR LF and LF mixed, no final line end", "a,b,1,2,c,EL\nd,e,3,4,f,oIvI\r\ng,h,5,6,i,EL",
       {{"a", "b", 1, 2, "c", "A"}, {"d", "e", 3, 4, "f", "pw"}, {"g", "h", 5, 6, "i", "A"}}},
      {"a UTF-8 mark is not part of the first operator",
       "\xEF\xBB\xBF" + Gbk(u8"QQ空间,S,1,2,c,EL\r\n"), {{Gbk(u8"QQ空间"), "S", 1, 2, "c", "A"}}},
      {"a password typed in plain is no account", "a,b,1,2,c,mypass!\r\nd,e,3,4,f,EL\r\n",
       {{"d", "e", 3, 4, "f", "A"}}},
      {"a password of odd length is no account", "a,b,1,2,c,ELE\r\nd,e,3,4,f,EL\r\n",
       {{"d", "e", 3, 4, "f", "A"}}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) {
    WriteFile(c.file);
    EXPECT_EQ(LoadAccountFile(), 1);
    ASSERT_EQ(g_account_records.size(), c.accounts.size()) << c.name;
    for (size_t i = 0; i < c.accounts.size(); ++i) {
      const AccountRecord& r = g_account_records[i];
      const Expected& e = c.accounts[i];
      EXPECT_EQ(r.operator_name, e.operator_name) << c.name;
      EXPECT_EQ(r.server_name, e.server_name) << c.name;
      EXPECT_EQ(r.server_id, e.server_id) << c.name;
      EXPECT_EQ(r.server_number, e.server_number) << c.name;
      EXPECT_EQ(r.account, e.account) << c.name;
      EXPECT_EQ(r.password, e.password) << c.name;
      EXPECT_TRUE(r.login_name.empty() && r.game_server_id.empty() && r.platform.empty());
    }
  }
}

// An Account.txt from a Linux editor (LF) or an old Mac editor (CR alone) keeps every account
// through a save; the save ends its lines in CR LF.
TEST_F(AccountFileTest, LineEndsOfEveryEditorKeepEveryAccount) {
  const std::string a = "QQ,S,1,1,a,oIvI", b = Gbk(u8"要玩网,二区,2,2,玩家,EL"),
                    c = "37wan,3,3,3,c,oIvI";
  struct Case {
    const char* name;
    std::string file;
  } cases[] = {
      {"LF", a + "\n" + b + "\n" + c + "\n"},
      {"CR", a + "\r" + b + "\r" + c + "\r"},
      {"CR, none at the end", a + "\r" + b + "\r" + c},
      {"CR LF", a + "\r\n" + b + "\r\n" + c + "\r\n"},
      {"mixed, blank lines between", a + "\r\r\n" + b + "\n\r" + c + "\r\n"},
  };
  for (const Case& e : cases) {
    WriteFile(e.file);
    RecordingLogBox log;
    ASSERT_EQ(LoadAccountFile(), 1) << e.name;
    ASSERT_EQ(g_account_records.size(), 3u) << e.name;
    EXPECT_EQ(g_account_records[1].password, "A") << e.name;
    EXPECT_EQ(g_account_records[2].account, "c") << e.name;
    EXPECT_EQ(log.text, "") << e.name;
    g_account_records.push_back(Record("QQ", "S", 1, "d", "pw"));
    FixedMasks masks({0});
    ASSERT_EQ(SaveAccountFile(), 1) << e.name;
    EXPECT_EQ(ReadFile(), a + "\r\n" + b + "\r\n" + c + "\r\nQQ,S,1,1,d,oIvI\r\n") << e.name;
    ASSERT_EQ(LoadAccountFile(), 1);
    EXPECT_EQ(g_account_records.size(), 4u) << e.name;
  }
}

// Every line the user did not add or change through the account manager comes back as it was
// read, whatever the program makes of it; the lines it cannot read are named in the log.
TEST_F(AccountFileTest, LinesNotChangedComeBackByteForByte) {
  const std::string mark = "\xEF\xBB\xBF";
  const std::vector<std::string> lines = {
      Gbk(u8"QQ空间,一区(新),1,1,10001,oIvI"),   // 1: the mark stands before it
      std::string("QQ,S,1,1,nul,o") + '\0' + "IvI",  // 2: a zero byte
      "QQ,S,1,1,noted,oIvI,my main account",     // 3: a seventh field
      "QQ,S,1,1,typed,secret!",                  // 4: a password typed in plain
      "QQ,S,1,1,odd,oIv",                        // 5: odd length
      "QQ,S,007,+2,padded,oIvI",                 // 6: numbers as typed
      "QQ,S, 1 , 1,spaced,oIvI",                 // 7: numbers with spaces
      "QQ,S,1,1,pair,oIvI,",                     // 8: an empty seventh field
      Gbk(u8"要玩网,二区,2,2,玩家,IZa0H1r2"),      // 9: the password scrambled by hand
  };
  std::string file = mark, saved = mark;
  for (size_t i = 0; i < lines.size(); ++i) {
    file += lines[i] + (i % 2 ? "\n" : "\r\n");
    saved += lines[i] + "\r\n";
  }
  WriteFile(file);
  RecordingLogBox log;
  ASSERT_EQ(LoadAccountFile(), 1);
  EXPECT_NE(log.text.find(Gbk(u8"帐号文件第2、4、5行无法读取，已原样保留")), std::string::npos);
  ASSERT_EQ(g_account_records.size(), 6u);
  EXPECT_EQ(g_account_records[0].operator_name, Gbk(u8"QQ空间"));
  EXPECT_EQ(g_account_records[1].account, "noted");
  EXPECT_EQ(g_account_records[5].password, Gbk(u8"密码"));

  g_account_records.push_back(Record("QQ", "S", 1, "added", "pw"));
  FixedMasks masks({0});
  ASSERT_EQ(SaveAccountFile(), 1);
  EXPECT_EQ(ReadFile(), saved + "QQ,S,1,1,added,oIvI\r\n");

  // A line the user changed is written anew, what stood after its sixth field kept; the others
  // stay as they were.
  ASSERT_EQ(LoadAccountFile(), 1);
  g_account_records[1].password = "A";
  g_account_records[4].account = "paired";
  EraseAccountRecord(0);
  ASSERT_EQ(SaveAccountFile(), 1);
  std::string changed = saved;
  changed.replace(changed.find(lines[2]), lines[2].size(), "QQ,S,1,1,noted,DI,my main account");
  changed.replace(changed.find(lines[7]), lines[7].size(), "QQ,S,1,1,paired,oIvI,");
  changed.erase(mark.size(), lines[0].size() + 2);
  EXPECT_EQ(ReadFile(), changed + "QQ,S,1,1,added,oIvI\r\n");
}

// An account added in this run is scrambled once: the saves after its own keep its line.
TEST_F(AccountFileTest, ALineSavedOnceStaysAsItWasSaved) {
  ASSERT_EQ(LoadAccountFile(), 1);
  g_account_records.push_back(Record("QQ", "S", 1, "first", "pw"));
  {
    FixedMasks masks({0});
    ASSERT_EQ(SaveAccountFile(), 1);
  }
  const std::string first = ReadFile();
  ASSERT_EQ(first, "QQ,S,1,1,first,oIvI\r\n");
  g_account_records.push_back(Record("QQ", "S", 1, "second", "pw"));
  FixedMasks masks({1});
  ASSERT_EQ(SaveAccountFile(), 1);
  EXPECT_EQ(ReadFile().substr(0, first.size()), first);
}

TEST_F(AccountFileTest, RoundTripIsByteExact) {
  const std::string file =
      Gbk(u8"QQ空间,一区(新),1,1,10001,oIvI\r\n要玩网,二区-2,20,2,玩家,oIvI\r\n");
  WriteFile(file);
  LoadAccountFile();
  ASSERT_EQ(g_account_records.size(), 2u);
  FixedMasks masks({0});
  ASSERT_EQ(SaveAccountFile(), 1);
  EXPECT_EQ(ReadFile(), file);
}

// A line that does not read as an account stays in the file, byte for byte and in its place,
// and the log box says which line it is; the accounts around it load as usual.
TEST_F(AccountFileTest, UnreadLinesAreKeptInTheirPlace) {
  const std::string first = Gbk(u8"QQ空间,一区(新),1,1,10001,oIvI");
  const std::string second = Gbk(u8"要玩网,二区-2,20,2,玩家,oIvI");
  struct Case {
    const char* name;
    std::string file;
    std::string saved;
    std::string logged;
  } cases[] = {
      {"a stray lead byte before a comma",
       first + "\r\n" + Gbk(u8"QQ空间,一区") + "\x81,1,1,10003,oIvI\r\n" + second + "\r\n",
       "", Gbk(u8"帐号文件第2行无法读取，已原样保留")},
      {"a stray lead byte before the line break",
       first + "\r\nQQ,S,1,1,broken\x81\r\n" + second + "\r\n", "",
       Gbk(u8"帐号文件第2行无法读取，已原样保留")},
      {"five fields", first + "\r\nQQ,S,1,1,10003\r\n" + second + "\r\n", "",
       Gbk(u8"帐号文件第2行无法读取，已原样保留")},
      {"CR line ends", first + "\rQQ,S,1,1,10003\r" + second + "\r",
       first + "\r\nQQ,S,1,1,10003\r\n" + second + "\r\n",
       Gbk(u8"帐号文件第2行无法读取，已原样保留")},
      {"a zero byte",
       first + "\r\nQQ,S,1,1,10003,o" + std::string(1, '\0') + "IvI\r\n" + second + "\r\n", "",
       Gbk(u8"帐号文件第2行无法读取，已原样保留")},
      {"a password typed in plain", first + "\r\nQQ,S,1,1,10003,pass word\r\n" + second + "\r\n",
       "", Gbk(u8"帐号文件第2行无法读取，已原样保留")},
      {"several, and a blank line",
       "x\r\n" + first + "\r\n\r\n,,,\r\n" + second + "\r\n" + Gbk(u8"只有一段"),
       "x\r\n" + first + "\r\n,,,\r\n" + second + "\r\n" + Gbk(u8"只有一段") + "\r\n",
       Gbk(u8"帐号文件第1、4、6行无法读取，已原样保留")},
  };
  for (const Case& c : cases) {
    WriteFile(c.file);
    RecordingLogBox log;
    ASSERT_EQ(LoadAccountFile(), 1) << c.name;
    ASSERT_EQ(g_account_records.size(), 2u) << c.name;
    EXPECT_EQ(g_account_records[0].account, "10001") << c.name;
    EXPECT_EQ(g_account_records[1].account, Gbk(u8"玩家")) << c.name;
    EXPECT_EQ(g_account_records[1].password, "pw") << c.name;
    // Once, without an account key: the time stamp, the message.
    EXPECT_EQ(log.text.substr(std::min<size_t>(11, log.text.size())), c.logged + "\r\n")
        << c.name;

    FixedMasks masks({0});
    ASSERT_EQ(SaveAccountFile(), 1) << c.name;
    EXPECT_EQ(ReadFile(), c.saved.empty() ? c.file : c.saved) << c.name;
    EXPECT_EQ(log.text.find("\r\n") + 2, log.text.size()) << c.name;  // nothing more logged
  }
}

// Accounts deleted around an unread line leave it behind the account that stood before it.
TEST_F(AccountFileTest, UnreadLineStaysBetweenItsNeighboursAfterADelete) {
  const std::string a = "QQ,S,1,1,a,oIvI\r\n", bad = "QQ,S,1,1,broken\r\n";
  const std::string b = "QQ,S,1,1,b,oIvI\r\n", c = "QQ,S,1,1,c,oIvI\r\n";
  struct Case {
    size_t erased;
    std::string saved;
  } cases[] = {{0, bad + b + c}, {1, a + bad + c}, {2, a + bad + b}};
  FixedMasks masks({0});
  for (const Case& e : cases) {
    WriteFile(a + bad + b + c);
    ASSERT_EQ(LoadAccountFile(), 1);
    EraseAccountRecord(e.erased);
    ASSERT_EQ(SaveAccountFile(), 1);
    EXPECT_EQ(ReadFile(), e.saved) << e.erased;
  }
  // A new account goes after it, at the end.
  WriteFile(a + bad);
  ASSERT_EQ(LoadAccountFile(), 1);
  g_account_records.push_back(Record("QQ", "S", 1, "d", "pw"));
  ASSERT_EQ(SaveAccountFile(), 1);
  EXPECT_EQ(ReadFile(), a + bad + "QQ,S,1,1,d,oIvI\r\n");
}

TEST_F(AccountFileTest, EmptyListIsAnEmptyFileOwnerOnly) {
  ASSERT_EQ(SaveAccountFile(), 1);
  EXPECT_EQ(ReadFile(), "");
  EXPECT_FALSE(OthersMayRead());
  LoadAccountFile();
  EXPECT_TRUE(g_account_records.empty());
}

TEST_F(AccountFileTest, MissingFileIsCreatedEmptyAndOwnerOnly) {
  g_account_records.push_back({});
  ASSERT_FALSE(QFileInfo::exists(FilePath()));
  EXPECT_EQ(LoadAccountFile(), 1);
  EXPECT_TRUE(g_account_records.empty());
  EXPECT_EQ(ReadFile(), "");
  EXPECT_FALSE(OthersMayRead());
}

// The rights the user gave the file are the user's; only a new file is made owner-only.
TEST_F(AccountFileTest, SavingKeepsTheFilesPermissions) {
  WriteFile("a,b,1,2,c,EL\r\n");
  const QFileDevice::Permissions rights = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadGroup | QFileDevice::ReadOther;
  QFile::setPermissions(FilePath(), rights);
  LoadAccountFile();
  g_account_records.push_back(Record("QQ", "S", 1, "d", "pw"));
  ASSERT_EQ(SaveAccountFile(), 1);
  EXPECT_EQ(QFile::permissions(FilePath()) & 0x7077, rights & 0x7077);
  EXPECT_NE(ReadFile().find(",d,"), std::string::npos);
}

// A read-only Account.txt is the user's way of keeping it as it is: a save fails with its box.
TEST_F(AccountFileTest, ReadOnlyFileIsNotReplaced) {
  const std::string kept = "a,b,1,2,c,EL\r\n";
  WriteFile(kept);
  QFile::setPermissions(FilePath(), QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                        QFileDevice::ReadOther);
  ASSERT_EQ(LoadAccountFile(), 1);
  g_account_records.push_back(Record("QQ", "S", 1, "d", "pw"));
  RecordingMessageBoxes boxes;
  EXPECT_EQ(SaveAccountFile(), 0);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, Gbk(u8"帐号文件保存失败，请检查程序目录是否可写！"));
  EXPECT_EQ(ReadFile(), kept);
  EXPECT_EQ(QFile::permissions(FilePath()) & 0x7077, 0x4044);
}

TEST_F(AccountFileTest, SeparatorsInsideFieldsCannotBreakTheLine) {
  g_account_records.push_back(Record("QQ", "S,1\r\nX", 3, "ab,c\n", "p,w\r\n"));
  ASSERT_EQ(SaveAccountFile(), 1);
  g_account_records.clear();
  LoadAccountFile();
  ASSERT_EQ(g_account_records.size(), 1u);
  EXPECT_EQ(g_account_records[0].server_name, "S1X");
  EXPECT_EQ(g_account_records[0].account, "abc");
  EXPECT_EQ(g_account_records[0].password, "p,w\r\n");  // scrambled, so kept whole
}

TEST_F(AccountFileTest, FailedWriteIsReportedAndLosesNothing) {
  g_account_records.push_back(Record("QQ", "S", 1, "10001", "secret"));
  // A folder named Account.txt stands in the way of the rename.
  ASSERT_TRUE(QDir(run_dir_.path()).mkdir("Account.txt"));
  RecordingMessageBoxes boxes;
  EXPECT_EQ(SaveAccountFile(), 0);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].title, Gbk(u8"提示"));
  EXPECT_EQ(boxes.shown[0].text.find("secret"), std::string::npos);
  ASSERT_EQ(g_account_records.size(), 1u);
  EXPECT_EQ(g_account_records[0].password, "secret");
  EXPECT_TRUE(QDir(run_dir_.path()).entryList({"*.tmp-*"}, QDir::Files).isEmpty());
}

// A file that is there but cannot be read (its mode 0200; see ScopedUnreadableFile for root)
// loads as no accounts; saving that empty list over it would lose every account in it.
TEST_F(AccountFileTest, UnreadableFileIsNeverSavedOver) {
  const std::string kept = "QQ,S,1,1,10001,EL\r\n";
  WriteFile(kept);
  RecordingMessageBoxes boxes;
  {
    ScopedUnreadableFile unreadable(FilePath());
    ASSERT_TRUE(unreadable.Unreadable());
    EXPECT_EQ(LoadAccountFile(), 0);
    EXPECT_TRUE(g_account_records.empty());
    EXPECT_TRUE(AccountFileUnreadable());
    g_account_records.push_back(Record("QQ", "S", 2, "10002", "pw"));
    EXPECT_EQ(SaveAccountFile(), 0);
  }
  EXPECT_EQ(ReadFile(), kept);
  ASSERT_EQ(boxes.shown.size(), 2u);
  for (const auto& box : boxes.shown) {
    EXPECT_EQ(box.title, Gbk(u8"提示"));
    EXPECT_EQ(box.text, kAccountFileUnreadableText);
  }

  // Readable again: the next load reads it, and saving works again.
  EXPECT_EQ(LoadAccountFile(), 1);
  EXPECT_FALSE(AccountFileUnreadable());
  ASSERT_EQ(g_account_records.size(), 1u);
  EXPECT_EQ(SaveAccountFile(), 1);
  EXPECT_EQ(LoadAccountFile(), 1);
  ASSERT_EQ(g_account_records.size(), 1u);
  EXPECT_EQ(g_account_records[0].account, "10001");
}

// Notepad's "Unicode" (UTF-16, either byte order, with its mark) is no GBK text: cut at its 0x0A
// bytes and saved with CR LF, every later character would move by one byte. It is a file that
// cannot be read, and nothing is saved over it.
TEST_F(AccountFileTest, Utf16FileIsNeverSavedOver) {
  const std::u16string text = u"QQ空间,双线1区,1,1,10001,oIvI\r\n要玩网,要玩12服,12,12,玩家,EL\r\n";
  for (const bool little_endian : {true, false}) {
    SCOPED_TRACE(little_endian ? "FF FE" : "FE FF");
    std::string bytes = little_endian ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t unit : text) {
      const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
      bytes += little_endian ? std::string{low, high} : std::string{high, low};
    }
    WriteFile(bytes);
    RecordingMessageBoxes boxes;
    EXPECT_EQ(LoadAccountFile(), 0);
    EXPECT_TRUE(AccountFileUnreadable());
    EXPECT_TRUE(g_account_records.empty());
    g_account_records.push_back(Record("QQ", "S", 1, "d", "pw"));
    EXPECT_EQ(SaveAccountFile(), 0);
    EXPECT_EQ(ToHex(ReadFile()), ToHex(bytes));
    ASSERT_EQ(boxes.shown.size(), 2u);
    for (const auto& box : boxes.shown) EXPECT_EQ(box.text, kAccountFileUnreadableText);
  }
}

// Account.txt kept in another folder (a synced or shared one) through a symbolic link: saves
// write the folder's file and the link stays. A link to a file that is not there (a drive not
// mounted) is a file that cannot be read: the load says so, and nothing replaces the link.
TEST_F(AccountFileTest, AFileKeptThroughALinkStaysThere) {
  const QString shared = run_dir_.path() + QStringLiteral("/shared");
  const QString target = shared + QStringLiteral("/Account.txt");
  ASSERT_TRUE(QDir().mkdir(shared));
  ASSERT_EQ(::symlink("shared/Account.txt", QFile::encodeName(FilePath()).constData()), 0);
  const auto link_is_kept = [&] {
    EXPECT_TRUE(QFileInfo(FilePath()).isSymLink());
    EXPECT_EQ(QFileInfo(FilePath()).symLinkTarget(), target);
  };
  RecordingMessageBoxes boxes;

  // The drive is not there yet.
  EXPECT_EQ(LoadAccountFile(), 0);
  EXPECT_TRUE(AccountFileUnreadable());
  g_account_records.push_back(Record("QQ", "S", 1, "d", "pw"));
  EXPECT_EQ(SaveAccountFile(), 0);
  ASSERT_EQ(boxes.shown.size(), 2u);
  for (const auto& box : boxes.shown) EXPECT_EQ(box.text, kAccountFileUnreadableText);
  link_is_kept();
  EXPECT_FALSE(QFileInfo::exists(target));

  // It is.
  boxes.shown.clear();
  const std::string kept = "a,b,1,2,c,EL\r\n";
  ASSERT_TRUE(WriteFileAtomically(target, kept));
  QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadGroup);
  ASSERT_EQ(LoadAccountFile(), 1);
  ASSERT_EQ(g_account_records.size(), 1u);
  g_account_records.push_back(Record("QQ", "S", 1, "d", "pw"));
  FixedMasks masks({0});
  ASSERT_EQ(SaveAccountFile(), 1);
  link_is_kept();
  EXPECT_EQ(ReadFileBytes(target), kept + "QQ,S,1,1,d,oIvI\r\n");
  EXPECT_EQ(QFile::permissions(target) & 0x7077, 0x6040);
  EXPECT_EQ(QDir(run_dir_.path()).entryList(QDir::Files | QDir::System),
            QStringList{"Account.txt"});
  EXPECT_TRUE(boxes.shown.empty());
}

TEST(AccountFields, RefuseAndStripTheSeparators) {
  EXPECT_TRUE(IsStorableAccountField(Gbk(u8"玩家皘癩")));
  for (std::string bad : {std::string("a,b"), std::string("a\rb"), std::string("a\nb"),
                          std::string("a\0b", 3)}) {
    EXPECT_FALSE(IsStorableAccountField(bad));
    EXPECT_EQ(StripAccountFieldSeparators(bad), "ab");
  }
  EXPECT_EQ(AccountListItemText(Record(Gbk(u8"QQ空间"), "S1", 1, "10001", "pw")),
            Gbk(u8"10001[QQ空间-S1]"));
}

}  // namespace
