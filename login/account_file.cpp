#include "login/account_file.h"

#include <QFileInfo>

#include <optional>
#include <random>

#include "core/account_log.h"
#include "core/account_session.h"
#include "platform/file_io.h"
#include "platform/gbk_text.h"
#include "platform/message_box.h"
#include "platform/run_directory.h"

std::vector<AccountRecord> g_account_records;
std::vector<UnreadAccountLine> g_unread_account_lines;
AccountLinesAsRead g_account_lines_as_read;

const std::string_view kDefaultScrambleAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz";

namespace {

bool g_account_file_unreadable = false;

constexpr size_t kAlphabetLength = 62;

std::function<int()> g_mask_source;

std::string_view ChooseAlphabet(std::string_view alphabet, int32_t use_given_alphabet) {
  return use_given_alphabet ? alphabet : kDefaultScrambleAlphabet;
}

int DefaultRandomMask() {
  thread_local std::mt19937 engine{std::random_device{}()};
  return std::uniform_int_distribution<int>(0, 5)(engine);
}

QString AccountFilePath() { return RunDirPath({"Account.txt"}); }

}  // namespace

void SetScrambleMaskSource(std::function<int()> source) { g_mask_source = std::move(source); }

std::string ScrambleText(std::string_view text, std::string_view alphabet,
                         int32_t use_given_alphabet) {
  std::string_view letters = ChooseAlphabet(alphabet, use_given_alphabet);
  std::string out;
  if (letters.size() != kAlphabetLength) return out;
  out.reserve(text.size() * 2);
  for (unsigned char b : text) {
    int r = g_mask_source ? g_mask_source() % 6 : DefaultRandomMask();
    if (r < 0) r += 6;
    unsigned c = b ^ static_cast<unsigned>(r);
    out.push_back(letters[c % kAlphabetLength]);
    out.push_back(letters[(c / kAlphabetLength) * 8 + static_cast<unsigned>(r)]);
  }
  return out;
}

std::string UnscrambleText(std::string_view scrambled, std::string_view alphabet,
                           int32_t use_given_alphabet) {
  std::string_view letters = ChooseAlphabet(alphabet, use_given_alphabet);
  const size_t length = letters.size();
  std::string out;
  for (size_t i = 0; i + 1 < scrambled.size(); i += 2) {
    size_t i1 = letters.find(scrambled[i]);
    size_t i2 = letters.find(scrambled[i + 1]);
    if (i1 == std::string_view::npos || i2 == std::string_view::npos) continue;
    unsigned byte = static_cast<unsigned>(((i2 / 8) * length + i1) % 256) ^ (i2 % 8);
    if (byte == 0) break;
    out.push_back(static_cast<char>(byte));
  }
  return out;
}

namespace {

// What ScrambleText can make: two alphabet characters per byte.
bool IsScramble(std::string_view field) {
  return field.size() % 2 == 0 &&
         field.find_first_not_of(kDefaultScrambleAlphabet) == std::string_view::npos;
}

// The account a line holds, or nullopt when it does not read as one.
std::optional<AccountRecord> ReadAccountLine(std::string_view line) {
  // No field may hold a zero byte (IsStorableAccountField): such an account would come back
  // without it.
  if (line.find('\0') != std::string_view::npos) return std::nullopt;
  std::vector<std::string> fields = GbkSplit(line, ",");
  if (!fields.empty() && fields.back().empty()) fields.pop_back();
  // A password typed in plain would be unscrambled into garbage and saved so: the user's text
  // would be gone.
  if (fields.size() < 6 || !IsScramble(fields[5])) return std::nullopt;
  AccountRecord record;
  record.operator_name = fields[0];
  record.server_name = fields[1];
  record.server_id = TextToInt32(fields[2]);
  record.server_number = TextToInt32(fields[3]);
  record.account = fields[4];
  record.password = UnscrambleText(fields[5]);
  return record;
}

// What stands after the sixth field of a line (a note the user keeps there), with the ","
// before it; empty when there is nothing.
std::string_view FieldsAfterSixth(std::string_view line) {
  size_t after = 0;
  for (int field = 0; field < 6; ++field) {
    const size_t comma = GbkFind(line, ",", after);
    if (comma == std::string_view::npos) return {};
    after = comma + 1;
  }
  return line.substr(after - 1);
}

bool SameFileFields(const AccountRecord& a, const AccountRecord& b) {
  return a.operator_name == b.operator_name && a.server_name == b.server_name &&
         a.server_id == b.server_id && a.server_number == b.server_number &&
         a.account == b.account && a.password == b.password;
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

bool IsUtf16Text(std::string_view bytes) {
  const std::string_view mark = bytes.substr(0, 2);
  return mark == "\xFF\xFE" || mark == "\xFE\xFF";
}

}  // namespace

std::vector<AccountRecord> ParseAccountFileText(std::string_view text,
                                                std::vector<UnreadAccountLine>* unread,
                                                AccountLinesAsRead* as_read) {
  std::vector<AccountRecord> records;
  if (unread) unread->clear();
  if (as_read) *as_read = AccountLinesAsRead();
  if (text.substr(0, kUtf8Mark.size()) == kUtf8Mark) {
    if (as_read) as_read->mark = kUtf8Mark;
    text.remove_prefix(kUtf8Mark.size());
  }
  // Lines are cut on the bytes: CR and LF are never part of a GBK or GB18030 character, and a
  // stray lead byte at a line's end must not join two accounts into one. A line ends at LF, at
  // CR LF, or at a CR alone (old Mac editors).
  std::vector<std::string_view> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
    if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n')
      ++start;
  }
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string_view line = lines[n];
    if (line.empty()) continue;
    std::optional<AccountRecord> record = ReadAccountLine(line);
    if (!record) {
      // Dropping it would delete the account for good at the next save.
      if (unread) unread->push_back({n + 1, records.size(), std::string(line)});
      continue;
    }
    if (as_read) as_read->lines.emplace_back(line);
    records.push_back(std::move(*record));
  }
  return records;
}

std::string AccountFileText(const std::vector<AccountRecord>& records,
                            const std::vector<UnreadAccountLine>& unread,
                            const AccountLinesAsRead& as_read) {
  std::string text = as_read.mark;
  size_t next_unread = 0;
  const auto write_unread_before = [&](size_t index) {
    for (; next_unread < unread.size() && unread[next_unread].accounts_before <= index;
         ++next_unread) {
      text += unread[next_unread].bytes + "\r\n";
    }
  };
  for (size_t i = 0; i < records.size(); ++i) {
    write_unread_before(i);
    const AccountRecord& r = records[i];
    std::string_view kept_fields;
    if (i < as_read.lines.size()) {
      const std::optional<AccountRecord> read = ReadAccountLine(as_read.lines[i]);
      if (read && SameFileFields(*read, r)) {
        text += as_read.lines[i] + "\r\n";
        continue;
      }
      kept_fields = FieldsAfterSixth(as_read.lines[i]);
    }
    text += StripAccountFieldSeparators(r.operator_name) + ",";
    text += StripAccountFieldSeparators(r.server_name) + ",";
    text += std::to_string(r.server_id) + ",";
    text += std::to_string(r.server_number) + ",";
    text += StripAccountFieldSeparators(r.account) + ",";
    text += ScrambleText(r.password);
    (text += kept_fields) += "\r\n";
  }
  write_unread_before(SIZE_MAX);
  return text;
}

void EraseAccountRecord(size_t index) {
  if (index >= g_account_records.size()) return;
  g_account_records.erase(g_account_records.begin() + static_cast<std::ptrdiff_t>(index));
  std::vector<std::string>& lines = g_account_lines_as_read.lines;
  if (index < lines.size()) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(index));
  for (UnreadAccountLine& line : g_unread_account_lines) {
    if (line.accounts_before > index) --line.accounts_before;
  }
}

int32_t LoadAccountFile() {
  const QString path = AccountFilePath();
  std::optional<std::string> bytes = ReadFileBytes(path);
  // Notepad's "Unicode": the lines cut at its 0x0A bytes and written back with CR LF would shift
  // every later character by one byte.
  if (!bytes || IsUtf16Text(*bytes)) {
    g_account_records.clear();
    g_unread_account_lines.clear();
    g_account_lines_as_read = AccountLinesAsRead();
    // An empty list saved over a file we could not read would lose every account in it. A link
    // to a file that is not there (a drive not mounted) is such a file, not a missing one.
    const QFileInfo info(path);
    g_account_file_unreadable = info.exists() || info.isSymLink();
    if (g_account_file_unreadable) {
      MessageBox::Show(kAccountFileUnreadableText, "提示", MessageIcon::kInformation);
      return 0;
    }
    WriteFileAtomically(path, "", FileAccess::kOwnerOnly);
    return 1;
  }
  g_account_file_unreadable = false;
  g_account_records =
      ParseAccountFileText(*bytes, &g_unread_account_lines, &g_account_lines_as_read);
  if (!g_unread_account_lines.empty()) {
    std::string numbers;
    for (const UnreadAccountLine& line : g_unread_account_lines) {
      if (!numbers.empty()) numbers += "、";
      numbers += std::to_string(line.line_number);
    }
    LogAccountLine(AccountSession(), 0, "帐号文件第" + numbers + "行无法读取，已原样保留");
  }
  return 1;
}

bool AccountFileUnreadable() { return g_account_file_unreadable; }

int32_t SaveAccountFile() {
  if (g_account_file_unreadable) {
    MessageBox::Show(kAccountFileUnreadableText, "提示", MessageIcon::kInformation);
    return 0;
  }
  const std::string text =
      AccountFileText(g_account_records, g_unread_account_lines, g_account_lines_as_read);
  if (WriteFileAtomically(AccountFilePath(), text, FileAccess::kOwnerOnly)) {
    // The lines just written are the file's now: a later save keeps them, scrambles and all.
    ParseAccountFileText(text, nullptr, &g_account_lines_as_read);
    return 1;
  }
  MessageBox::Show("帐号文件保存失败，请检查程序目录是否可写！", "提示", MessageIcon::kInformation);
  return 0;
}

std::string AccountListItemText(const AccountRecord& record) {
  return record.account + "[" + record.operator_name + "-" + record.server_name + "]";
}

// The separators are all below 0x40, so they can never be the second byte of a GBK character
// and a plain byte test is enough.
bool IsStorableAccountField(std::string_view text) {
  return text.find_first_of(std::string_view(",\r\n\0", 4)) == std::string_view::npos;
}

std::string StripAccountFieldSeparators(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != ',' && c != '\r' && c != '\n' && c != '\0') out.push_back(c);
  }
  return out;
}
