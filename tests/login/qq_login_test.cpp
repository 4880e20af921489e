/*
 * Checks the QQ login's text helpers one at a time: the password hash built from password, salt
 * and verify code, the test for a 32-digit hex digest, the gtk number from an skey, the reading of
 * the check reply, the choice of an error reason from a login reply, and the encoding of query
 * values. Each test is table driven, so a new case is one more row.
 */
#include "login/qq_login.h"

#include <gtest/gtest.h>

#include "login/portal_text.h"
#include "tests/support/test_support.h"

namespace {

// The salt of the QQ number 123456 as the check step writes it.
constexpr char kSalt[] = "\\x00\\x00\\x00\\x00\\x00\\x01\\xe2\\x40";

// Expected hashes computed with Python's hashlib from the steps as the portal states them.
TEST(HashPassword, MatchesAnIndependentComputation) {
  struct Case {
    const char* name;
    std::string password;
    const char* salt;
    const char* code;
    bool from_md5;  // HashPasswordFromMd5, as the login calls it for a 32-byte password
    const char* expected;
  };
  // The first five rows share one expected hash: the code and the salt's hex digits are
  // case-folded, and HashPasswordFromMd5 on the given digest matches HashPassword on abc123.
  const Case cases[] = {
      {"ascii", "abc123", kSalt, "!ABC", false, "DFE43136FDF9187510CD49BE6029E353"},
      {"verify code goes in upper case", "abc123", kSalt, "!abc", false,
       "DFE43136FDF9187510CD49BE6029E353"},
      {"salt digits in capitals", "abc123", "\\x00\\x00\\x00\\x00\\x00\\x01\\xE2\\x40", "!ABC",
       false, "DFE43136FDF9187510CD49BE6029E353"},
      {"stored digest, lower case", "e99a18c428cb38d5f260853678922e03", kSalt, "!ABC", true,
       "DFE43136FDF9187510CD49BE6029E353"},
      {"stored digest, upper case", "E99A18C428CB38D5F260853678922E03", kSalt, "!abc", true,
       "DFE43136FDF9187510CD49BE6029E353"},
      // 密 is U+5BC6 and 码 U+7801: their low bytes C6 and 01 go into the digest.
      {"gbk", Gbk(u8"密码abc"), kSalt, "!ABC", false, "A159CE0639411CDBE759521F208EBD14"},
      {"31 bytes are a password", std::string(31, 'a'), kSalt, "!ABC", false,
       "74C1DBD72D5481CD48CA027E2A7F3D57"},
      {"33 bytes are a password", std::string(33, 'a'), kSalt, "!ABC", false,
       "9851018B3712AF1A348A85ABC56CDF6B"},
      {"32 bytes that are not hex are a password", std::string(32, 'z'), kSalt, "!ABC", true,
       "FEA85F81EE8B918FFFEB5AC9A312D1F4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // from_md5 only picks the entry point; 32 z's go through HashPasswordFromMd5 yet hash as a
    // password, because that text is not hex.
    const std::string p = c.from_md5 ? HashPasswordFromMd5(c.password, c.salt, c.code)
                                     : HashPassword(c.password, c.salt, c.code);
    EXPECT_EQ(p, c.expected);
  }
}

// Changing one character of the password, the salt or the code, or emptying the salt, must each
// change the hash.
TEST(HashPassword, EveryInputCounts) {
  const std::string base = HashPassword("abc123", kSalt, "!ABC");
  EXPECT_NE(HashPassword("abc124", kSalt, "!ABC"), base);
  EXPECT_NE(HashPassword("abc123", "\\x00\\x00\\x00\\x00\\x00\\x01\\xe2\\x41", "!ABC"), base);
  EXPECT_NE(HashPassword("abc123", kSalt, "!ABD"), base);
  EXPECT_NE(HashPassword("abc123", "", "!ABC"), base);
}

// Exactly 32 characters, each a hex digit in either case; 31 or 33 characters, or a g in the first
// place, fail.
TEST(IsMd5HexText, OnlyThirtyTwoHexDigits) {
  EXPECT_TRUE(IsMd5HexText("e99a18c428cb38d5f260853678922e03"));
  EXPECT_TRUE(IsMd5HexText("E99A18C428CB38D5F260853678922E03"));
  EXPECT_FALSE(IsMd5HexText("e99a18c428cb38d5f260853678922e0"));
  EXPECT_FALSE(IsMd5HexText("e99a18c428cb38d5f260853678922e033"));
  EXPECT_FALSE(IsMd5HexText("g99a18c428cb38d5f260853678922e03"));
}

// The table fits the step h += h*32 + character starting at 5381: for abc that gives 177670, then
// 5863208, then 193485963, and an empty skey keeps 5381.
TEST(ComputeGtk, Table) {
  struct Case {
    const char* skey;
    const char* gtk;
  };
  const Case cases[] = {
      {"abc", "193485963"},
      {"", "5381"},
      {"@Qz12345", "125703055"},
  };
  for (const Case& c : cases) EXPECT_EQ(ComputeGtk(c.skey), c.gtk) << c.skey;
}

// The first quoted field picks the case: 0 puts the second field into verify_code, 1 puts it into
// vc_type for a captcha; the third field is the salt in both, and a reply that does not match
// leaves all three empty.
TEST(ParseCheckReply, CodeSaltAndCaptchaType) {
  struct Case {
    const char* name;
    const char* reply;
    const char* code;
    const char* salt;
    const char* vc_type;
  };
  const Case cases[] = {
      {"code", "ptui_checkVC('0','!QWE','\\x00\\x00\\x00\\x00\\x00\\x01\\xe2\\x40');", "!QWE",
       kSalt, ""},
      {"captcha", "ptui_checkVC('1','a1b2c3d4','\\x00\\x00\\x00\\x00\\x00\\x01\\xe2\\x40');", "",
       kSalt, "a1b2c3d4"},
      {"nothing", "", "", "", ""},
      {"garbage", "<html>502</html>", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CheckReply r = ParseCheckReply(c.reply);
    EXPECT_EQ(r.verify_code, c.code);
    EXPECT_EQ(r.salt, c.salt);
    EXPECT_EQ(r.vc_type, c.vc_type);
  }
}

// A failure text that also names the wrong account or password gets the password reason, not the
// plain retry reason, and an empty reply gets the generic one.
TEST(PortalLoginErrorText, FirstMatchWins) {
  struct Case {
    std::string reply;
    std::string reason;
  };
  const Case cases[] = {
      {Gbk(u8"ptuiCB('3','0','','0','网络连接出现异常');"), Gbk(u8"网络连接出现异常")},
      {Gbk(u8"ptuiCB('3','0','','0','您输入的帐号或密码不正确，请重新输入。');"),
       Gbk(u8"帐号或密码不正确")},
      {Gbk(u8"ptuiCB('4','0','','0','您输入的验证码不正确，请重新输入。');"),
       Gbk(u8"验证码不正确。")},
      {Gbk(u8"登录失败"), Gbk(u8"登录失败，请重试!")},
      {Gbk(u8"登录失败：帐号或密码不正确"), Gbk(u8"帐号或密码不正确")},
      {"", Gbk(u8"登录异常!")},
  };
  for (const Case& c : cases) EXPECT_EQ(PortalLoginErrorText(c.reply), c.reason);
}

// Only letters, digits and -._~ pass through; everything else, GBK bytes and CR LF included,
// becomes %XX in capital hex, so a typed value cannot add a parameter or end the query.
TEST(QueryEncode, TypedTextCannotAddParameters) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"123456", "123456"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a&b=c#d%e+f g?h/i", "a%26b%3Dc%23d%25e%2Bf%20g%3Fh%2Fi"},
      {Gbk(u8"中"), "%D6%D0"},
      {"x\r\ny", "x%0D%0Ay"},
  };
  for (const Case& c : cases) EXPECT_EQ(QueryEncode(c.in), c.out) << c.in;
}

}  // namespace
