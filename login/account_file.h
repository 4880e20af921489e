#pragma once
// The game accounts the user keeps: one record per account, the program-wide list of them, the
// account file Account.txt in the run directory, and the reversible scrambler its passwords are
// stored with.
//
// Account.txt: GBK, one account per line, six fields joined by ",": operator, server name,
// server id, server number, account, scrambled password. A line ends at LF (a Linux editor),
// CR LF, or a CR that no LF follows (an old Mac editor); saves end every line in CR LF.
// Nothing is quoted, so a field must never hold "," or a line break: the account manager
// refuses them in what the user types (IsStorableAccountField), the server-list readers strip
// them from what they scrape (StripAccountFieldSeparators), and the writer strips them as a
// last guard.
// The file is the user's: a line the account manager did not add or change is written back as
// it was read (a note in a seventh field, numbers as typed), and a UTF-8 byte-order mark the
// file begins with stays. A line that does not read as an account (a hand edit, a stray GBK
// lead byte before a comma, a zero byte, a password typed in plain) is never lost: it is kept
// as it is and written back in its place.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/account_record.h"

// In file order; element i is item i - 1 of the account manager's check list.
extern std::vector<AccountRecord> g_account_records;

// The 26 capital letters, the ten digits and the 26 small letters.
extern const std::string_view kDefaultScrambleAlphabet;

// Two alphabet characters per byte: mask r drawn from 0..5, c = byte XOR r, then the characters
// at c mod 62 and (c div 62) * 8 + r. With use_given_alphabet 0 the default alphabet is used.
// An alphabet of any length other than 62 cannot hold every pair and gives the empty text.
std::string ScrambleText(std::string_view text, std::string_view alphabet = {},
                         int32_t use_given_alphabet = 0);
// Where the masks come from (a value taken mod 6); tests fix them. nullptr: random again.
void SetScrambleMaskSource(std::function<int()> source);
// The inverse. Input the scrambler cannot make never fails: a last character without a partner
// and a pair with a character outside the alphabet give no byte. The result ends at the first
// zero byte.
std::string UnscrambleText(std::string_view scrambled, std::string_view alphabet = {},
                           int32_t use_given_alphabet = 0);

// A line of the account file that does not read as an account.
struct UnreadAccountLine {
  size_t line_number = 0;      // 1-based, in the file as loaded
  size_t accounts_before = 0;  // the accounts that stand before it
  std::string bytes;           // the line as it is, without its line end
};
// The unread lines of the last load of Account.txt, in file order.
extern std::vector<UnreadAccountLine> g_unread_account_lines;

// What a load keeps of Account.txt to write its accounts back as they were read.
struct AccountLinesAsRead {
  std::string mark;                // a UTF-8 byte-order mark the file began with, else empty
  std::vector<std::string> lines;  // element i: the line record i was read from
};
// Those of the last load of Account.txt.
extern AccountLinesAsRead g_account_lines_as_read;

// The accounts of an account-file text, in order. A line with fewer than six fields, a zero
// byte, or a password field that no scrambling makes (odd length, a character outside the
// alphabet) is no account: it goes to `unread` when given. Blank lines hold nothing and are
// dropped. `as_read`, when given, receives the mark and each account's line.
std::vector<AccountRecord> ParseAccountFileText(std::string_view text,
                                                std::vector<UnreadAccountLine>* unread = nullptr,
                                                AccountLinesAsRead* as_read = nullptr);
// The account-file text of the records, each unread line written back as it is before the
// record its accounts_before names, or at the end. A record that still reads as it did from its
// line in `as_read` is written as that line; any other is written anew, its password scrambled,
// followed by what its line held after the sixth field.
std::string AccountFileText(const std::vector<AccountRecord>& records,
                            const std::vector<UnreadAccountLine>& unread = {},
                            const AccountLinesAsRead& as_read = {});
// Removes record `index` (0-based) from g_account_records, and its line as read; the unread
// lines that stood after it stay behind the record before it.
void EraseAccountRecord(size_t index);

// Replaces g_account_records with the accounts of Account.txt (created empty when missing),
// g_account_lines_as_read with their lines and g_unread_account_lines with its unread lines,
// which one log-box line names ("帐号文件第N行无法读取，已原样保留"; several numbers are joined
// by "、"). Returns 1. A file that is there but cannot be read (no permission, a link to
// nothing, UTF-16 text) leaves all three empty, is said so in a "提示" box, and 0 comes back:
// until a later load reads it, nothing is saved over it (AccountFileUnreadable).
int32_t LoadAccountFile();
// Writes g_account_records and g_unread_account_lines to Account.txt, replacing it atomically;
// a new file is readable by its owner only, one replaced keeps its permissions. On failure the
// old file stays, the list stays, a "提示" box says so, and 0 comes back.
// While the last load could not read the file, nothing is written: the box says why, and 0.
int32_t SaveAccountFile();
// Whether the last load found Account.txt and could not read it.
bool AccountFileUnreadable();
inline constexpr char kAccountFileUnreadableText[] =
    "帐号文件Account.txt无法读取，请检查文件权限！在能读取之前，帐号的修改不会保存。";

// The text of the account's item in the account manager's check list: account[operator-server].
std::string AccountListItemText(const AccountRecord& record);

// Whether a text typed by the user can be stored as an account-file field.
bool IsStorableAccountField(std::string_view text);
// The text without ",", CR, LF and zero bytes, for texts scraped from files and pages.
std::string StripAccountFieldSeparators(std::string_view text);
