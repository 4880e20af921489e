#include "app/program_globals.h"

#include <memory>

#include "core/account_list.h"
#include "core/app_record.h"
#include "core/game_data.h"
#include "core/protocol.h"
#include "core/proxy_setting.h"
#include "hosting/hosting_link.h"
#include "hosting/hosting_servers.h"
#include "login/account_file.h"
#include "login/account_manager.h"
#include "login/qq_login.h"
#include "login/web_login.h"
#include "platform/message_box.h"
#include "platform/run_directory.h"
#include "platform/text_codec.h"
#include "ui/service_client.h"

namespace {

std::unique_ptr<RunDirectoryLock> g_run_directory_lock;

// Every record empty, in the order the program lets them go at its end.
void EmptyGlobals() {
  ReleaseAllSessions();
  g_proxy.Set({});
  g_app = AppRecord();
  // Empty texts leave every table and the reply index built from them empty.
  LoadProtocolTablesFrom("", "", "");
  g_codec_names = CodecNames();
  g_game_data = GameData();
  ResetHostingLink();
  g_hosting_buffer = std::string();
  g_ad_lines = std::vector<std::string>();
  g_account_records = std::vector<AccountRecord>();
  g_unread_account_lines = std::vector<UnreadAccountLine>();
  g_account_lines_as_read = AccountLinesAsRead();
  g_edited_account = 0;
  g_verify_code = std::string();
  g_uin_hex = std::string();
  g_browser_qq = std::string();
  g_browser_popup_url = std::string();
  g_ad_index = 0;
  g_web_login_busy = 0;
}

}  // namespace

void InitGlobals() { EmptyGlobals(); }

void FreeGlobals() {
  EmptyGlobals();
  g_run_directory_lock.reset();
}

bool HoldRunDirectory() {
  const std::string folder = QStringToText(RunDirectory());
  // Without the folder nothing could be saved, and nothing would keep a second program out.
  if (!MakeRunDirectory()) {
    MessageBox::Show("数据目录无法创建：" + folder, "提示", MessageIcon::kWarning);
    return false;
  }
  auto lock = std::make_unique<RunDirectoryLock>();
  switch (lock->outcome()) {
    case RunDirectoryLock::Outcome::kHeld:
    case RunDirectoryLock::Outcome::kReadOnlyFolder:
      break;
    case RunDirectoryLock::Outcome::kHeldElsewhere:
      MessageBox::Show("程序已在运行，数据目录：" + folder, "提示", MessageIcon::kWarning);
      return false;
    case RunDirectoryLock::Outcome::kFailed:
      MessageBox::Show("数据目录无法锁定：" + folder, "提示", MessageIcon::kWarning);
      return false;
  }
  g_run_directory_lock = std::move(lock);
  return true;
}
