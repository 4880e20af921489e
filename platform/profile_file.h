#pragma once
// Ini files read and written the way the system's own profile functions do it:
// - GBK text, lines ending in CR LF (a lone LF is read too);
// - "[section]" lines and "key=value" lines; blanks around names and values are dropped, and a
//   value enclosed in a pair of matching quotes loses them;
// - section and key names match with ASCII letters compared without regard to case;
// - the first matching section and, in it, the first matching key win;
// - a key that is written and not yet present is added at the end of its section, a missing
//   section at the end of the file;
// - writing a missing file creates it (its folder must exist); every write replaces the whole
//   file atomically, so a failed write leaves the old file as it was.
// Values are read whole, however long.
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ProfileFile {
 public:
  // Reads the file; a missing or unreadable file reads as empty.
  explicit ProfileFile(QString path);
  // The given bytes as the content of the file at path (nothing is read).
  ProfileFile(QString path, std::string_view content);

  const QString& path() const { return path_; }

  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  std::string GetString(std::string_view section, std::string_view key,
                        std::string_view default_value) const;

  // Changes the value in memory; Save writes it. Line breaks inside a value would start a new
  // line of the file, so they become blanks.
  void Set(std::string_view section, std::string_view key, std::string_view value);

  // The whole file as it would be written.
  std::string Text() const;
  bool Save() const;

 private:
  struct Line {
    std::string raw;      // the line as read or written, without its line end
    int kind = 0;         // 0 other, 1 section, 2 key
    std::string name;     // section or key name, trimmed
    std::string value;    // key value as read (trimmed, quotes removed)
  };
  static Line ParseLine(std::string raw);
  void ParseText(std::string_view text);
  // Index of the first section line that matches, or -1.
  int FindSection(std::string_view section) const;
  // End of the section that starts at `header`: the index of the next section line or size.
  size_t SectionEnd(size_t header) const;

  QString path_;
  std::vector<Line> lines_;
  bool unreadable_ = false;
};

// One value, read straight from a file (each call reads the file).
std::string ReadProfileString(const QString& path, std::string_view section, std::string_view key,
                              std::string_view default_value);
// One value, written straight into a file. Returns false when the file could not be written.
bool WriteProfileString(const QString& path, std::string_view section, std::string_view key,
                        std::string_view value);
