#pragma once
// A dictionary with its nested dictionaries and arrays as one line of JSON-style text. The
// escape mode chooses how keys and texts are written:
//   0 unchanged; 1 backslash escapes; 2 texts as "\u" escapes, keys unchanged; 3 both as "\u".
// Any other mode, or a mode that is not given, counts as 0. Date texts are never escaped.
// A dictionary met again inside itself is written as null, so the text always ends; a value
// beyond the expansion bounds (amf3/expansion_bounds.h), or whose text with its escapes would
// pass 64 MiB, is "null" as a whole.
#include <cstdint>
#include <string>
#include <string_view>

#include "amf3/variant.h"

std::string DictionaryToText(const DictionaryRef& object, int32_t escape_mode, bool mode_given);
std::string ValueToText(const Variant& value, int32_t escape_mode, bool mode_given);
std::string ArrayToText(const Variant& value, int32_t escape_mode);
// Backslash escapes of \ " / CR LF TAB BS FF; double-byte characters pass whole.
std::string EscapeText(std::string_view text);
// Every UTF-16 code unit as \u and four lower-case hexadecimal digits.
std::string UnicodeEscapeText(std::string_view text);
// "2024年1月2日3时4分5秒", leaving out the trailing zero parts of the time of day.
std::string DateToText(double date);
