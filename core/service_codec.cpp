/*
 * Builds the request body for the web service and reads its replies. Parameters go through
 * HalfWidthText, then percent-encoding when needed, then the length-prefixed array text, then
 * Base64Encode. Replies go the other way: UTF-8 to text, trim, Base64Decode, UTF-8 to text again.
 * The version reply is parsed by ReadVersionReply, and VersionNumber turns its texts into doubles
 * for comparison. Every text walk steps by GbkCharLength, so a trail byte is never mistaken for an
 * ASCII character.
 */
#include "core/service_codec.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/gbk_text.h"
#include "platform/text_codec.h"

namespace {

// Used both to encode and, through Base64Value's linear search, to decode.
constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUnknownVersion[] = "未知";
// Inclusive byte bounds on the text before "[" for it to count as a version; anything else becomes
// kUnknownVersion.
constexpr size_t kShortestVersion = 10;
constexpr size_t kLongestVersion = 20;
// Absorbs rounding, so equal version numbers read from different texts never compare as newer.
constexpr double kVersionEpsilon = 1e-7;

bool IsHighByte(unsigned char b) { return b >= 0x80; }
bool IsControlByte(unsigned char b) { return b < 0x20 || b == 0x7F; }

// Plain values go out as typed; any double-byte character, or a second control byte, sends the
// whole value percent-encoded.
bool IsPlainValue(std::string_view value) {
  int controls = 0;
  for (unsigned char b : value) {
    if (IsHighByte(b)) return false;
    if (IsControlByte(b)) ++controls;
  }
  // A single tab or line break still leaves the value plain; two of them force percent-encoding.
  return controls <= 1;
}

void AppendEntry(std::string& out, std::string_view text) {
  // The key "id" becomes s:2:"id"; and the length counts bytes, so a GBK character adds 2.
  out += "s:";
  out += std::to_string(text.size());
  out += ":\"";
  out += text;
  out += "\";";
}

int Base64Value(char c) {
  for (int i = 0; i < 64; ++i) {
    if (kBase64Alphabet[i] == c) return i;
  }
  return 62;  // what the service's peers make of a stray character
}

bool IsTrimmedSpace(std::string_view text, size_t i) {
  if (text[i] == ' ') return true;
  // Only a whole two-byte character counts, so the trail byte of some other character never reads
  // as the full-width space.
  return GbkCharLength(text, i) == 2 && static_cast<unsigned char>(text[i]) == 0xA1 &&
         static_cast<unsigned char>(text[i + 1]) == 0xA1;
}

// ASCII and full-width spaces off both ends; tabs and line breaks stay.
std::string_view TrimSpaces(std::string_view text) {
  size_t begin = 0;
  size_t end = 0;
  bool seen = false;
  // begin marks the first kept character and end the byte after the last one, so inner spaces
  // stay.
  for (size_t i = 0; i < text.size();) {
    const size_t n = GbkCharLength(text, i);
    if (!IsTrimmedSpace(text, i)) {
      if (!seen) begin = i;
      seen = true;
      end = i + n;
    }
    i += n;
  }
  // An empty text, or one made only of spaces, gives an empty view.
  return seen ? text.substr(begin, end - begin) : std::string_view();
}

// Every lower-case "v" that stands as a character of its own (never a trail byte).
std::string WithoutLowerV(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const size_t n = GbkCharLength(text, i);
    // The n == 1 check keeps a 'v' byte that is the trail of a double-byte character.
    if (!(n == 1 && text[i] == 'v')) out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

bool IsCBlank(char c) {
  // The same six blanks that strtod skips in the C locale, tested directly so no locale is
  // consulted.
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string HalfWidthText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (!IsHighByte(lead)) {
      out.push_back(static_cast<char>(lead));
      continue;
    }
    if (i + 1 >= text.size()) break;  // a lead byte without its partner
    const unsigned char trail = static_cast<unsigned char>(text[++i]);
    // Full-width forms map by subtracting 0x80 from the trail byte: A3 C1 gives 0x41, 'A'.
    if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE) {
      out.push_back(static_cast<char>(trail - 0x80));
    } else if (lead == 0xA1 && trail == 0xA1) {
      out.push_back(' ');
    } else if (lead == 0xA1 && trail == 0xAB) {
      out.push_back('~');
    } else if (lead == 0xA1 && (trail == 0xEE || trail == 0xEF)) {
      out.push_back('*');
    } else {
      // Any other double-byte character is copied through as its two bytes.
      out.push_back(static_cast<char>(lead));
      out.push_back(static_cast<char>(trail));
    }
  }
  return out;
}

std::string PercentEncode(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Worst case, every byte becomes three characters.
  out.reserve(text.size() * 3);
  for (unsigned char b : text) {
    if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) {
      out.push_back(static_cast<char>(b));
    } else {
      // A space (0x20) becomes "%20".
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    }
  }
  return out;
}

std::string SerializedParamText(const std::vector<ServiceParam>& params) {
  // One parameter {id, 5} gives a:1:{s:2:"id";s:1:"5";}.
  std::string out = "a:" + std::to_string(params.size()) + ":{";
  for (const ServiceParam& param : params) {
    AppendEntry(out, param.key);
    // Half-width conversion comes first, so full-width digits can still count as a plain value.
    std::string value = HalfWidthText(param.value);
    if (!IsPlainValue(value)) value = PercentEncode(value);
    AppendEntry(out, value);
  }
  out += "}";
  return out;
}

std::string SerializeParams(const std::vector<ServiceParam>& params) {
  return Base64Encode(SerializedParamText(params));
}

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  // Rounds up to whole groups of four: 5 bytes give 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                       static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    out.push_back(kBase64Alphabet[v >> 18]);
    out.push_back(kBase64Alphabet[(v >> 12) & 63]);
    out.push_back(kBase64Alphabet[(v >> 6) & 63]);
    out.push_back(kBase64Alphabet[v & 63]);
  }
  // A tail of two bytes, "Ma" (0x4D 0x61), gives "TWE="; a tail of one byte gets two "=".
  const size_t left = bytes.size() - i;
  if (left > 0) {
    uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (left == 2) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    out.push_back(kBase64Alphabet[v >> 18]);
    out.push_back(kBase64Alphabet[(v >> 12) & 63]);
    out.push_back(left == 2 ? kBase64Alphabet[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

std::string Base64Decode(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0) return {};
  std::string chars(text);
  // The padding stands for zero bits; only the last two places may hold it.
  if (chars.back() == '=') {
    chars.back() = 'A';
    if (chars[chars.size() - 2] == '=') chars[chars.size() - 2] = 'A';
  }
  std::string out;
  out.reserve(chars.size() / 4 * 3);
  for (size_t i = 0; i < chars.size(); i += 4) {
    const uint32_t v = static_cast<uint32_t>(Base64Value(chars[i])) << 18 |
                       static_cast<uint32_t>(Base64Value(chars[i + 1])) << 12 |
                       static_cast<uint32_t>(Base64Value(chars[i + 2])) << 6 |
                       static_cast<uint32_t>(Base64Value(chars[i + 3]));
    for (int shift : {16, 8, 0}) {
      const char byte = static_cast<char>((v >> shift) & 0xFF);
      if (byte != 0) out.push_back(byte);
    }
  }
  return out;
}

std::string ServiceRequestBody(std::string_view action, const std::vector<ServiceParam>& params) {
  return "action=" + std::string(action) + "&content=" + SerializeParams(params);
}

std::string DecodeServiceReply(std::string_view body) {
  // The body is converted before trimming, so trimming and base64 work on the converted text; the
  // decoded bytes are converted a second time.
  const std::string text = Utf8ToText(body);
  return Utf8ToText(Base64Decode(TrimSpaces(text)));
}

std::vector<std::string> SplitAdLines(std::string_view reply_text) {
  if (reply_text.empty()) return {};
  std::vector<std::string> lines = GbkSplit(reply_text, "<br>");
  // "a<br>b<br>" splits into "a", "b" and "", and the last piece is dropped; an empty piece in the
  // middle stays.
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

VersionReply ReadVersionReply(std::string_view reply_text) {
  // Removing 'v' first means a text such as "v1.2.3.4567[2]" is read as "1.2.3.4567[2]".
  const std::string text = WithoutLowerV(reply_text);
  VersionReply reply;
  const size_t open = GbkFind(text, "[");
  if (open != std::string::npos) {
    // Without any "[" the latest stays empty, which then fails the length check; without a "]"
    // force stays 0.
    reply.latest = text.substr(0, open);
    const size_t close = GbkFind(text, "]", open + 1);
    if (close != std::string::npos) {
      // "[2]" gives 2; a fractional part is cut toward zero, and values beyond int32 are clamped
      // to its bounds.
      const double force = std::trunc(VersionNumber(text.substr(open + 1, close - open - 1)));
      if (force >= std::numeric_limits<int32_t>::max()) {
        reply.force = std::numeric_limits<int32_t>::max();
      } else if (force > std::numeric_limits<int32_t>::min()) {
        reply.force = static_cast<int32_t>(force);
      } else {
        reply.force = std::numeric_limits<int32_t>::min();
      }
    }
  }
  // "1.2.3.4567" has 10 bytes and is kept; "1.2" becomes kUnknownVersion.
  if (reply.latest.size() < kShortestVersion || reply.latest.size() > kLongestVersion) {
    reply.latest = kUnknownVersion;
  }
  return reply;
}

double VersionNumber(std::string_view text) {
  const std::string half = HalfWidthText(text);
  std::string_view rest = half;
  while (!rest.empty() && IsCBlank(rest.front())) rest.remove_prefix(1);
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  // from_chars would take a second sign, "inf" or "nan"; a number starts with a digit or a
  // point before one.
  if (rest.empty()) return 0;
  // ".5" is accepted; "." and "+-3" give 0.
  if (!IsDigit(rest.front()) && !(rest.front() == '.' && rest.size() > 1 && IsDigit(rest[1]))) {
    return 0;
  }
  double value = 0;
  // from_chars reads the longest leading number and ignores what follows: "1.2.3" gives 1.2.
  const auto [end, error] =
      std::from_chars(rest.data(), rest.data() + rest.size(), value, std::chars_format::general);
  (void)end;
  // Out-of-range text such as "1e999" reports result_out_of_range and yields 0.
  if (error != std::errc()) return 0;
  return negative ? -value : value;
}

bool IsNewerVersion(std::string_view latest, std::string_view current) {
  // Only the leading number is compared: "1.2.9" against "1.2.3" reads 1.2 for both, so it is not
  // newer.
  return VersionNumber(latest) - VersionNumber(current) > kVersionEpsilon;
}
