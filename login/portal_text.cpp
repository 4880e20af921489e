/*
 * Text helpers for the portal code: percent-encoding of query values, cutting fetched pages
 * between markers with the GBK-aware search, splitting at a marker, and a GET whose UTF-8 body is
 * converted to the program's text.
 */
#include "login/portal_text.h"

#include "core/http_client.h"
#include "core/text_between.h"
#include "platform/gbk_text.h"
#include "platform/text_codec.h"

std::string QueryEncode(std::string_view value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size() * 3);
  for (unsigned char c : value) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      // The high and low nibbles pick the two hex digits, so a space becomes "%20", "&" becomes
      // "%26" and a byte 0xC4 becomes "%C4".
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::string PageBetween(std::string_view text, std::string_view start, std::string_view end) {
  return TextBetween(text, 1, start, static_cast<int32_t>(start.size()), end, 0);
}

std::string PageCutFrom(std::string_view text, std::string_view start, std::string_view end) {
  // The end marker is searched behind the start marker, never inside it.
  const size_t at = GbkFind(text, start, 0, true);
  if (at == std::string_view::npos) return {};
  // For start "\x" and end "'" on the text a\x00\x01'b, the cut is \x00\x01.
  const size_t stop = GbkFind(text, end, at + start.size(), true);
  if (stop == std::string_view::npos) return {};
  return std::string(text.substr(at, stop - at));
}

std::vector<std::string> SplitPieces(std::string_view text, std::string_view marker) {
  std::vector<std::string> pieces = GbkSplit(text, marker);
  // Only one trailing empty piece goes, so "a|b|" gives a and b.
  if (!pieces.empty() && pieces.back().empty()) pieces.pop_back();
  return pieces;
}

std::string HttpGetText(const std::string& url, const std::string& headers) {
  return Utf8ToText(HttpRequest(url, "GET", headers));
}
