#include "platform/text_codec.h"

#include <iconv.h>

#include <cstdint>

namespace {

// GB18030 spells a character in one, two or four bytes. The four-byte forms are numbered in
// order: b1 0x81..0xFE, b2 0x30..0x39, b3 0x81..0xFE, b4 0x30..0x39, b4 counting fastest.
constexpr uint32_t kFourByteBmpCount = 39420;         // 0x81308130..0x8431A439
constexpr uint32_t kFourByteSupplementaryStart = 189000;  // 0x90308130 = U+10000

bool IsFourByteSecond(unsigned char b) { return b >= 0x30 && b <= 0x39; }
bool IsLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

uint32_t FourByteIndex(unsigned char b1, unsigned char b2, unsigned char b3, unsigned char b4) {
  return ((static_cast<uint32_t>(b1 - 0x81) * 10 + (b2 - 0x30)) * 126 + (b3 - 0x81)) * 10 +
         (b4 - 0x30);
}

// The BMP is too irregular to compute, so it is held in tables, filled once from glibc's
// converter, so they map exactly as iconv does; then every conversion is a plain loop (replies
// carry many short texts). The planes beyond it follow one another from 0x90308130 on.
struct CodecTables {
  // The character's bytes, the first one highest (two or four of them); 0: no GB18030 form.
  uint32_t from_unicode[65536] = {};
  uint16_t to_unicode[126][191] = {};  // [lead - 0x81][trail - 0x40]; 0: not a character
  uint16_t four_byte_to_unicode[kFourByteBmpCount] = {};  // 0: not a character
};

struct PrivateUseCode {
  uint16_t cp;
  uint32_t bytes;
};
constexpr PrivateUseCode kPrivateUseFourByte[] = {
    {0xE78D, 0x84318236}, {0xE78E, 0x84318238}, {0xE78F, 0x84318237}, {0xE790, 0x84318239},
    {0xE791, 0x84318330}, {0xE792, 0x84318331}, {0xE793, 0x84318332}, {0xE794, 0x84318333},
    {0xE795, 0x84318334}, {0xE796, 0x84318335}, {0xE81E, 0x82359037}, {0xE826, 0x82359038},
    {0xE82B, 0x82359039}, {0xE82C, 0x82359130}, {0xE832, 0x82359131}, {0xE843, 0x82359132},
    {0xE854, 0x82359133}, {0xE864, 0x82359134},
};

// The code point iconv decodes the bytes to, or 0 when it refuses them.
uint32_t DecodeOne(iconv_t cd, const char* bytes, size_t size) {
  char in[4];
  for (size_t k = 0; k < size; ++k) in[k] = bytes[k];
  unsigned char out[8];
  char* src = in;
  char* dst = reinterpret_cast<char*>(out);
  size_t src_left = size, dst_left = sizeof(out);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1) || src_left != 0 ||
      sizeof(out) - dst_left != 4)
    return 0;
  return static_cast<uint32_t>(out[0]) | (static_cast<uint32_t>(out[1]) << 8) |
         (static_cast<uint32_t>(out[2]) << 16);
}

const CodecTables& Tables() {
  static const CodecTables* tables = [] {
    auto* t = new CodecTables;
    iconv_t to_gb = iconv_open("GB18030", "UTF-32LE");
    iconv_t from_gb = iconv_open("UTF-32LE", "GB18030");
    for (uint32_t cp = 0x80; cp < 0x10000; ++cp) {
      if (cp >= 0xD800 && cp <= 0xDFFF) continue;
      char in[4] = {static_cast<char>(cp & 0xFF), static_cast<char>(cp >> 8), 0, 0};
      unsigned char out[8];
      char* src = in;
      char* dst = reinterpret_cast<char*>(out);
      size_t src_left = 4, dst_left = sizeof(out);
      iconv(to_gb, nullptr, nullptr, nullptr, nullptr);
      if (iconv(to_gb, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1)) continue;
      const size_t n = sizeof(out) - dst_left;
      if (n == 2) {
        t->from_unicode[cp] = (static_cast<uint32_t>(out[0]) << 8) | out[1];
      } else if (n == 4) {
        t->from_unicode[cp] = (static_cast<uint32_t>(out[0]) << 24) |
                              (static_cast<uint32_t>(out[1]) << 16) |
                              (static_cast<uint32_t>(out[2]) << 8) | out[3];
      }
    }
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
      for (int trail = 0x40; trail <= 0xFE; ++trail) {
        const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        const uint32_t cp = DecodeOne(from_gb, in, 2);
        if (cp < 0x10000) t->to_unicode[lead - 0x81][trail - 0x40] = static_cast<uint16_t>(cp);
      }
    }
    for (uint32_t index = 0; index < kFourByteBmpCount; ++index) {
      const char in[4] = {static_cast<char>(0x81 + index / 12600),
                          static_cast<char>(0x30 + index / 1260 % 10),
                          static_cast<char>(0x81 + index / 10 % 126),
                          static_cast<char>(0x30 + index % 10)};
      const uint32_t cp = DecodeOne(from_gb, in, 4);
      if (cp < 0x10000) t->four_byte_to_unicode[index] = static_cast<uint16_t>(cp);
    }
    iconv_close(to_gb);
    iconv_close(from_gb);
    // GB18030-2022 moved these characters' old two-byte codes to the standard characters and
    // gave them four-byte codes of their own; a converter from before that has no form for them.
    for (const PrivateUseCode& code : kPrivateUseFourByte) {
      const auto byte = [&code](int shift) {
        return static_cast<unsigned char>((code.bytes >> shift) & 0xFF);
      };
      const uint32_t index = FourByteIndex(byte(24), byte(16), byte(8), byte(0));
      if (t->from_unicode[code.cp] == 0) t->from_unicode[code.cp] = code.bytes;
      if (t->four_byte_to_unicode[index] == 0) t->four_byte_to_unicode[index] = code.cp;
    }
    return t;
  }();
  return *tables;
}

void AppendFourByte(std::string& out, uint32_t index) {
  char bytes[4];
  bytes[3] = static_cast<char>(0x30 + index % 10);
  index /= 10;
  bytes[2] = static_cast<char>(0x81 + index % 126);
  index /= 126;
  bytes[1] = static_cast<char>(0x30 + index % 10);
  bytes[0] = static_cast<char>(0x81 + index / 10);
  out.append(bytes, 4);
}

void AppendText(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
    return;
  }
  if (cp >= 0x10000) {
    if (cp > 0x10FFFF) {
      out.push_back('?');
    } else {
      AppendFourByte(out, kFourByteSupplementaryStart + (cp - 0x10000));
    }
    return;
  }
  const uint32_t g = Tables().from_unicode[cp];
  if (g == 0) {
    out.push_back('?');
  } else if (g < 0x10000) {
    out.push_back(static_cast<char>(g >> 8));
    out.push_back(static_cast<char>(g & 0xFF));
  } else {
    const char bytes[4] = {static_cast<char>(g >> 24), static_cast<char>((g >> 16) & 0xFF),
                           static_cast<char>((g >> 8) & 0xFF), static_cast<char>(g & 0xFF)};
    out.append(bytes, 4);
  }
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The code point of the four-byte character at text[i] (its first two bytes already checked),
// or 0 when the bytes there are none.
uint32_t FourByteCharacterAt(const CodecTables& tables, std::string_view text, size_t i) {
  if (i + 3 >= text.size()) return 0;
  const unsigned char b3 = static_cast<unsigned char>(text[i + 2]);
  const unsigned char b4 = static_cast<unsigned char>(text[i + 3]);
  if (!IsLead(b3) || !IsFourByteSecond(b4)) return 0;
  const uint32_t index = FourByteIndex(static_cast<unsigned char>(text[i]),
                                       static_cast<unsigned char>(text[i + 1]), b3, b4);
  if (index < kFourByteBmpCount) return tables.four_byte_to_unicode[index];
  if (index >= kFourByteSupplementaryStart && index - kFourByteSupplementaryStart <= 0xFFFFF)
    return 0x10000 + (index - kFourByteSupplementaryStart);
  return 0;
}

// Decodes the text character by character; anything that is not a character is handed to
// `invalid`, which returns whether to go on, and the next byte is read afresh.
template <typename Sink, typename Invalid>
void ForEachCharacter(std::string_view text, Sink sink, Invalid invalid) {
  const CodecTables& tables = Tables();
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      sink(b);
      continue;
    }
    // Windows' GBK writes the euro sign as this one byte; files saved that way keep it.
    if (b == 0x80) {
      sink(0x20AC);
      continue;
    }
    if (IsLead(b) && i + 1 < text.size()) {
      const unsigned char t = static_cast<unsigned char>(text[i + 1]);
      if (t >= 0x40 && t <= 0xFE) {
        const uint32_t cp = tables.to_unicode[b - 0x81][t - 0x40];
        if (cp != 0) {
          sink(cp);
          ++i;
          continue;
        }
      } else if (IsFourByteSecond(t)) {
        const uint32_t cp = FourByteCharacterAt(tables, text, i);
        if (cp != 0) {
          sink(cp);
          i += 3;
          continue;
        }
      }
    }
    if (!invalid()) return;
  }
}

}  // namespace

namespace {

// The length of the well-formed UTF-8 character at i (no overlong form, surrogate or code point
// beyond U+10FFFF) and its code point; 0 where none starts there.
size_t Utf8CharacterAt(std::string_view utf8, size_t i, uint32_t* cp) {
  const unsigned char b = static_cast<unsigned char>(utf8[i]);
  size_t len = 0;
  if ((b & 0xE0) == 0xC0) {
    *cp = b & 0x1F;
    len = 2;
  } else if ((b & 0xF0) == 0xE0) {
    *cp = b & 0x0F;
    len = 3;
  } else if ((b & 0xF8) == 0xF0) {
    *cp = b & 0x07;
    len = 4;
  }
  if (len == 0 || i + len > utf8.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const unsigned char c = static_cast<unsigned char>(utf8[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    *cp = (*cp << 6) | (c & 0x3F);
  }
  static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (*cp < kMin[len] || *cp > 0x10FFFF || (*cp >= 0xD800 && *cp <= 0xDFFF)) return 0;
  return len;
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
    const size_t len = Utf8CharacterAt(utf8, i, &cp);
    if (len == 0) {
      out.push_back('?');
      ++i;
      continue;
    }
    AppendText(out, cp);
    i += len;
  }
  return out;
}

bool IsUtf8Text(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    uint32_t cp = 0;
    const size_t len = Utf8CharacterAt(bytes, i, &cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string WideToText(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size() * 2);
  for (size_t i = 0; i < utf16.size(); ++i) {
    uint32_t u = utf16[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      ++i;
      AppendText(out, 0x10000 + ((u - 0xD800) << 10) + (utf16[i] - 0xDC00));
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      out.push_back('?');
    } else {
      AppendText(out, u);
    }
  }
  return out;
}

std::string TextToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3 / 2);
  const auto append = [&](uint32_t cp) { AppendUtf8(out, cp); };
  ForEachCharacter(text, append, [&] {
    append('?');
    return true;
  });
  return out;
}

std::u16string TextToWide(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  const auto append = [&](uint32_t cp) {
    if (cp < 0x10000) {
      out.push_back(static_cast<char16_t>(cp));
    } else {
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
  };
  ForEachCharacter(text, append, [&] {
    append('?');
    return true;
  });
  return out;
}

bool IsGbkText(std::string_view text) {
  bool whole = true;
  ForEachCharacter(text, [](uint32_t) {}, [&] { return whole = false; });
  return whole;
}

QString TextToQString(std::string_view text) {
  std::u16string wide = TextToWide(text);
  return QString(reinterpret_cast<const QChar*>(wide.data()), static_cast<qsizetype>(wide.size()));
}

std::string QStringToText(const QString& s) {
  return WideToText(std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()),
                                        static_cast<size_t>(s.size())));
}
