/*
 * Turns what the add/modify panel holds into an account record and changes the account list with
 * it, saving Account.txt after every change. A commit checks its input in a fixed order and stops
 * at the first failing check; only then does it build the record, copy the list state, change the
 * list and save. When the save fails, the copy puts back the records, the unread lines, the lines
 * as read and g_edited_account together, so the list again holds what the file holds. A delete
 * follows the same path of copy, change, save, and restore on failure.
 */
#include "login/account_manager.h"

#include "platform/gbk_text.h"

int32_t g_edited_account = 0;

namespace {

// The accounts as Account.txt holds them before a change. A change whose save failed is undone,
// so that neither the window nor a login offers an account the file lacks.
class AccountListBeforeChange {
 public:
  AccountListBeforeChange()
      : records_(g_account_records),
        unread_(g_unread_account_lines),
        as_read_(g_account_lines_as_read),
        edited_(g_edited_account) {}
  // Moves the copies out, so call it at most once per snapshot.
  void Restore() {
    g_account_records = std::move(records_);
    g_unread_account_lines = std::move(unread_);
    g_account_lines_as_read = std::move(as_read_);
    g_edited_account = edited_;
  }

 private:
  std::vector<AccountRecord> records_;
  std::vector<UnreadAccountLine> unread_;
  AccountLinesAsRead as_read_;
  int32_t edited_;
};

}  // namespace

std::string StoredServerName(std::string_view server_item_text) {
  std::string name(server_item_text);
  constexpr std::string_view kNew = "(New)";
  size_t at = 0;
  while ((at = GbkFind(name, kNew, at)) != std::string::npos) name.erase(at, kNew.size());
  return name;
}

int32_t ServerNumberOf(std::string_view server_name, int32_t server_id) {
  const size_t dash = GbkFind(server_name, "-");
  const int32_t number =
      dash == std::string_view::npos ? 0 : TextToInt32(server_name.substr(dash + 1));
  // "电信-12区" gives 12; a name without "-", or whose text after it yields 0, gives server_id
  // instead.
  return number != 0 ? number : server_id;
}

CommitOutcome CommitAccountPanel(const AccountPanelInput& input, bool modify_mode) {
  CommitOutcome outcome;
  if (!input.operator_chosen) {
    outcome.message = "请选择运营商";
  } else if (!input.server_chosen) {
    outcome.message = "请选择服务器";
  } else if (input.account.empty()) {
    outcome.message = "请填写帐号！";
  } else if (input.password.empty()) {
    outcome.message = "请填写密码！";
  } else if (!IsStorableAccountField(input.account)) {
    outcome.message = "帐号不能含有逗号或换行！";
  } else if (modify_mode && (g_edited_account < 1 ||
                             static_cast<size_t>(g_edited_account) > g_account_records.size())) {
    outcome.message = "要修改的帐号已不存在！";
  } else if (AccountFileUnreadable()) {
    // The list does not hold the file's accounts; a save would lose them.
    outcome.message = kAccountFileUnreadableText;
  }
  if (!outcome.message.empty()) return outcome;

  AccountRecord record;
  // A modify that still holds the account's place keeps its stored operator and server fields as
  // they were; the boxes' text and server id are then not used.
  if (modify_mode && input.place_as_held) {
    record.operator_name = input.place_as_held->operator_name;
    record.server_name = input.place_as_held->server_name;
    record.server_id = input.place_as_held->server_id;
    record.server_number = input.place_as_held->server_number;
  } else {
    record.operator_name = input.operator_name;
    record.server_name = StoredServerName(input.server_text);
    record.server_id = input.server_id;
    record.server_number = ServerNumberOf(record.server_name, input.server_id);
  }
  record.account = input.account;
  record.password = input.password;

  // Taken only after every check has passed, just before the list changes, so a refused commit
  // copies nothing.
  AccountListBeforeChange before;
  if (modify_mode) {
    // The range check above keeps this index inside the list.
    g_account_records[static_cast<size_t>(g_edited_account - 1)] = std::move(record);
    outcome.index = g_edited_account;
    outcome.message = "修改完成";
  } else {
    g_account_records.push_back(std::move(record));
    outcome.index = static_cast<int32_t>(g_account_records.size());
    outcome.message = "添加完成";
  }
  if (!SaveAccountFile()) {
    // The save has said why in its own box.
    before.Restore();
    // An empty outcome: no message, because the save has shown its own box; not committed; index
    // 0.
    return CommitOutcome();
  }
  outcome.committed = true;
  return outcome;
}

int32_t DeleteAccountRecord(int32_t n) {
  if (n < 1 || static_cast<size_t>(n) > g_account_records.size()) return 0;
  if (AccountFileUnreadable()) return 0;
  AccountListBeforeChange before;
  EraseAccountRecord(static_cast<size_t>(n - 1));
  // Keeps the modify panel pointing at the same record: editing 5 and deleting 3 leaves 4;
  // deleting 5 itself leaves 0.
  if (g_edited_account == n) {
    g_edited_account = 0;
  } else if (g_edited_account > n) {
    --g_edited_account;
  }
  if (!SaveAccountFile()) {
    before.Restore();
    return 0;
  }
  return 1;
}
