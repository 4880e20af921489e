#pragma once
// Ini files read and written the way the system's own profile functions do it:
// - GBK text (or UTF-8, see ProfileEncoding); a line ends at LF, CR LF or a lone CR;
// - "[section]" lines and "key=value" lines; blanks around names and values are dropped, and a
//   value enclosed in a pair of matching quotes loses them;
// - section and key names match with ASCII letters compared without regard to case;
// - the first matching section and, in it, the first matching key win;
// - a key that is written and not yet present is added at the end of its section, a missing
//   section at the end of the file;
// - writing a missing file creates it (its folder must exist); every write replaces the whole
//   file atomically, so a failed write leaves the old file as it was.
// The file is the user's: a line that is not changed is written back byte for byte, with its own
// line end, and a file read and saved untouched keeps its bytes. A value written anew that would
// not read back as it is (blanks at its ends, a quote in it) is written in quotes.
// Values are read whole, however long.
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How the bytes of a file become the program's texts.
enum class ProfileEncoding {
  kGbk,
  // Files a user edits with other editors: UTF-8 when the file starts with the UTF-8 mark, or
  // when its bytes are valid UTF-8 holding a character beyond ASCII; GBK otherwise. A UTF-8 file
  // is written back in UTF-8, its mark kept.
  kGbkOrUtf8,
};

class ProfileFile {
 public:
  // Reads the file; a missing or unreadable file reads as empty.
  explicit ProfileFile(QString path, ProfileEncoding encoding = ProfileEncoding::kGbk);
  // The given bytes as the content of the file at path (nothing is read).
  ProfileFile(QString path, std::string_view content,
              ProfileEncoding encoding = ProfileEncoding::kGbk);

  const QString& path() const { return path_; }
  bool IsUtf8() const { return utf8_; }

  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  std::string GetString(std::string_view section, std::string_view key,
                        std::string_view default_value) const;

  // Changes the value in memory; Save writes it. Line breaks inside a value would start a new
  // line of the file, so they become blanks. A key that holds the value already keeps its line.
  void Set(std::string_view section, std::string_view key, std::string_view value);

  // The whole file as it would be written.
  std::string Text() const;
  bool Save() const;

 private:
  struct Line {
    std::string raw;      // the line's bytes in the file's encoding, without its line end
    std::string end;      // its line end; empty for a last line read without one
    int kind = 0;         // 0 other, 1 section, 2 key
    std::string name;     // section or key name, trimmed
    std::string value;    // key value as read (trimmed, quotes removed)
  };
  static void Parse(std::string_view text, Line& line);
  // A line of the file's bytes, and a new line of the program's text.
  Line FromFile(std::string_view bytes, std::string_view end) const;
  Line FromText(const std::string& text) const;
  void ParseText(std::string_view bytes, ProfileEncoding encoding);
  // Index of the first section line that matches, or -1.
  int FindSection(std::string_view section) const;
  // End of the section that starts at `header`: the index of the next section line or size.
  size_t SectionEnd(size_t header) const;

  QString path_;
  std::vector<Line> lines_;
  bool utf8_ = false;
  std::string mark_;               // the UTF-8 mark the file starts with
  std::string new_end_ = "\r\n";  // the file's first line end, for the lines written anew
  bool unreadable_ = false;
};

// One value, read straight from a file (each call reads the file).
std::string ReadProfileString(const QString& path, std::string_view section, std::string_view key,
                              std::string_view default_value,
                              ProfileEncoding encoding = ProfileEncoding::kGbk);
// One value, written straight into a file. Returns false when the file could not be written.
bool WriteProfileString(const QString& path, std::string_view section, std::string_view key,
                        std::string_view value,
                        ProfileEncoding encoding = ProfileEncoding::kGbk);
