#pragma once
// The one place where the program's GBK texts meet other encodings. Texts are read and written
// as GB18030, GBK's superset: a GBK text keeps its bytes, and a character GBK lacks takes its
// GB18030 form (mostly four bytes) instead of becoming "?". A byte sequence that is not valid in its
// encoding becomes "?", and the rest of the input is still converted.
#include <QString>
#include <string>
#include <string_view>

// The text ends at the first zero byte of the input.
std::string Utf8ToText(std::string_view utf8);
std::string TextToUtf8(std::string_view text);
// Whether the bytes are well-formed UTF-8 throughout (zero bytes included).
bool IsUtf8Text(std::string_view bytes);
std::string WideToText(std::u16string_view utf16);
std::u16string TextToWide(std::string_view text);
// Whether every byte belongs to a character (GBK's, or a four-byte GB18030 one), so that no
// conversion turns any of it into "?".
bool IsGbkText(std::string_view text);

// Qt widgets and file names speak UTF-16/UTF-8.
QString TextToQString(std::string_view text);
std::string QStringToText(const QString& s);
