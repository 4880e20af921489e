/*
 * Checks the service codec. SerializeParams writes values as the text
 * a:N:{s:len:"key";s:len:"value";...} with byte lengths and then base64-encodes it. The other
 * tests cover PercentEncode, a lenient Base64Decode, and the reading of replies through
 * DecodeServiceReply, SplitAdLines, ReadVersionReply, IsNewerVersion and VersionNumber. Qt's
 * base64 serves as the reference encoder.
 */
#include <gtest/gtest.h>

#include <QByteArray>

#include <clocale>
#include <random>
#include <string>
#include <vector>

#include "core/service_codec.h"
#include "tests/support/test_support.h"

namespace {

// Builds the expected text for one key and one sent value; each length is the byte count of the
// string as given.
std::string Single(const std::string& key, const std::string& sent) {
  return "a:1:{s:" + std::to_string(key.size()) + ":\"" + key + "\";s:" +
         std::to_string(sent.size()) + ":\"" + sent + "\";}";
}

std::string QtBase64(const std::string& bytes) {
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64().toStdString();
}

std::string Utf8Base64(std::u8string_view utf8) {
  return QtBase64(std::string(utf8.begin(), utf8.end()));
}

TEST(SerializeParams, ValuesAsTheServiceReadsThem) {
  // Full-width letters, spaces, tildes and stars become their ASCII forms, and a lead byte left at
  // the end is dropped. One control byte passes, but two switch the value to percent-encoding. A
  // value with a double-byte character is percent-encoded after the full-width conversion, with
  // its letters and digits kept.
  const struct {
    const char* name;
    std::string value;
    std::string sent;
  } cases[] = {
      {"printable ASCII with a space", "a b", "a b"},
      {"full-width letters", Gbk(u8"ＡＢ"), "AB"},
      {"one control byte", "a\tb", "a\tb"},
      {"two control bytes", "a\tb\tc", "a%09b%09c"},
      {"punctuation", "1.0-beta", "1.0-beta"},
      {"Chinese", Gbk(u8"张三 1"), "%D5%C5%C8%FD%201"},
      {"full-width space, tilde and stars", Gbk(u8"　～☆★"), " ~**"},
      {"a quote is not escaped", "a\"b", "a\"b"},
      {"a lead byte at the end", "ab\xB0", "ab"},
      {"a double-byte character keeps the rest encoded", Gbk(u8"Ａ中"), "A%D6%D0"},
  };
  for (const auto& c : cases) {
    const std::string text = SerializedParamText({{"k", c.value}});
    EXPECT_EQ(text, Single("k", c.sent)) << c.name;
    EXPECT_EQ(SerializeParams({{"k", c.value}}), QtBase64(text)) << c.name;
  }
}

TEST(SerializeParams, WorkedExamplesByteForByte) {
  const std::string empty_value = SerializedParamText({{"k", ""}});
  EXPECT_EQ(empty_value, "a:1:{s:1:\"k\";s:0:\"\";}");
  // An empty value still writes its whole entry, s:0:"", giving 21 bytes.
  EXPECT_EQ(empty_value.size(), 21u);
  // 16 is the length of the percent-encoded text, not of the 6 GBK bytes it came from.
  EXPECT_EQ(SerializedParamText({{"name", Gbk(u8"张三 1")}}),
            "a:1:{s:4:\"name\";s:16:\"%D5%C5%C8%FD%201\";}");
  EXPECT_EQ(SerializedParamText({}), "a:0:{}");
  // With no values, SerializeParams returns the base64 of a:0:{}.
  EXPECT_EQ(SerializeParams({}), "YTowOnt9");
  // Entries keep the order they were given in; "k" stays before "code".
  EXPECT_EQ(SerializedParamText({{"k", "vz"}, {"code", "Vuze"}}),
            "a:2:{s:1:\"k\";s:2:\"vz\";s:4:\"code\";s:4:\"Vuze\";}");
  // The body is form text: the action, then content= followed by the base64 of the serialized
  // values.
  EXPECT_EQ(ServiceRequestBody("getver2", {{"code", "Vuze"}}),
            "action=getver2&content=" + QtBase64("a:1:{s:4:\"code\";s:4:\"Vuze\";}"));
}

TEST(PercentEncode, OnlyLettersAndDigitsPass) {
  EXPECT_EQ(PercentEncode("Az09"), "Az09");
  // Every byte other than an ASCII letter or digit becomes % and two upper-case hex digits,
  // including characters that URL forms often leave alone.
  EXPECT_EQ(PercentEncode(".-_~ %+/="), "%2E%2D%5F%7E%20%25%2B%2F%3D");
  EXPECT_EQ(PercentEncode(std::string("\x01\x7F\xFF", 3)), "%01%7F%FF");
  EXPECT_EQ(PercentEncode(""), "");
}

TEST(Base64Encode, Rfc4648VectorsAndQtOnRandomBytes) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [in, out] : vectors) EXPECT_EQ(Base64Encode(in), out) << in;

  std::mt19937 random(20121202);
  for (size_t length = 0; length < 200; ++length) {
    std::string bytes(length, '\0');
    for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
    // Lengths 0 to 199 cover every remainder modulo 3, which is where the padding changes.
    EXPECT_EQ(Base64Encode(bytes), QtBase64(bytes)) << length;
  }
}

TEST(Base64Decode, LenientAsTheServiceExpects) {
  // Each case pins one lenient rule. A length that is not a multiple of 4 gives nothing, and zero
  // bytes are removed from the output. Any character outside the alphabet, including "=" before
  // the last two places, counts as "+".
  const struct {
    const char* text;
    std::string bytes;
  } cases[] = {
      {"Zm9vYmFy", "foobar"},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"abc", ""},                         // not a multiple of 4
      {"", ""},
      {"AAAA", ""},                        // three zero bytes, all dropped
      {"YQBi", "ab"},                      // a zero byte of the data is dropped too
      {"Zg=A", std::string("f\x0F\x80")},  // "=" inside reads as "+"
      {"Zm9*", "fo~"},                     // a stray character reads as "+"
      {"====", std::string("\xFB\xE0")},   // only the last two places are padding
  };
  for (const auto& c : cases) EXPECT_EQ(Base64Decode(c.text), c.bytes) << c.text;

  std::mt19937 random(1202);
  for (size_t length = 1; length < 100; ++length) {
    std::string bytes(length, '\0');
    // Bytes run from 1 to 255 because Base64Decode drops zero bytes, which would break the round
    // trip.
    for (char& b : bytes) b = static_cast<char>(1 + random() % 255);
    EXPECT_EQ(Base64Decode(QtBase64(bytes)), bytes) << length;
  }
}

TEST(DecodeServiceReply, TrimsSpacesOnlyAndDecodes) {
  const std::string body = Utf8Base64(u8"广告<br>二");
  // Spaces and full-width spaces (E3 80 80 in UTF-8) are trimmed from both ends. A CR LF or a tab
  // is not trimmed and makes the whole reply decode to nothing. The decoded UTF-8 comes back as
  // GBK.
  const struct {
    const char* name;
    std::string body;
    std::string text;
  } cases[] = {
      {"as sent", body, Gbk(u8"广告<br>二")},
      {"spaces around", "  " + body + " ", Gbk(u8"广告<br>二")},
      {"full-width spaces around", "\xE3\x80\x80" + body + "\xE3\x80\x80", Gbk(u8"广告<br>二")},
      {"a trailing CR LF", body + "\r\n", ""},
      {"a tab in front", "\t" + body, ""},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeServiceReply(c.body), c.text) << c.name;
}

TEST(SplitAdLines, PiecesBetweenBreaks) {
  // Only a lower-case <br> splits. A piece after the last break is kept only when it is not empty,
  // so a trailing break adds no line, while "<br>" alone still gives one empty line.
  const struct {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"a<br><br>b<br>", {"a", "", "b"}},
      {"<br>", {""}},
      {"", {}},
      {"a<br>b", {"a", "b"}},
      {"a<BR>b", {"a<BR>b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitAdLines(c.text), c.lines) << c.text;
}

TEST(ReadVersionReply, LatestTextForceFlagAndWhetherNewer) {
  const std::string current = "1.11 build 1202";
  // The reply is the latest version followed by its force flag in brackets. A lower-case v in
  // front is removed; an upper-case V stays and reads as number 0, so it is never newer. Without a
  // bracket, or with a version text that is not accepted (1.2, or an over-long text), latest
  // becomes the unknown text, but a bracketed flag is still read. The flag is cut to an integer
  // and reads 0 when it is not a number or is unclosed.
  const struct {
    std::string reply;
    std::string latest;
    int force;
    bool newer;
  } cases[] = {
      {"1.12 build 1230[1]", "1.12 build 1230", 1, true},
      {"v1.12 build 1230[1]", "1.12 build 1230", 1, true},
      {"1.12 build 1230[0]", "1.12 build 1230", 0, true},
      {"1.11 build 1230[1]", "1.11 build 1230", 1, false},
      {"1.2[1]", Gbk(u8"未知"), 1, false},
      {"1.12 build 1230", Gbk(u8"未知"), 0, false},
      {"1.12 build 1230[1]\r\n", "1.12 build 1230", 1, true},
      {"V1.12 build 1230[1]", "V1.12 build 1230", 1, false},
      {"1.12 build 1230[2.9]", "1.12 build 1230", 2, true},
      {"1.12 build 1230[x]", "1.12 build 1230", 0, true},
      {"1.12 build 1230[1", "1.12 build 1230", 0, true},
      {"1.12 build 1230 and far too long[1]", Gbk(u8"未知"), 1, false},
      {Gbk(u8"１．２ build 1230[1]"), Gbk(u8"１．２ build 1230"), 1, true},
      {"", Gbk(u8"未知"), 0, false},
  };
  for (const auto& c : cases) {
    const VersionReply reply = ReadVersionReply(c.reply);
    EXPECT_EQ(reply.latest, c.latest) << c.reply;
    EXPECT_EQ(reply.force, c.force) << c.reply;
    // IsNewerVersion compares only the leading numbers, so 1.11 build 1230 is not newer than 1.11
    // build 1202.
    EXPECT_EQ(IsNewerVersion(reply.latest, current), c.newer) << c.reply;
  }
}

TEST(VersionNumber, ReadsTheLeadingNumberInAnyLocale) {
  // VersionNumber reads an optional sign, digits, a point and an exponent from the start, after
  // spaces. "1e" stops before the bare e, and a comma ends the number. "--1" and "inf" read as 0.
  // Full-width spaces and digits count as their ASCII forms.
  const struct {
    std::string text;
    double number;
  } cases[] = {
      {"1.11 build 1202", 1.11},
      {"  -2.5e1x", -25},
      {"+.5", 0.5},
      {"1e", 1},
      {"1,12", 1},
      {"--1", 0},
      {"inf", 0},
      {"abc", 0},
      {Gbk(u8"未知"), 0},
      {Gbk(u8"　１．１２"), 1.12},
  };
  // A locale with a decimal comma must not change what is read.
  const std::string old = std::setlocale(LC_NUMERIC, nullptr);
  // If this locale is not installed, the cases still run in the C locale only.
  const bool comma_locale = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(VersionNumber(c.text), c.number) << c.text;
  EXPECT_TRUE(IsNewerVersion("1.12 build 1230", "1.11 build 1202"));
  std::setlocale(LC_NUMERIC, old.c_str());
  if (!comma_locale) GTEST_LOG_(INFO) << "no de_DE locale here; read in the C locale only";
}

}  // namespace
