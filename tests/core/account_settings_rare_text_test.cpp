// Settings texts with characters GBK lacks, as the settings window hands them over: the file
// holds their GB18030 form and a load gives back the same texts.
#include <gtest/gtest.h>

#include <QString>

#include "core/account_session.h"
#include "core/account_settings.h"
#include "core/app_record.h"
#include "platform/profile_file.h"
#include "platform/text_codec.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

TEST(AccountSettingsRareText, TextsSurviveASaveAndALoad) {
  ScopedRunDirectory run_dir;
  FakeHotKeyRegistrar hot_keys;
  g_app = AppRecord();
  // The bytes are those of `iconv -f UTF-8 -t GB18030`.
  const struct {
    const char16_t* character;
    const char* gb18030_hex;
  } cases[] = {
      {u"䶮", "FE 9F"},
      {u"𠀀", "95 32 82 36"},
      {u"😀", "94 39 FC 36"},
      {u"€", "A2 E3"},
  };
  for (const auto& c : cases) {
    const QString character = QString::fromUtf16(c.character);
    const QString player = QStringLiteral(u"张") + character + QStringLiteral(u"三");
    const QString items = character + QStringLiteral(u",仙桃");
    AccountSession session;
    session.account.server_id = 7;
    session.connection.account_key = "10001";
    session.settings.flower_target_player = QStringToText(player);
    session.settings.mystery_shop_extra_items = QStringToText(items);
    ASSERT_EQ(SaveAccountSettings(session), 1);

    const std::string bytes = FromHex(c.gb18030_hex);
    ProfileFile file(AccountSettingsFilePath(session));
    const std::string section = Gbk(u8"基本设置");
    EXPECT_EQ(ToHex(file.Get(section, Gbk(u8"送花玩家")).value_or("")),
              ToHex(Gbk(u8"张") + bytes + Gbk(u8"三")));
    EXPECT_EQ(ToHex(file.Get(section, Gbk(u8"神秘其他")).value_or("")),
              ToHex(bytes + Gbk(u8",仙桃")));

    AccountSession fresh;
    fresh.account.server_id = 7;
    fresh.connection.account_key = "10001";
    LoadAccountSettings(fresh);
    EXPECT_EQ(TextToQString(fresh.settings.flower_target_player), player);
    EXPECT_EQ(TextToQString(fresh.settings.mystery_shop_extra_items), items);
  }
  g_app = AppRecord();
}

}  // namespace
