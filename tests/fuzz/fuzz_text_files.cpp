// The readers of the files and texts a user or a page can hand the program: the account file,
// ini files, scrambled texts and marker searches. None may crash or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text_between.h"
#include "login/account_file.h"
#include "platform/gbk_text.h"
#include "platform/profile_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  // Whatever a file holds, its unread lines come back whole and in order when it is saved.
  std::vector<UnreadAccountLine> unread;
  AccountLinesAsRead as_read;
  const std::vector<AccountRecord> records = ParseAccountFileText(text, &unread, &as_read);
  const std::string saved = AccountFileText(records, unread, as_read);
  size_t at = 0;
  for (const UnreadAccountLine& line : unread) {
    at = saved.find(line.bytes + "\r\n", at);
    if (at == std::string::npos) __builtin_trap();
    at += line.bytes.size() + 2;
  }
  // Saved unchanged, the file comes back byte for byte: its mark, then every line that is not
  // blank, each ending in CR LF. A line ends at LF, at CR LF, or at a CR that no LF follows.
  std::string_view rest = text;
  std::string expected;
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") {
    expected = rest.substr(0, 3);
    rest.remove_prefix(3);
  }
  std::string line;
  for (size_t i = 0; i <= rest.size(); ++i) {
    if (i < rest.size() && rest[i] != '\r' && rest[i] != '\n') {
      line += rest[i];
      continue;
    }
    if (!line.empty()) (expected += line) += "\r\n";
    line.clear();
    if (i + 1 < rest.size() && rest[i] == '\r' && rest[i + 1] == '\n') ++i;
  }
  if (saved != expected) __builtin_trap();
  UnscrambleText(text);
  UnscrambleText(text.substr(0, text.size() / 2), text.substr(text.size() / 2), 1);

  // An ini file read and written untouched keeps its bytes, in either encoding; a value set as
  // it stands changes none of them, and a value set anew reads back as it was.
  for (ProfileEncoding encoding : {ProfileEncoding::kGbk, ProfileEncoding::kGbkOrUtf8}) {
    ProfileFile ini(QString(), text, encoding);
    if (ini.Text() != text) __builtin_trap();
    std::string_view section = text.substr(0, std::min<size_t>(text.size(), 4));
    if (std::optional<std::string> old = ini.Get(section, "key")) {
      ini.Set(section, "key", *old);
      if (ini.Text() != text) __builtin_trap();
    }
    ini.Set(section, "key", text.substr(text.size() / 3));
    ini.Set("new", section, "v");
    (void)ini.Text();
  }
  ProfileFile ini(QString(), text);
  std::string value(text.substr(text.size() / 2));
  ini.Set("S", "key", value);
  for (char& c : value) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  if (ProfileFile(QString(), ini.Text()).Get("S", "key") != value) __builtin_trap();

  // The first bytes pick markers and offsets; the rest is the text searched.
  if (size >= 6) {
    std::string_view start_marker = text.substr(2, data[0] % 4);
    std::string_view end_marker = text.substr(2 + data[0] % 4, data[1] % 3);
    std::string_view body = text.substr(6);
    TextBetween(body, static_cast<int8_t>(data[2]), start_marker, static_cast<int8_t>(data[3]),
                end_marker, static_cast<int8_t>(data[4]), data[5] & 1);
    GbkFind(body, start_marker, data[5] % 16, data[5] & 2);
    GbkSplit(body, end_marker);
  }
  TextToInt32(text);
  return 0;
}
