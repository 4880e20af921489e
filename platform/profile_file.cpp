#include "platform/profile_file.h"

#include <QFile>

#include "platform/file_io.h"
#include "platform/gbk_text.h"

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Blanks are below 0x40, so they can never be the second byte of a GBK character.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// ASCII letters that stand as characters fold; other characters compare exactly (the second
// byte of a double-byte one may look like a letter).
bool NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  size_t i = 0;
  while (i < a.size()) {
    size_t n = GbkCharLength(a, i);
    if (n != GbkCharLength(b, i)) return false;
    if (n > 1) {
      if (a.compare(i, n, b.substr(i, n)) != 0) return false;
    } else if (FoldAscii(a[i]) != FoldAscii(b[i])) {
      return false;
    }
    i += n;
  }
  return true;
}

}  // namespace

ProfileFile::Line ProfileFile::ParseLine(std::string raw) {
  Line line;
  line.raw = std::move(raw);
  std::string_view text = Trim(line.raw);
  if (!text.empty() && text.front() == '[') {
    text.remove_prefix(1);
    size_t close = GbkFind(text, "]");
    if (close != std::string_view::npos) text = text.substr(0, close);
    line.kind = 1;
    line.name = std::string(Trim(text));
    return line;
  }
  size_t eq = GbkFind(text, "=");
  if (eq == std::string_view::npos) return line;
  line.kind = 2;
  line.name = std::string(Trim(text.substr(0, eq)));
  std::string_view value = Trim(text.substr(eq + 1));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  line.value = std::string(value);
  return line;
}

ProfileFile::ProfileFile(QString path) : path_(std::move(path)) {
  std::optional<std::string> bytes = ReadFileBytes(path_);
  if (!bytes) {
    // A file that is there but cannot be read must not be replaced by what we would write.
    unreadable_ = QFile::exists(path_);
    return;
  }
  ParseText(*bytes);
}

ProfileFile::ProfileFile(QString path, std::string_view content) : path_(std::move(path)) {
  ParseText(content);
}

void ProfileFile::ParseText(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(start, end - start);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    lines_.push_back(ParseLine(std::string(raw)));
    start = end + 1;
  }
}

int ProfileFile::FindSection(std::string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == 1 && NamesEqual(lines_[i].name, section)) return static_cast<int>(i);
  }
  return -1;
}

size_t ProfileFile::SectionEnd(size_t header) const {
  size_t i = header + 1;
  while (i < lines_.size() && lines_[i].kind != 1) ++i;
  return i;
}

std::optional<std::string> ProfileFile::Get(std::string_view section, std::string_view key) const {
  int header = FindSection(section);
  if (header < 0) return std::nullopt;
  size_t end = SectionEnd(static_cast<size_t>(header));
  for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i) {
    if (lines_[i].kind == 2 && NamesEqual(lines_[i].name, key)) return lines_[i].value;
  }
  return std::nullopt;
}

std::string ProfileFile::GetString(std::string_view section, std::string_view key,
                                   std::string_view default_value) const {
  std::optional<std::string> value = Get(section, key);
  return value ? *value : std::string(default_value);
}

void ProfileFile::Set(std::string_view section, std::string_view key, std::string_view value) {
  std::string flat(value);
  for (char& c : flat) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  int header = FindSection(section);
  if (header < 0) {
    lines_.push_back(ParseLine("[" + std::string(section) + "]"));
    lines_.push_back(ParseLine(std::string(key) + "=" + flat));
    return;
  }
  size_t end = SectionEnd(static_cast<size_t>(header));
  size_t last_content = static_cast<size_t>(header);
  for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i) {
    if (lines_[i].kind == 2 && NamesEqual(lines_[i].name, key)) {
      lines_[i] = ParseLine(lines_[i].name + "=" + flat);
      return;
    }
    if (!Trim(lines_[i].raw).empty()) last_content = i;
  }
  // After the section's last line that is not blank, so blank lines that part it from the next
  // section stay where they are.
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(last_content) + 1,
                ParseLine(std::string(key) + "=" + flat));
}

std::string ProfileFile::Text() const {
  std::string out;
  for (const Line& line : lines_) {
    out += line.raw;
    out += "\r\n";
  }
  return out;
}

bool ProfileFile::Save() const { return !unreadable_ && WriteFileAtomically(path_, Text()); }

std::string ReadProfileString(const QString& path, std::string_view section, std::string_view key,
                              std::string_view default_value) {
  return ProfileFile(path).GetString(section, key, default_value);
}

bool WriteProfileString(const QString& path, std::string_view section, std::string_view key,
                        std::string_view value) {
  ProfileFile file(path);
  file.Set(section, key, value);
  return file.Save();
}
