#pragma once
// Undoing the escapes that web texts carry ("%XX", "\uXXXX", runs of hexadecimal UTF-16 units),
// and reading response bytes in a character set chosen by name. Texts are GBK; whatever the
// input holds, the result is a text and nothing is read past the input.
#include <string>
#include <string_view>

// "%XX" (either case) becomes its byte, "+" stays; a "%" without two hex digits is kept as it
// is. The bytes are then read as UTF-8 (a zero byte ends the text).
std::string UrlDecode(std::string_view text);

// The same byte decoding with the bytes taken as GBK text. "%00" gives no byte: a zero would
// cut the text wherever it is passed on.
std::string PercentDecodeLocal(std::string_view text);

// UTF-16 code units written as four hexadecimal digits each, high byte first ("4e2d6587" is
// "中文"). A group of four with a character that is not a hexadecimal digit gives nothing, and
// so does a last group under four digits; the rest is still read. The text ends at a "0000"
// unit.
std::string HexUnitsToText(std::string_view text);

// Undoes one kind of escape, by the name of the mode:
//   "UTF8"  UrlDecode
//   "GBK"   PercentDecodeLocal
//   "USC2"  every "\u" with four hexadecimal digits becomes its character, in one pass from the
//           left (what a replacement produced is not looked at again); a "\u" without four
//           digits stays, and "\u0000" gives nothing
// Any other name leaves the text as it is.
std::string DecodeEscapedText(std::string_view text, std::string_view mode);

// Response bytes as text, by the name of the character set: "UTF8", "GBK" (the bytes as they
// are), "UTF8-USC2" and "GBK-USC2" (hexadecimal units, HexUnitsToText, in a UTF-8 or GBK body),
// "UNICODE" (UTF-16 little-endian, up to the first zero unit). Any other name, or none, takes
// the bytes as they are.
std::string DecodeResponseBytes(std::string_view bytes, std::string_view charset);
