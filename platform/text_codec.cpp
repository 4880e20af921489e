#include "platform/text_codec.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>

namespace {

// One converter per direction; iconv handles are not thread-safe, HTTP workers convert too.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts in, replacing each unconvertible unit (unit_size bytes) by replacement.
  std::string Run(std::string_view in, size_t unit_size, std::string_view replacement) {
    std::string out;
    if (in.empty() || cd_ == reinterpret_cast<iconv_t>(-1)) return out;
    std::lock_guard<std::mutex> lock(mutex_);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    out.reserve(in.size() * 2);
    char chunk[4096];
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    while (src_left > 0) {
      char* dst = chunk;
      size_t dst_left = sizeof(chunk);
      size_t r = iconv(cd_, &src, &src_left, &dst, &dst_left);
      out.append(chunk, sizeof(chunk) - dst_left);
      if (r != static_cast<size_t>(-1) || errno == E2BIG) continue;
      // EILSEQ or EINVAL: skip one unit and mark it.
      size_t skip = std::min(unit_size, src_left);
      src += skip;
      src_left -= skip;
      out.append(replacement);
    }
    return out;
  }

 private:
  iconv_t cd_;
  std::mutex mutex_;
};

Converter& GbkFromUcs4() {
  static Converter c("GBK", "UTF-32LE");
  return c;
}
Converter& Utf8FromGbk() {
  static Converter c("UTF-8", "GBK");
  return c;
}

void AppendUcs4(std::string& out, uint32_t cp) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((cp >> (8 * i)) & 0xFF));
}

// UTF-8 to UTF-32LE by hand, so that invalid input and unrepresentable characters can be told
// apart: anything invalid becomes '?'.
std::string Utf8ToUcs4(std::string_view in) {
  std::string out;
  out.reserve(in.size() * 4);
  size_t i = 0;
  while (i < in.size()) {
    unsigned char b = static_cast<unsigned char>(in[i]);
    uint32_t cp = 0;
    size_t len = 0;
    if (b < 0x80) {
      cp = b;
      len = 1;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F;
      len = 2;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F;
      len = 3;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07;
      len = 4;
    }
    bool ok = len > 0 && i + len <= in.size();
    for (size_t k = 1; ok && k < len; ++k) {
      unsigned char c = static_cast<unsigned char>(in[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      AppendUcs4(out, '?');
      ++i;
      continue;
    }
    AppendUcs4(out, cp);
    i += len;
  }
  return out;
}

std::string Utf16ToUcs4(std::u16string_view in) {
  std::string out;
  out.reserve(in.size() * 4);
  for (size_t i = 0; i < in.size(); ++i) {
    uint32_t u = in[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
        in[i + 1] <= 0xDFFF) {
      u = 0x10000 + ((u - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      u = '?';
    }
    AppendUcs4(out, u);
  }
  return out;
}

}  // namespace

std::string Utf8ToText(std::string_view utf8) {
  return GbkFromUcs4().Run(Utf8ToUcs4(utf8), 4, "?");
}

std::string WideToText(std::u16string_view utf16) {
  return GbkFromUcs4().Run(Utf16ToUcs4(utf16), 4, "?");
}

std::string TextToUtf8(std::string_view text) { return Utf8FromGbk().Run(text, 1, "?"); }

std::u16string TextToWide(std::string_view text) {
  QString s = QString::fromUtf8(TextToUtf8(text));
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), s.size());
}

QString TextToQString(std::string_view text) {
  std::string utf8 = TextToUtf8(text);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string QStringToText(const QString& s) {
  return WideToText(std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()),
                                        static_cast<size_t>(s.size())));
}
