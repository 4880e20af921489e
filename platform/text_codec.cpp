#include "platform/text_codec.h"

#include <iconv.h>

#include <cstdint>

namespace {

// GBK is a double-byte code of the Basic Multilingual Plane only, so both directions fit in
// small tables. They are filled once from glibc's converter, so they map exactly as iconv does,
// and then every conversion is a plain loop (replies carry many short texts).
struct GbkTables {
  uint16_t from_unicode[65536] = {};      // 0: GBK lacks the character
  uint16_t to_unicode[126][191] = {};     // [lead - 0x81][trail - 0x40]; 0: not a character
};

const GbkTables& Tables() {
  static const GbkTables* tables = [] {
    auto* t = new GbkTables;
    iconv_t to_gbk = iconv_open("GBK", "UTF-32LE");
    iconv_t from_gbk = iconv_open("UTF-32LE", "GBK");
    for (uint32_t cp = 0x80; cp < 0x10000; ++cp) {
      if (cp >= 0xD800 && cp <= 0xDFFF) continue;
      char in[4] = {static_cast<char>(cp & 0xFF), static_cast<char>(cp >> 8), 0, 0};
      char out[8];
      char* src = in;
      char* dst = out;
      size_t src_left = 4, dst_left = sizeof(out);
      iconv(to_gbk, nullptr, nullptr, nullptr, nullptr);
      if (iconv(to_gbk, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1)) continue;
      size_t n = sizeof(out) - dst_left;
      if (n == 1)
        t->from_unicode[cp] = static_cast<unsigned char>(out[0]);
      else if (n == 2)
        t->from_unicode[cp] = static_cast<uint16_t>((static_cast<unsigned char>(out[0]) << 8) |
                                                    static_cast<unsigned char>(out[1]));
    }
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
      for (int trail = 0x40; trail <= 0xFE; ++trail) {
        char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        char out[8];
        char* src = in;
        char* dst = out;
        size_t src_left = 2, dst_left = sizeof(out);
        iconv(from_gbk, nullptr, nullptr, nullptr, nullptr);
        if (iconv(from_gbk, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1) ||
            sizeof(out) - dst_left != 4)
          continue;
        uint32_t cp = static_cast<unsigned char>(out[0]) |
                      (static_cast<unsigned char>(out[1]) << 8) |
                      (static_cast<uint32_t>(static_cast<unsigned char>(out[2])) << 16);
        if (cp < 0x10000) t->to_unicode[lead - 0x81][trail - 0x40] = static_cast<uint16_t>(cp);
      }
    }
    iconv_close(to_gbk);
    iconv_close(from_gbk);
    return t;
  }();
  return *tables;
}

void AppendGbk(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
    return;
  }
  uint16_t g = cp < 0x10000 ? Tables().from_unicode[cp] : 0;
  if (g == 0) {
    out.push_back('?');
  } else if (g < 0x100) {
    out.push_back(static_cast<char>(g));
  } else {
    out.push_back(static_cast<char>(g >> 8));
    out.push_back(static_cast<char>(g & 0xFF));
  }
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Decodes GBK text character by character; anything that is not a character becomes '?' and
// the next byte is read afresh.
template <typename Sink>
void ForEachGbkCharacter(std::string_view text, Sink sink) {
  const auto& to_unicode = Tables().to_unicode;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      sink(b);
      continue;
    }
    if (b >= 0x81 && b <= 0xFE && i + 1 < text.size()) {
      unsigned char t = static_cast<unsigned char>(text[i + 1]);
      if (t >= 0x40 && t <= 0xFE) {
        uint16_t cp = to_unicode[b - 0x81][t - 0x40];
        if (cp != 0) {
          sink(cp);
          ++i;
          continue;
        }
      }
    }
    sink('?');
  }
}

}  // namespace

std::string Utf8ToText(std::string_view utf8) {
  // Texts of the program end at a zero byte, as the pages and replies they come from do.
  utf8 = utf8.substr(0, utf8.find('\0'));
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      size_t run = i + 1;
      while (run < utf8.size() && static_cast<unsigned char>(utf8[run]) < 0x80) ++run;
      out.append(utf8.data() + i, run - i);
      i = run;
      continue;
    }
    uint32_t cp = 0;
    size_t len = 0;
    if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F;
      len = 2;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F;
      len = 3;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07;
      len = 4;
    }
    bool ok = len > 0 && i + len <= utf8.size();
    for (size_t k = 1; ok && k < len; ++k) {
      unsigned char c = static_cast<unsigned char>(utf8[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      out.push_back('?');
      ++i;
      continue;
    }
    AppendGbk(out, cp);
    i += len;
  }
  return out;
}

std::string WideToText(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size() * 2);
  for (size_t i = 0; i < utf16.size(); ++i) {
    uint32_t u = utf16[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      ++i;
      out.push_back('?');  // beyond the Basic Multilingual Plane: GBK has none of these
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      out.push_back('?');
    } else {
      AppendGbk(out, u);
    }
  }
  return out;
}

std::string TextToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3 / 2);
  ForEachGbkCharacter(text, [&](uint32_t cp) { AppendUtf8(out, cp); });
  return out;
}

std::u16string TextToWide(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  ForEachGbkCharacter(text, [&](uint32_t cp) { out.push_back(static_cast<char16_t>(cp)); });
  return out;
}

bool IsGbkText(std::string_view text) {
  const auto& to_unicode = Tables().to_unicode;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) continue;
    if (b < 0x81 || b > 0xFE || i + 1 >= text.size()) return false;
    const unsigned char t = static_cast<unsigned char>(text[++i]);
    if (t < 0x40 || t > 0xFE || to_unicode[b - 0x81][t - 0x40] == 0) return false;
  }
  return true;
}

QString TextToQString(std::string_view text) {
  std::u16string wide = TextToWide(text);
  return QString(reinterpret_cast<const QChar*>(wide.data()), static_cast<qsizetype>(wide.size()));
}

std::string QStringToText(const QString& s) {
  return WideToText(std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()),
                                        static_cast<size_t>(s.size())));
}
