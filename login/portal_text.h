#pragma once
// Small text tools shared by the portal logins and the server-list refresh.
#include <string>
#include <string_view>
#include <vector>

// A value for an address query: every byte but the letters, digits and "-._~" becomes "%XX", so
// typed text ("&", "=", "#", "%", "+" included) can never add or change a parameter. Bytes
// above 0x7F are escaped as they are (the GBK bytes a browser of the portal's day sent).
std::string QueryEncode(std::string_view value);

// The text behind the first `start` up to the first `end` after it, both found ignoring ASCII
// case; empty when either is missing.
std::string PageBetween(std::string_view text, std::string_view start, std::string_view end);
// The same, keeping `start` itself at the front.
std::string PageCutFrom(std::string_view text, std::string_view start, std::string_view end);

// The pieces between the markers (case-sensitive), an empty last piece dropped.
std::vector<std::string> SplitPieces(std::string_view text, std::string_view marker);

// A GET through the program's HTTP client with every option at its default; the body comes back
// converted from UTF-8. `headers` as HttpRequest takes them.
std::string HttpGetText(const std::string& url, const std::string& headers = "");
