#include <gtest/gtest.h>

#include <QDir>

#include <string>

#include "app/program_globals.h"
#include "hosting/hosting_servers.h"
#include "login/web_login.h"
#include "ui/service_client.h"
#include "core/account_list.h"
#include "core/app_record.h"
#include "core/app_settings.h"
#include "core/game_data.h"
#include "core/protocol.h"
#include "core/proxy_setting.h"
#include "core/session_ref.h"
#include "login/account_file.h"
#include "platform/file_io.h"
#include "platform/run_directory.h"
#include "platform/text_codec.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

// Every global as a running program leaves it: a listed session, the tables, the records.
std::shared_ptr<AccountSession> FillEveryGlobal() {
  AccountSession s;
  s.connection.account_key = "10001";
  AddSession(s);
  g_selected_account = 1;
  g_proxy.Set({"127.0.0.1:8080", "bob", "pw"});
  g_app.version = "1.11 build 1202";
  g_app.hosting_key = "key";
  g_app.hotkey_index = 3;
  LoadProtocolTables();
  g_game_data.client_url = "http://game.example/";
  g_game_data.quests = ParseJson(R"({"1":[0]})");
  g_ad_lines = {"ad"};
  g_ad_index = 1;
  g_web_login_busy = 1;
  g_account_records.push_back(AccountRecord{});
  g_browser_qq = "12345";
  g_browser_popup_url = "http://popup.example/";
  g_hosting_buffer = "STA";
  return g_sessions.front();
}

TEST(ProgramGlobals, InitAndFreeLeaveEveryGlobalEmpty) {
  const struct {
    const char* name;
    void (*run)();
  } cases[] = {{"InitGlobals", InitGlobals}, {"FreeGlobals", FreeGlobals}};
  for (const auto& c : cases) {
    std::shared_ptr<AccountSession> listed = FillEveryGlobal();
    SessionRef ref(listed);
    c.run();

    EXPECT_TRUE(g_sessions.empty()) << c.name;
    EXPECT_EQ(RowState(1), "") << c.name;
    EXPECT_EQ(g_selected_account, 0) << c.name;
    // A routine still holding the session sees it gone.
    EXPECT_TRUE(ref.Gone()) << c.name;
    const ProxySetting proxy = g_proxy.Get();
    EXPECT_TRUE(proxy.address.empty() && proxy.user.empty() && proxy.password.empty()) << c.name;
    EXPECT_TRUE(g_app.version.empty() && g_app.hosting_key.empty()) << c.name;
    EXPECT_EQ(g_app.hotkey_index, 0) << c.name;
    EXPECT_FALSE(g_schema || g_module_names || g_result_codes) << c.name;
    EXPECT_TRUE(g_codec_names.names.empty()) << c.name;
    // No reply can be routed by an index of released tables.
    EXPECT_EQ(FindReplyRoute(3, 6).module, nullptr) << c.name;
    EXPECT_FALSE(LookupAction("Mod_Quest_Base", "list_player_quest").found) << c.name;
    EXPECT_TRUE(g_game_data.client_url.empty()) << c.name;
    EXPECT_FALSE(g_game_data.quests) << c.name;
    EXPECT_TRUE(g_ad_lines.empty()) << c.name;
    EXPECT_EQ(g_ad_index, 0) << c.name;
    EXPECT_TRUE(g_account_records.empty()) << c.name;
    EXPECT_TRUE(g_browser_qq.empty() && g_browser_popup_url.empty()) << c.name;
    EXPECT_TRUE(g_hosting_buffer.empty()) << c.name;
  }
  InitGlobals();
}

TEST(ProgramGlobals, InitGlobalsThenTheTablesLoadAgain) {
  FillEveryGlobal();
  InitGlobals();
  LoadGameData();
  EXPECT_TRUE(CheckProtocolTables().empty());
  EXPECT_NE(FindReplyRoute(3, 6).module, nullptr);
  InitGlobals();
}

// A second program on the folder is told so, with the folder named, and must not go on.
TEST(ProgramGlobals, OneProgramHoldsTheRunDirectory) {
  ScopedRunDirectory dir;
  RecordingMessageBoxes boxes;
  {
    // Held by a running program: this process, as far as the lock can tell.
    RunDirectoryLock other;
    ASSERT_FALSE(other.HeldElsewhere());
    EXPECT_FALSE(HoldRunDirectory());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, Gbk(u8"程序已在运行，数据目录：") +
                                       QStringToText(QDir(dir.path()).absolutePath()));
    EXPECT_EQ(boxes.shown[0].title, Gbk(u8"提示"));
  }
  EXPECT_TRUE(HoldRunDirectory());
  EXPECT_EQ(boxes.shown.size(), 1u);
  EXPECT_TRUE(RunDirectoryLock().HeldElsewhere());
  // Held until the program's end, then free for the next one.
  InitGlobals();
  EXPECT_TRUE(RunDirectoryLock().HeldElsewhere());
  FreeGlobals();
  EXPECT_FALSE(RunDirectoryLock().HeldElsewhere());
  InitGlobals();
}

class AppSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { g_app = AppRecord(); }
  void TearDown() override { g_app = AppRecord(); }
  ScopedRunDirectory run_dir_;
};

TEST_F(AppSettingsTest, WithoutTheFileTheServiceAndKeyAreEmpty) {
  FillAppRecord();
  EXPECT_EQ(g_app.portal_app_id, "100616996");
  EXPECT_EQ(g_app.game_code, "Vuze");
  EXPECT_EQ(g_app.service_url, "");
  EXPECT_EQ(g_app.hosting_key, "");
  // No site, no page: the new-version message names no address of its own making.
  EXPECT_EQ(g_app.download_url, "");
  EXPECT_EQ(g_app.ad_kind, "");
}

TEST_F(AppSettingsTest, ValuesComeFromTheSettingsFileInTheRunDirectory) {
  ASSERT_TRUE(WriteFileAtomically(RunDirPath({"Velmora.ini"}),
                                  Gbk(u8"[QQ空间]\r\n服务地址=http://other.example/\r\n"
                                      u8"[服务]\r\n服务地址=http://service.example/api.php\r\n"
                                      u8"下载站点=http://soft.example/\r\n托管密钥=k3y\r\n广告类别=vz\r\n")));
  FillAppRecord();
  EXPECT_EQ(g_app.service_url, "http://service.example/api.php");
  EXPECT_EQ(g_app.hosting_key, "k3y");
  EXPECT_EQ(g_app.download_url, "http://soft.example/login_goto.php?soft=Vuze");
  EXPECT_EQ(g_app.game_code, "Vuze");
  EXPECT_EQ(g_app.ad_kind, "vz");
}

}  // namespace
