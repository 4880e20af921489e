#pragma once
// What goes to and comes from the maker's web service: the parameter list as a PHP-style array
// text in base64, the reply as base64 of UTF-8, the advertisement lines and the version reply.
// Texts are GBK; every length counts bytes. Nothing here touches the network.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ServiceParam {
  std::string key;
  std::string value;
};

// Full-width forms of ASCII characters, the full-width space, "～", "☆" and "★" as their ASCII
// counterparts; other double-byte characters stay, and a lead byte at the very end is dropped.
std::string HalfWidthText(std::string_view text);

// Letters and digits as they are, every other byte as "%XX" (upper-case hexadecimal).
std::string PercentEncode(std::string_view text);

// a:<count>:{s:<len>:"<key>";s:<len>:"<value>";...} with each value half-width and, unless it
// is plain ASCII with at most one control byte, percent-encoded. Nothing is escaped: the
// lengths tell where a text ends.
std::string SerializedParamText(const std::vector<ServiceParam>& params);
// The base64 of that text, as the requests send it.
std::string SerializeParams(const std::vector<ServiceParam>& params);

// RFC 4648 with the standard alphabet and padding, no line breaks.
std::string Base64Encode(std::string_view bytes);
// Lenient as the service's peers expect: empty for an empty text or a length that is not a
// multiple of 4; a character outside the alphabet (and "=" anywhere but the last two places)
// reads as "+"; every zero byte of the result is dropped.
std::string Base64Decode(std::string_view text);

// The form body of a request: "action=" + action + "&content=" + SerializeParams(params).
std::string ServiceRequestBody(std::string_view action, const std::vector<ServiceParam>& params);

// A response body as the reply text: UTF-8 to text, ASCII and full-width spaces trimmed at both
// ends, base64 decoded, UTF-8 to text again. Empty for an unusable reply.
std::string DecodeServiceReply(std::string_view body);

// The advertisement lines of a reply text, split at every "<br>"; an empty piece after the last
// separator is no line, and an empty text gives none.
std::vector<std::string> SplitAdLines(std::string_view reply_text);

// The version reply "<latest>[<force>]", every lower-case "v" left out. `latest` is "未知"
// unless the text before the first "[" has 10 to 20 bytes.
struct VersionReply {
  std::string latest;
  int32_t force = 0;
};
VersionReply ReadVersionReply(std::string_view reply_text);

// The decimal number that leads a (half-width) text, read the same in every locale: blanks,
// sign, digits, point, exponent; 0 when none leads.
double VersionNumber(std::string_view text);

// Whether the latest version's leading number exceeds the current one's by more than 1e-7.
bool IsNewerVersion(std::string_view latest, std::string_view current);
