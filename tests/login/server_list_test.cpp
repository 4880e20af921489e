/*
 * Checks the server list file and the reading of portal pages into it: EnsureServerFile writes a
 * default Server.ini only when none exists, ReadOperators and ReadServers read that file, and the
 * page functions turn a portal page into the name[id]| value stored there. ParseServerListValue
 * splits such a value into entries and has to keep GBK double bytes whole while doing so.
 */
#include "login/server_list.h"

#include <gtest/gtest.h>

#include "platform/file_io.h"
#include "platform/profile_file.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

TEST(ServerFile, ShippedOnFirstStartAndNeverOverwritten) {
  ScopedRunDirectory run_dir;
  EnsureServerFile();
  // The default file lists the operators under [Web] and empty lists under [Server]; QQ校友 has no
  // entry of its own.
  const QString path = run_dir.path() + QStringLiteral("/Server.ini");
  EXPECT_EQ(ReadFileBytes(path).value_or(""),
            Gbk(u8"[Web]\r\nName=QQ空间|QQ校友|要玩网|37wan|\r\n"
                u8"[Server]\r\nQQ空间=\r\n要玩网=\r\n37wan=\r\n"));
  const std::vector<std::string> ops = ReadOperators();
  const std::vector<std::string> expected = {Gbk(u8"QQ空间"), Gbk(u8"QQ校友"), Gbk(u8"要玩网"),
                                             "37wan"};
  EXPECT_EQ(ops, expected);

  // A file that already exists is left as it is by a second EnsureServerFile.
  ASSERT_TRUE(WriteFileAtomically(path, "[Server]\r\nx=a[1]|\r\n"));
  EnsureServerFile();
  EXPECT_EQ(ReadFileBytes(path).value_or(""), "[Server]\r\nx=a[1]|\r\n");
  // Without [Web] the one operator is "官网".
  EXPECT_EQ(ReadOperators(), std::vector<std::string>{Gbk(u8"官网")});
}

TEST(ServerFile, EntriesAndTheSharedQqList) {
  ScopedRunDirectory run_dir;
  const QString path = run_dir.path() + QStringLiteral("/Server.ini");
  ASSERT_TRUE(WriteFileAtomically(
      path, Gbk(u8"[Server]\r\nQQ空间=双线1区[1]|双线25-新区(New)[25]|无括号|坏[x]|[7]|\r\n")));

  // QQ校友 reads the QQ空间 entry, so both operators see the same five servers.
  for (const char* op : {"QQ空间", "QQ校友"}) {
    SCOPED_TRACE(op);
    const std::vector<ServerEntry> servers = ReadServers(op);
    ASSERT_EQ(servers.size(), 5u);
    EXPECT_EQ(servers[0].name, Gbk(u8"双线1区"));
    EXPECT_EQ(servers[0].id, 1);
    EXPECT_EQ(servers[1].name, Gbk(u8"双线25-新区(New)"));
    EXPECT_EQ(servers[1].id, 25);
    EXPECT_EQ(servers[2].name, "");  // an entry without brackets is an empty item
    EXPECT_EQ(servers[2].id, 0);
    EXPECT_EQ(servers[3].id, 0);
    // [7] has no name but keeps its id, while 坏[x] gives id 0 because its id is not a number.
    EXPECT_EQ(servers[4].name, "");
    EXPECT_EQ(servers[4].id, 7);
  }
  // 37wan has an empty value and an empty operator has no entry; both give no servers.
  EXPECT_TRUE(ReadServers("37wan").empty());
  EXPECT_TRUE(ReadServers("").empty());
}

TEST(ServerFile, GbkTrailBytesAreNoSeparators) {
  // The second byte of 亅 is "|" (0x7C), of 乕 "[" (0x5B): neither may split or open an entry.
  const std::string name = Gbk(u8"亅乕区");
  ASSERT_NE(name.find('|'), std::string::npos);
  // The value splits only at a | that is not the second byte of a GBK character, so the name comes
  // back whole with id 9.
  const std::vector<ServerEntry> servers = ParseServerListValue(name + "[9]|");
  ASSERT_EQ(servers.size(), 1u);
  EXPECT_EQ(servers[0].name, name);
  EXPECT_EQ(servers[0].id, 9);
}

TEST(ServerListPages, QqPortal) {
  const std::string page =
      Gbk(u8"<div class=\"x\"></div><div id=\"con_daqu_1\"><ul>"
          u8"<li><a href=\"javascript:loginNew('s1',1,'a')\"><em class=\"fl\">双线1区</em></a></li>"
          u8"<li><a href=\"javascript:loginNew('s25',25,'a')\"><em class=\"fl\">双线25区(New)</em>"
          u8"</a></li><li><a href=\"javascript:loginNew('bad')\">no name</a></li>"
          u8"</ul></div><div>javascript:loginNew('s9',9,'a')</div>");
  // Only links inside con_daqu_1 count, so the later s9 link is ignored, and a link without a name
  // or an id still gives an empty [] entry.
  EXPECT_EQ(QqServerListValue(page).value_or("-"), Gbk(u8"双线1区[1]|双线25区(New)[25]|[]|"));
  // A page without the block, or a block without links, gives no value at all rather than an empty
  // string.
  EXPECT_FALSE(QqServerListValue("<div>no list here</div>"));
  EXPECT_FALSE(QqServerListValue("<div id=\"con_daqu_1\"><ul></ul></div>"));  // no entries
}

TEST(ServerListPages, YaowanAnd37wan) {
  const std::string yaowan = Gbk(
      u8"<h1>推荐</h1><a href=\"x\">no</a><h1>所有服务器</h1>"
      u8"<a href=\"http://www.yaowan.test/Default.php?m=game&game_id=47&district_id=5\">五区</a>"
      u8"<a href=\"http://www.yaowan.test/Default.php?m=game&game_id=47&district_id=6\">六区,新</a>"
      u8"</div>");
  // Only links after the 所有服务器 heading count; the id comes from district_id and the comma in a
  // name is dropped.
  EXPECT_EQ(YaowanServerListValue(yaowan).value_or("-"), Gbk(u8"五区[5]|六区新[6]|"));
  EXPECT_FALSE(YaowanServerListValue(Gbk(u8"<h1>所有服务器</h1></div>")));

  const std::string wan37 =
      Gbk(u8"<div class=\"s_list_1\"><a href=\"http://x/?server=S3\">3服 双线 </a>"
          u8"<a href=\"http://x/?server=S12\">12服 新服 <b>new</b></a></div>");
  // The id is the number after server=S, and the name is the link text before any nested tag, with
  // trailing spaces trimmed.
  EXPECT_EQ(Wan37ServerListValue(wan37).value_or("-"), Gbk(u8"3服 双线[3]|12服 新服[12]|"));
  // A page without the s_list_1 block gives no value.
  EXPECT_FALSE(Wan37ServerListValue("<div>s_list_2</div>"));
}

}  // namespace
