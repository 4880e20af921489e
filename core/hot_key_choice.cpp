/*
 * Handles the hot-key button: releases any registered key, registers the chosen function key or
 * none, records the choice in g_app and saves it with the account's settings.
 */
#include "core/hot_key_choice.h"

#include "core/account_list.h"
#include "core/account_session.h"
#include "core/account_settings.h"
#include "core/app_record.h"
#include "platform/hot_key.h"
#include "platform/message_box.h"

std::function<void()> g_on_hot_key_released;

namespace {

void Tell(const char* text) { MessageBox::Show(text, "提示", MessageIcon::kInformation); }

void Released() {
  if (auto hook = g_on_hot_key_released) hook();
}

}  // namespace

void OnHotKeySetButton(const std::shared_ptr<AccountSession>& session, int32_t index,
                       bool hide_tray_icon) {
  if (!session || session->removed || IndexOfSession(session) == 0 ||
      session->connection.account_key.empty()) {
    Tell("未登录游戏，无法设置热键！");
    return;
  }
  const bool had_key = g_app.hotkey_id != 0;
  // When the old key cannot be released nothing is changed, so g_app keeps the old id.
  if (had_key && !UnregisterHotKey(g_app.hotkey_id)) {
    Tell("原热键撤销失败！");
    return;
  }
  // Said only once the file holds the choice: a key that is set only until the next login is
  // not set.
  const char* done = nullptr;
  // Indexes outside 1..12 mean no key and are stored as 0.
  if (index <= 0 || index > 12) {
    g_app.hotkey_id = 0;
    if (had_key) {
      Released();
      done = "原热键已撤销！";
    }
    index = 0;
  } else {
    g_app.hotkey_id = RegisterHotKey(index);
    if (g_app.hotkey_id != 0) {
      done = "设置热键成功！";
    } else {
      // A failed registration leaves no key at all, because any old one was already released.
      Released();
      Tell("设置热键失败！");
    }
  }
  g_app.hotkey_index = index;
  g_app.hide_tray_icon = hide_tray_icon ? 1 : 0;
  g_app.hotkey_set = 1;
  if (!SaveHotKeySettings(*session)) {
    MessageBox::Show(kSettingsSaveFailedText, "提示", MessageIcon::kWarning);
    return;
  }
  if (done) Tell(done);
}
