#pragma once
// Searching, splitting and number reading on GBK texts. The second byte of a double-byte GBK
// character can be any of 0x40..0xFE, which takes in "[", "\", "]", "|", "=" and the ASCII
// letters, and a four-byte GB18030 character holds two digits; a match found by these helpers
// always starts and ends on a character boundary.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Bytes of the character that starts at text[i]: 4 for a four-byte GB18030 character (a lead
// byte, 0x30..0x39, a lead byte, 0x30..0x39), 2 for any other lead byte with a byte after it,
// else 1. Lead bytes are 0x81..0xFE.
size_t GbkCharLength(std::string_view text, size_t i);

// Position of the first match of needle at or after byte `from` (a position inside a character
// moves on to the next character); npos when there is none. With ignore_case, ASCII letters
// that stand as characters of their own match either case; other characters match exactly.
// An empty needle matches at the first boundary at or after `from`.
size_t GbkFind(std::string_view text, std::string_view needle, size_t from = 0,
               bool ignore_case = false);

// The pieces between the separators, every one kept (the empty ones too); an empty text gives
// one empty piece. An empty separator gives the whole text.
std::vector<std::string> GbkSplit(std::string_view text, std::string_view separator);

// The decimal integer at the start of a text: leading blanks skipped, an optional sign, then
// digits; 0 when there are none. Values beyond 32 bits saturate.
int32_t TextToInt32(std::string_view text);
