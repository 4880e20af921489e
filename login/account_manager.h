#pragma once
// What the account manager window does to the accounts, apart from showing them: building a
// record from the add/modify panel, and adding, replacing and deleting records (each followed by
// a save of Account.txt).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "login/account_file.h"

// The record the modify panel edits, 1-based into g_account_records; 0 for none. A delete keeps
// it naming the same record, or 0 when that record is the one deleted.
extern int32_t g_edited_account;

// The server name as stored: the chosen server's text with every "(New)" removed.
std::string StoredServerName(std::string_view server_item_text);
// The number at the start of the text behind the first "-" of the server name, or server_id
// when that gives 0.
int32_t ServerNumberOf(std::string_view server_name, int32_t server_id);

// What the panel holds when the user commits it.
struct AccountPanelInput {
  bool operator_chosen = false;
  std::string operator_name;
  bool server_chosen = false;
  std::string server_text;
  int32_t server_id = 0;
  std::string account;
  std::string password;
  // Modify mode, the operator and server boxes as 修改 filled them: the account keeps its own
  // operator, server name, server id and server number, whatever the lists make of them.
  std::optional<AccountRecord> place_as_held;
};

struct CommitOutcome {
  std::string message;     // the text of the "提示" box; empty when the save has shown its own
  bool committed = false;  // the list and the file changed
  int32_t index = 0;       // 1-based record that was added or replaced
};

// Checks the panel in order (operator, server, account, password, account characters) and adds
// the record (add mode) or replaces record g_edited_account (modify mode). A modify whose record
// no longer exists changes nothing; nor does any commit while Account.txt could not be read,
// nor one whose save fails (the list is left as the file holds it).
CommitOutcome CommitAccountPanel(const AccountPanelInput& input, bool modify_mode);

// Removes record n (1-based) and saves; 0, with the list unchanged, for an index outside the
// list, while Account.txt could not be read, or when the save fails.
int32_t DeleteAccountRecord(int32_t n);
