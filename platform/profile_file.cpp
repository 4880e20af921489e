#include "platform/profile_file.h"

#include <QFile>

#include <algorithm>

#include "platform/file_io.h"
#include "platform/gbk_text.h"
#include "platform/text_codec.h"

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

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Valid UTF-8 without a zero byte, with at least one character beyond ASCII: a GBK file of
// Chinese text practically never is.
bool IsUtf8BeyondAscii(std::string_view s) {
  const bool beyond_ascii =
      std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  return beyond_ascii && s.find('\0') == std::string_view::npos && IsUtf8Text(s);
}

// A value that reads back as itself only inside quotes: reading drops blanks at its ends and a
// pair of quotes around it.
std::string Quoted(std::string value) {
  if (value.empty()) return value;
  if (IsBlank(value.front()) || IsBlank(value.back()) ||
      value.find_first_of("\"'") != std::string::npos) {
    return '"' + value + '"';
  }
  return value;
}

}  // namespace

void ProfileFile::Parse(std::string_view text, Line& line) {
  text = Trim(text);
  if (!text.empty() && text.front() == '[') {
    text.remove_prefix(1);
    size_t close = GbkFind(text, "]");
    if (close != std::string_view::npos) text = text.substr(0, close);
    line.kind = 1;
    line.name = std::string(Trim(text));
    return;
  }
  size_t eq = GbkFind(text, "=");
  if (eq == std::string_view::npos) return;
  line.kind = 2;
  line.name = std::string(Trim(text.substr(0, eq)));
  std::string_view value = Trim(text.substr(eq + 1));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  line.value = std::string(value);
}

ProfileFile::Line ProfileFile::FromFile(std::string_view bytes, std::string_view end) const {
  Line line;
  line.raw = std::string(bytes);
  line.end = std::string(end);
  Parse(utf8_ ? Utf8ToText(bytes) : line.raw, line);
  return line;
}

ProfileFile::Line ProfileFile::FromText(const std::string& text) const {
  Line line;
  line.raw = utf8_ ? TextToUtf8(text) : text;
  line.end = new_end_;
  Parse(text, line);
  return line;
}

ProfileFile::ProfileFile(QString path, ProfileEncoding encoding) : path_(std::move(path)) {
  std::optional<std::string> bytes = ReadFileBytes(path_);
  if (!bytes) {
    // A file that is there but cannot be read must not be replaced by what we would write.
    unreadable_ = QFile::exists(path_);
    return;
  }
  ParseText(*bytes, encoding);
}

ProfileFile::ProfileFile(QString path, std::string_view content, ProfileEncoding encoding)
    : path_(std::move(path)) {
  ParseText(content, encoding);
}

void ProfileFile::ParseText(std::string_view bytes, ProfileEncoding encoding) {
  if (encoding == ProfileEncoding::kGbkOrUtf8) {
    if (bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark) {
      utf8_ = true;
      mark_ = std::string(kUtf8Mark);
      bytes.remove_prefix(kUtf8Mark.size());
    } else {
      utf8_ = IsUtf8BeyondAscii(bytes);
    }
  }
  bool end_seen = false;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", start);
    size_t next = end;
    if (end == std::string_view::npos) {
      end = next = bytes.size();
    } else if (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') {
      next = end + 2;
    } else {
      next = end + 1;
    }
    const std::string_view line_end = bytes.substr(end, next - end);
    if (!end_seen && !line_end.empty()) {
      new_end_ = std::string(line_end);
      end_seen = true;
    }
    lines_.push_back(FromFile(bytes.substr(start, end - start), line_end));
    start = next;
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
    lines_.push_back(FromText("[" + std::string(section) + "]"));
    lines_.push_back(FromText(std::string(key) + "=" + Quoted(flat)));
    return;
  }
  size_t end = SectionEnd(static_cast<size_t>(header));
  size_t last_content = static_cast<size_t>(header);
  for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i) {
    if (lines_[i].kind == 2 && NamesEqual(lines_[i].name, key)) {
      if (lines_[i].value == flat) return;
      Line changed = FromText(lines_[i].name + "=" + Quoted(flat));
      changed.end = std::move(lines_[i].end);
      lines_[i] = std::move(changed);
      return;
    }
    if (!Trim(lines_[i].raw).empty()) last_content = i;
  }
  // After the section's last line that is not blank, so blank lines that part it from the next
  // section stay where they are.
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(last_content) + 1,
                FromText(std::string(key) + "=" + Quoted(flat)));
}

std::string ProfileFile::Text() const {
  std::string out = mark_;
  for (size_t i = 0; i < lines_.size(); ++i) {
    out += lines_[i].raw;
    // The file's last line, read without an end, gets one when lines are added after it.
    out += lines_[i].end.empty() && i + 1 < lines_.size() ? new_end_ : lines_[i].end;
  }
  return out;
}

bool ProfileFile::Save() const { return !unreadable_ && WriteFileAtomically(path_, Text()); }

std::string ReadProfileString(const QString& path, std::string_view section, std::string_view key,
                              std::string_view default_value, ProfileEncoding encoding) {
  return ProfileFile(path, encoding).GetString(section, key, default_value);
}

bool WriteProfileString(const QString& path, std::string_view section, std::string_view key,
                        std::string_view value, ProfileEncoding encoding) {
  ProfileFile file(path, encoding);
  file.Set(section, key, value);
  return file.Save();
}
