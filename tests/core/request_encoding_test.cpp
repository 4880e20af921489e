/*
 * Checks how BuildRequest and BuildRequestFromValues turn a module, an action and its arguments
 * into a request frame, first against a small schema loaded before each test and then against the
 * shipped tables. A frame is a 4-byte big-endian length, the row's module and action bytes, then
 * each field big-endian. Texts and groups carry a 2-byte length or count before their bytes. A
 * refused request gives an empty frame and a GBK reason that names the action and the field kind
 * but never the value.
 */
#include <gtest/gtest.h>

#include "core/protocol.h"
#include "core/request_encoding.h"
#include "tests/support/test_support.h"

namespace {

// A module whose actions cover every field type; module 0 of the map.
const char* kMap = "{0:'Mod_Test_Base', 5:'Mod_Role_Base'}";
// Row "skip" pins that a JSONUtil field takes one argument and writes no bytes, so [1,{'a':1},2]
// encodes as only the int and the byte. Row "badtype" has 7 where a type name or a group list
// belongs, so every request to it is refused. Mod_Role_Base is module 5, so its frames carry the
// byte 05 after the length.
const char* kSchema = R"({
 "Mod_Test_Base":{"module":0,"Object":{
   "none":{"module":0,"action":2,"request":[],"response":[]},
   "int_text":{"module":0,"action":1,"request":["IntUtil","StringUtil"],"response":[]},
   "int":{"module":0,"action":3,"request":["IntUtil"],"response":[]},
   "byte":{"module":0,"action":4,"request":["ByteUtil"],"response":[]},
   "short":{"module":0,"action":5,"request":["ShortUtil"],"response":[]},
   "long":{"module":0,"action":6,"request":["LongUtil"],"response":[]},
   "bool":{"module":0,"action":7,"request":["BooleanUtil"],"response":[]},
   "float":{"module":0,"action":8,"request":["FloatUtil"],"response":[]},
   "double":{"module":0,"action":9,"request":["DoubleUtil"],"response":[]},
   "text":{"module":0,"action":10,"request":["StringUtil"],"response":[]},
   "skip":{"module":0,"action":11,"request":["IntUtil","JSONUtil","ByteUtil"],"response":[]},
   "group":{"module":0,"action":12,"request":[["IntUtil"]],"response":[]},
   "nested":{"module":0,"action":13,"request":[["ByteUtil",["ShortUtil"]]],"response":[]},
   "badtype":{"module":0,"action":14,"request":[7],"response":[]}}},
 "Mod_Role_Base":{"module":5,"Object":{
   "get_role_list":{"module":5,"action":2,"request":["IntUtil"],"response":[]}}}})";

class RequestEncoding : public ::testing::Test {
 protected:
  // Runs before every test, so each case encodes against kMap and kSchema rather than the shipped
  // tables; the third text passed is an empty JSON object.
  void SetUp() override {
    InitCodecNames();
    LoadProtocolTablesFrom(kMap, kSchema, "{}");
  }
};

struct Case {
  const char* action;
  const char* args;
  const char* frame;  // nullptr: refused
};

}  // namespace

TEST_F(RequestEncoding, FramesTable) {
  // Worked numbers: 3.9 and -3.9 go out as 3 and -3, so numbers are cut toward zero. 4294967295
  // wraps to FF FF FF FF in 4 bytes, and 258 keeps only its low byte 02. In "nested", 0x0E = 14 is
  // made of 2 header bytes, 2 for the count of two entries, 1+2+2+2 for the first entry (byte 1,
  // inner count 2, shorts 2 and 3) and 1+2 for the second (byte 4, inner count 0).
  const Case cases[] = {
      {"none", "[]", "00 00 00 02 00 02"},
      {"int_text", "[3,'abc']", "00 00 00 0B 00 01 00 00 00 03 00 03 61 62 63"},
      {"int", "[3.9]", "00 00 00 06 00 03 00 00 00 03"},
      {"int", "[-3.9]", "00 00 00 06 00 03 FF FF FF FD"},
      {"int", "[-1]", "00 00 00 06 00 03 FF FF FF FF"},
      {"int", "[4294967295]", "00 00 00 06 00 03 FF FF FF FF"},
      {"int", "[1e300]", "00 00 00 06 00 03 00 00 00 00"},
      {"byte", "[258]", "00 00 00 03 00 04 02"},
      {"short", "[-2]", "00 00 00 04 00 05 FF FE"},
      {"long", "[-2]", "00 00 00 0A 00 06 FF FF FF FF FF FF FF FE"},
      {"long", "[4294967296]", "00 00 00 0A 00 06 00 00 00 01 00 00 00 00"},
      {"bool", "[true]", "00 00 00 03 00 07 01"},
      {"float", "[1.5]", "00 00 00 06 00 08 3F C0 00 00"},
      {"double", "[1.5]", "00 00 00 0A 00 09 3F F8 00 00 00 00 00 00"},
      {"text", "['']", "00 00 00 04 00 0A 00 00"},
      {"skip", "[1,{'a':1},2]", "00 00 00 07 00 0B 00 00 00 01 02"},
      {"group", "[[[5],[6]]]", "00 00 00 0C 00 0C 00 02 00 00 00 05 00 00 00 06"},
      {"group", "[[]]", "00 00 00 04 00 0C 00 00"},
      {"nested", "[[[1,[[2],[3]]],[4,[]]]]",
       "00 00 00 0E 00 0D 00 02 01 00 02 00 02 00 03 04 00 00"},
      // Refused: counts or kinds that do not fit the schema row.
      {"int", "[1,2]", nullptr},
      {"int", "[]", nullptr},
      {"none", "[1]", nullptr},
      {"int", "['1']", nullptr},
      {"int", "[[1]]", nullptr},
      {"int", "[true]", nullptr},
      {"bool", "[1]", nullptr},
      {"text", "[1]", nullptr},
      {"group", "[[[5],[6,7]]]", nullptr},
      {"group", "[5]", nullptr},
      {"badtype", "[1]", nullptr},
      {"int", "[1", nullptr},
      {"int", "{'a':1}", nullptr},
      {"missing", "[]", nullptr},
  };
  for (const auto& c : cases) {
    EncodedRequest r = BuildRequest("Mod_Test_Base", c.action, c.args);
    std::string label = std::string(c.action) + " " + c.args;
    if (c.frame) {
      EXPECT_TRUE(r.ok()) << label << ": " << r.error;
      EXPECT_EQ(ToHex(r.frame), c.frame) << label;
    } else {
      // A refused request must also leave no partial frame behind, so nothing half-built can be
      // sent.
      EXPECT_FALSE(r.ok()) << label;
      EXPECT_TRUE(r.frame.empty()) << label;
    }
  }
}

TEST_F(RequestEncoding, WorkedExamples) {
  // 12345 is 0x3039, giving 00 00 30 39; the length 6 counts the two bytes 05 02 and the four
  // bytes of the int.
  EXPECT_EQ(ToHex(BuildRequest("Mod_Role_Base", "get_role_list", "[12345]").frame),
            "00 00 00 06 05 02 00 00 30 39");
  // A module the map does not name is refused, even though the action name exists in another
  // module.
  EXPECT_FALSE(BuildRequest("Mod_Nothing_Base", "get_role_list", "[12345]").ok());
}

TEST_F(RequestEncoding, TextsStayOneValue) {
  // GBK texts go out as UTF-8; a quote, a comma or a GBK trail byte equal to a backslash inside a
  // value cannot add or change fields.
  struct TextCase {
    std::string text;
    const char* utf8_hex;
  };
  const TextCase cases[] = {
      {"中", "E4 B8 AD"},
      {"a','b", "61 27 2C 27 62"},
      {"\x90\x5C", "E6 80 BD"},  // 0x5C is the trail byte
      {"x\"y", "78 22 79"},
  };
  for (const auto& c : cases) {
    Json values = Json::NewArray();
    json_object_array_add(values.get(),
                          json_object_new_string_len(c.text.data(), static_cast<int>(c.text.size())));
    EncodedRequest r = BuildRequestFromValues("Mod_Test_Base", "text", values);
    ASSERT_TRUE(r.ok()) << r.error;
    // substr(8) skips the 4-byte length, the two header bytes and the 2-byte text length, leaving
    // only the text's UTF-8 bytes.
    EXPECT_EQ(ToHex(r.frame.substr(8)), c.utf8_hex);
  }
  // The text form reads GBK too.
  EXPECT_EQ(ToHex(BuildRequest("Mod_Test_Base", "text", "['中']").frame.substr(6)),
            "00 03 E4 B8 AD");
  // Typed inside quotes, the trail byte equal to a backslash must not escape the closing quote, so
  // the list still parses to one text.
  EXPECT_EQ(ToHex(BuildRequest("Mod_Test_Base", "text", "['\x90\x5C']").frame.substr(8)),
            "E6 80 BD");
}

TEST_F(RequestEncoding, OverlongTextIsRefused) {
  Json values = Json::NewArray();
  // 65536 bytes is one more than a 2-byte length can hold.
  std::string big(65536, 'a');
  json_object_array_add(values.get(), json_object_new_string_len(big.data(), 65536));
  EncodedRequest r = BuildRequestFromValues("Mod_Test_Base", "text", values);
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(r.frame.empty());
}

TEST_F(RequestEncoding, RefusalReasonsNameKindsNotValues) {
  // The refused argument must not reach the reason, which ends up in the log.
  EncodedRequest r = BuildRequest("Mod_Test_Base", "int", "['secret-hash']");
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.error.find("secret"), std::string::npos) << r.error;
}

// The reasons go into the account's log behind "->请求未发送：", in the log's own language.
TEST_F(RequestEncoding, RefusalReasonsAsTheLogShowsThem) {
  struct Case {
    const char* module;
    const char* action;
    const char* args;
    // Expected reasons are written as UTF-8 and passed through Gbk, because the error is compared
    // as GBK text.
    const char8_t* reason;
  } cases[] = {
      {"Mod_Test_Base", "nothing", "[]", u8"协议表中没有此请求：Mod_Test_Base nothing"},
      {"Mod_Test_Base", "int", "['x']", u8"int：IntUtil字段要数字，不是文本"},
      {"Mod_Test_Base", "text", "[1]", u8"text：StringUtil字段要文本，不是整数"},
      {"Mod_Test_Base", "bool", "[1.5]", u8"bool：BooleanUtil字段要布尔值，不是小数"},
      {"Mod_Test_Base", "int_text", "[1]", u8"int_text：2个字段却有1个参数"},
      {"Mod_Test_Base", "group", "[7]", u8"group：重复组要条目列表，不是整数"},
      {"Mod_Test_Base", "badtype", "[1]", u8"badtype：字段类型既非类型名也非组：7"},
      {"Mod_Test_Base", "int", "[1,", u8"int：参数列表无法解析"},
  };
  for (const Case& c : cases) {
    EncodedRequest r = BuildRequest(c.module, c.action, c.args);
    EXPECT_EQ(r.error, Gbk(c.reason)) << c.action << " " << c.args;
  }
  // Reaches the same length refusal through BuildRequestFromValues, whose values need no parsing.
  Json values = Json::NewArray();
  std::string big(65536, 'a');
  json_object_array_add(values.get(), json_object_new_string_len(big.data(), 65536));
  EXPECT_EQ(BuildRequestFromValues("Mod_Test_Base", "text", values).error,
            Gbk(u8"text：文本长于65535字节"));
}

// What the debug window passes on as typed: each is refused with a reason, never sent.
TEST_F(RequestEncoding, TypedTextsThatDoNotBuild) {
  struct Case {
    std::string action;
    std::string args;
    const char8_t* reason;
  };
  // An empty text, or an unclosed list or quote, cannot be parsed. 10000 nested brackets, closed
  // or not, are refused as unparsable rather than built. The bytes \x81 and \xFF in these places
  // are reported as not GBK. A zero byte inside a text makes the list unparsable. A 70000-byte
  // text parses but is too long.
  const Case cases[] = {
      {"int", "", u8"int：参数列表无法解析"},
      {"int", "[1,", u8"int：参数列表无法解析"},
      {"text", "['a]", u8"text：参数列表无法解析"},
      {"int", "[1,2]", u8"int：1个字段却有2个参数"},
      {"int", "['x']", u8"int：IntUtil字段要数字，不是文本"},
      {"text", "['" + std::string(70000, 'a') + "']", u8"text：文本长于65535字节"},
      {"group", std::string(10000, '[') + std::string(10000, ']'), u8"group：参数列表无法解析"},
      {"group", std::string(10000, '['), u8"group：参数列表无法解析"},
      {"text", "['\x81']", u8"text：参数列表含有不是GBK字符的字节"},
      {"text", "['a\x81']", u8"text：参数列表含有不是GBK字符的字节"},
      {"int", "[1]\xFF", u8"int：参数列表含有不是GBK字符的字节"},
      {"text", std::string("['a\0b']", 7), u8"text：参数列表无法解析"},
  };
  for (const Case& c : cases) {
    EncodedRequest r = BuildRequest("Mod_Test_Base", c.action, c.args);
    // substr(0, 40) keeps the failure message short for the 70000-byte and 10000-byte cases.
    EXPECT_FALSE(r.ok()) << c.action << " " << c.args.substr(0, 40);
    EXPECT_TRUE(r.frame.empty());
    EXPECT_EQ(r.error, Gbk(c.reason)) << c.action << " " << c.args.substr(0, 40);
  }
}

TEST(ShippedRequests, GoldenFrames) {
  // Unlike the fixture, this test loads the shipped tables, so these frames pin the real rows.
  InitCodecNames();
  LoadProtocolTables();
  // In login_short, 0x15 = 21 is 2 header bytes, four one-letter texts of 3 bytes each, a 4-byte
  // int and one more 3-byte text.
  const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
      {"Mod_Player_Base", "get_player_info", "[]", "00 00 00 02 00 02"},
      {"Mod_Role_Base", "get_role_list", "[12345]", "00 00 00 06 05 02 00 00 30 39"},
      {"Mod_Player_Base", "player_first_init", "[3,'abc']",
       "00 00 00 0B 00 01 00 00 00 03 00 03 61 62 63"},
      {"Mod_Player_Base", "login_short", "['a','b','c','d',1,'e']",
       "00 00 00 15 00 00 00 01 61 00 01 62 00 01 63 00 01 64 00 00 00 01 00 01 65"},
  };
  for (const auto& [module, action, args, frame] : cases)
    EXPECT_EQ(ToHex(BuildRequest(module, action, args).frame), frame) << action;
}
