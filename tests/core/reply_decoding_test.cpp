#include <gtest/gtest.h>

#include <zlib.h>

#include "core/protocol.h"
#include "core/reply_decoding.h"
#include "tests/support/test_support.h"
#include "tests/support/zlib_stream.h"

namespace {

const char* kMap = "{0:'Mod_Player_Base', 3:'Mod_Test_Base'}";
const char* kSchema = R"({
 "Mod_Player_Base":{"module":0,"Object":{
   "login":{"module":0,"action":0,"request":[],"response":["ByteUtil","IntUtil","ByteUtil","IntUtil"]},
   "server_time":{"module":0,"action":22,"request":[],"response":["IntUtil"]}}},
 "Mod_Test_Base":{"module":3,"Object":{
   "scalars":{"module":3,"action":1,"request":[],"response":
     ["BooleanUtil","ByteUtil","ShortUtil","IntUtil","LongUtil","FloatUtil","DoubleUtil","StringUtil"]},
   "skip":{"module":3,"action":2,"request":[],"response":["IntUtil","JSONUtil","IntUtil"]},
   "three":{"module":3,"action":3,"request":[],"response":[["ByteUtil"],["ByteUtil"],["ByteUtil"]]},
   "two":{"module":3,"action":4,"request":[],"response":[["ByteUtil"],["ByteUtil"]]},
   "nested":{"module":3,"action":5,"request":[],"response":[["ByteUtil",["ByteUtil"],["ByteUtil"]],["ByteUtil"]]},
   "long":{"module":3,"action":6,"request":[],"response":["LongUtil"]},
   "wide":{"module":3,"action":7,"request":[],"response":[["IntUtil","IntUtil","IntUtil"]]}}}})";

class ReplyDecoding : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCodecNames();
    LoadProtocolTablesFrom(kMap, kSchema, "{}");
  }
};

struct Case {
  const char* name;
  std::string payload;
  const char* module;
  const char* action;
  const char* reply;
};

}  // namespace

TEST_F(ReplyDecoding, PayloadsTable) {
  const Case cases[] = {
      {"server time", FromHex("00 16 00 00 30 39"), "Mod_Player_Base", "server_time", "[12345]"},
      {"compressed", ZlibCompress(FromHex("00 16 00 00 30 39")), "Mod_Player_Base", "server_time",
       "[12345]"},
      {"cut: missing bytes read as zeros", FromHex("00 16 30"), "Mod_Player_Base", "server_time",
       "[805306368]"},
      {"empty payload reads module 0 action 0", "", "Mod_Player_Base", "login", "[0,0,0,0]"},
      {"unknown module", FromHex("11 00"), "", "", "[]"},
      {"unknown action", FromHex("00 0C"), "Mod_Player_Base", "", "[]"},
      {"scalars",
       FromHex("03 01 05 FF FF FE 80 00 00 00 FF FF FF FF FF FF FF FE 3F C0 00 00 "
               "3F F8 00 00 00 00 00 00 00 03 E4 B8 AD"),
       "Mod_Test_Base", "scalars", "[true,255,-2,-2147483648,-2.0,1.5,1.5,\"\xD6\xD0\"]"},
      {"JSONUtil adds no element", FromHex("03 02 00 00 00 01 00 00 00 02"), "Mod_Test_Base",
       "skip", "[1,2]"},
      {"groups 2,0,1", FromHex("03 03 00 02 01 02 00 00 00 01 03"), "Mod_Test_Base", "three",
       "[[[1],[2]],[[3]],[[3]]]"},
      {"groups 2,1 share one array", FromHex("03 04 00 02 01 02 00 01 03"), "Mod_Test_Base", "two",
       "[[[1],[2],[3]],[[1],[2],[3]]]"},
      {"two empty groups", FromHex("03 04 00 00 00 00"), "Mod_Test_Base", "two", "[[],[]]"},
      {"entry groups keep their own array",
       FromHex("03 05 00 01 07 00 01 08 00 01 09 00 01 0A"), "Mod_Test_Base", "nested",
       "[[[7,[[8],[9]],[[8],[9]]],[10]],[[7,[[8],[9]],[[8],[9]]],[10]]]"},
      {"long -2", FromHex("03 06 FF FF FF FF FF FF FF FE"), "Mod_Test_Base", "long", "[-2.0]"},
      {"long 2^32", FromHex("03 06 00 00 00 01 00 00 00 00"), "Mod_Test_Base", "long",
       "[4294967296.0]"},
      {"group count past the data makes no entries", FromHex("03 07 FF FF"), "Mod_Test_Base",
       "wide", "[[]]"},
      {"a cut entry reads zeros", FromHex("03 07 00 02 00 00 00 01 00"), "Mod_Test_Base", "wide",
       "[[[1,0,0]]]"},
  };
  for (const auto& c : cases) {
    DecodedMessage m = DecodeReply(c.payload);
    EXPECT_EQ(m.module, c.module) << c.name;
    EXPECT_EQ(m.action, c.action) << c.name;
    EXPECT_EQ(m.reply.ToString(), c.reply) << c.name;
    EXPECT_TRUE(m.error.empty()) << c.name;
  }
}

TEST_F(ReplyDecoding, SiblingGroupsAreOneObject) {
  DecodedMessage m = DecodeReply(FromHex("03 04 00 02 01 02 00 01 03"));
  EXPECT_EQ(m.reply.At(0).get(), m.reply.At(1).get());
  DecodedMessage e = DecodeReply(FromHex("03 04 00 00 00 00"));
  EXPECT_NE(e.reply.At(0).get(), e.reply.At(1).get());
}

TEST_F(ReplyDecoding, BadCompressedStreamsAreDropped) {
  std::string good = ZlibCompress(FromHex("00 16 00 00 30 39"));
  std::string corrupt = good;
  corrupt[corrupt.size() - 1] ^= 0x55;  // checksum
  std::string truncated = good.substr(0, good.size() - 3);
  // Over the cap: 17 MiB of zeros compress to a small stream.
  std::string huge_raw(17u << 20, '\0');
  huge_raw[0] = 0;
  huge_raw[1] = 22;
  std::string huge = ZlibCompress(huge_raw);
  for (const auto& payload : {corrupt, truncated, huge, FromHex("78 9C")}) {
    DecodedMessage m = DecodeReply(payload);
    EXPECT_EQ(m.module, "");
    EXPECT_EQ(m.action, "");
    EXPECT_FALSE(m.error.empty());
  }
  // Just under the cap still inflates.
  std::string big_raw(kMaxInflatedBytes, '\0');
  big_raw[1] = 22;
  EXPECT_EQ(DecodeReply(ZlibCompress(big_raw)).action, "server_time");
}

// Mod_Test_Base.nested: a group A of entries [byte, group B of bytes, group C of bytes], then a
// group D of bytes. Every value and every entry is one field: with `entries` entries in A (each
// with a full B of 65535 and an empty C) and `d` entries in D, the reply has
// 2 + entries * 131074 + 2 * d fields.
std::string NestedPayload(int entries, int d) {
  std::string raw = FromHex("03 05");
  auto count = [&raw](int n) {
    raw.push_back(static_cast<char>(n >> 8));
    raw.push_back(static_cast<char>(n & 0xFF));
  };
  count(entries);
  for (int e = 0; e < entries; ++e) {
    raw.push_back('\x01');
    count(65535);
    raw.append(65535, '\x02');
    count(0);
  }
  count(d);
  raw.append(static_cast<size_t>(d), '\x03');
  return raw;
}

TEST_F(ReplyDecoding, ReplyOfMoreThanAHundredThousandFieldsIsDropped) {
  ASSERT_EQ(kMaxReplyFields, 100000u);
  const DecodedMessage at_cap = DecodeReply(ZlibCompress(NestedPayload(0, 49999)));  // 100,000
  EXPECT_EQ(at_cap.error, "");
  EXPECT_EQ(at_cap.action, "nested");
  EXPECT_EQ(at_cap.reply.At(0).Size(), 49999u);  // A and D share their collecting array

  const DecodedMessage past_cap = DecodeReply(ZlibCompress(NestedPayload(0, 50000)));
  EXPECT_EQ(past_cap.error, Gbk(u8"Mod_Test_Base.nested的回复字段超过100000个"));
  EXPECT_EQ(past_cap.reply.Size(), 0u);
}

// About 16 KB on the wire that inflate to 16 MiB of fields: dropped at the inflate cap, before a
// single field is built. Half of it inflates, and is dropped at the field cap.
TEST_F(ReplyDecoding, SmallCompressedReplyOfMillionsOfFieldsIsDropped) {
  const std::string bomb = ZlibCompress(NestedPayload(255, 0));
  EXPECT_LT(bomb.size(), 24u * 1024);
  const DecodedMessage dropped = DecodeReply(bomb);
  EXPECT_EQ(dropped.error, Gbk(u8"压缩的回复无法解压（数据损坏，或解压后超过8MB）"));
  EXPECT_EQ(dropped.action, "");
  EXPECT_EQ(dropped.reply.Size(), 0u);

  const DecodedMessage half = DecodeReply(ZlibCompress(NestedPayload(127, 0)));
  EXPECT_EQ(half.error, Gbk(u8"Mod_Test_Base.nested的回复字段超过100000个"));
  EXPECT_EQ(half.reply.Size(), 0u);
}

// An independent stream: made with zlib's deflate at another level and window, not compress().
TEST_F(ReplyDecoding, InflatesStreamsOfOtherSettings) {
  std::string raw = FromHex("00 16 00 00 30 39");
  z_stream z{};
  ASSERT_EQ(deflateInit2(&z, 1, Z_DEFLATED, 9, 1, Z_FIXED), Z_OK);
  std::string out(64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(raw.data());
  z.avail_in = raw.size();
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = out.size();
  ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  Inflated inflated = InflateBody(out);
  EXPECT_TRUE(inflated.ok);
  EXPECT_EQ(ToHex(inflated.bytes), "00 16 00 00 30 39");
}

// A valid reply cut at every length decodes without reading outside it, and every element is
// there (zeros and empty texts for what is missing).
TEST_F(ReplyDecoding, CutAtEveryLength) {
  const std::string full = FromHex(
      "03 01 05 FF FF FE 80 00 00 00 FF FF FF FF FF FF FF FE 3F C0 00 00 "
      "3F F8 00 00 00 00 00 00 00 03 E4 B8 AD");
  for (size_t cut = 2; cut <= full.size(); ++cut) {
    DecodedMessage m = DecodeReply(full.substr(0, cut));
    EXPECT_EQ(m.action, "scalars") << cut;
    EXPECT_EQ(m.reply.Size(), 8u) << cut;
  }
  const std::string groups = FromHex("03 05 00 01 07 00 01 08 00 01 09 00 01 0A");
  for (size_t cut = 2; cut <= groups.size(); ++cut) {
    DecodedMessage m = DecodeReply(groups.substr(0, cut));
    EXPECT_EQ(m.reply.Size(), 2u) << cut;
  }
}

TEST(ShippedReplies, WorkedExamples) {
  InitCodecNames();
  LoadProtocolTables();
  DecodedMessage m = DecodeReply(FromHex("00 16 00 00 30 39"));
  EXPECT_EQ(m.module, "Mod_Player_Base");
  EXPECT_EQ(m.action, "server_time");
  EXPECT_EQ(m.reply.ToString(), "[12345]");
  // A module number the map lacks, and an action number its module lacks.
  EXPECT_EQ(DecodeReply(FromHex("11 00")).module, "");
  EXPECT_EQ(DecodeReply(FromHex("00 0C")).action, "");
  // get_player_info: 29 fields, the 4th and 8th 64-bit.
  DecodedMessage info = DecodeReply(FromHex("00 02"));
  EXPECT_EQ(info.action, "get_player_info");
  EXPECT_EQ(info.reply.Size(), 29u);
}
