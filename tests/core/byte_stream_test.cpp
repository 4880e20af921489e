/*
 * Tests ByteStream, a growable byte buffer with one read/write position and a byte order. The
 * tests pin down what bytes each write appends in both orders, and show that positions and the
 * endian setting are clamped. They also check that reads past the end yield zeros without moving
 * past the length. The date helpers are checked as well: they convert a day count, in which day
 * 25569 is epoch millisecond 0, to and from epoch milliseconds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "core/byte_stream.h"
#include "tests/support/test_support.h"

TEST(ByteStream, NewStreamIsEmpty) {
  ByteStream s;
  EXPECT_EQ(s.GetLength(), 0);
  EXPECT_EQ(s.BytesAvailable(), 0);
  EXPECT_EQ(s.ReadInt(), 0);
  EXPECT_EQ(s.ReadUTF(), "");
  EXPECT_EQ(s.GetPosition(), 0);
}

TEST(ByteStream, PositionsAreClamped) {
  ByteStream s;
  // A start position past the end clamps to the length (4), a negative one to 0, and the default
  // is 0.
  EXPECT_EQ(s.SetBuffer(FromHex("01 02 03 04"), 10), 4);
  EXPECT_EQ(s.SetBuffer(FromHex("01 02 03 04"), -1), 0);
  EXPECT_EQ(s.SetBuffer(FromHex("01 02 03 04")), 0);
  EXPECT_EQ(s.SetPosition(-3), 0);
  EXPECT_EQ(s.SetPosition(99), 4);
  // Endian 0 is the default big-endian order and 1 is little-endian; an unknown value such as 2
  // falls back to 0.
  EXPECT_EQ(s.SetEndian(2), 0);
}

// What each write appends, in both byte orders.
TEST(ByteStream, WritesTable) {
  struct Case {
    const char* name;
    std::function<void(ByteStream&)> write;
    const char* big;
    const char* little;
  };
  // Writes keep only the bits their width holds: 70000 is 0x11170 and is written as 0x1170, and
  // 0x1234 as a byte becomes 0x34. A boolean 7 is written as 01. Single bytes and text bytes look
  // the same in either order, while the UTF length prefix follows the order. An unknown charset
  // writes nothing.
  const Case cases[] = {
      {"int 1", [](ByteStream& s) { s.WriteInt(1); }, "00 00 00 01", "01 00 00 00"},
      {"ushort 70000", [](ByteStream& s) { s.WriteUnsignedShort(70000); }, "11 70", "70 11"},
      {"short -2", [](ByteStream& s) { s.WriteShort(-2); }, "FF FE", "FE FF"},
      {"uint max", [](ByteStream& s) { s.WriteUnsignedInt(4294967295LL); }, "FF FF FF FF",
       "FF FF FF FF"},
      {"byte low bits", [](ByteStream& s) { s.WriteByte(0x1234); }, "34", "34"},
      {"boolean", [](ByteStream& s) { s.WriteBoolean(7); }, "01", "01"},
      {"int64", [](ByteStream& s) { s.WriteInt64(-2); }, "FF FF FF FF FF FF FF FE",
       "FE FF FF FF FF FF FF FF"},
      {"double 1.0", [](ByteStream& s) { s.WriteDouble(1.0); }, "3F F0 00 00 00 00 00 00",
       "00 00 00 00 00 00 F0 3F"},
      {"float 1.0", [](ByteStream& s) { s.WriteFloat(1.0f); }, "3F 80 00 00", "00 00 80 3F"},
      {"utf empty", [](ByteStream& s) { s.WriteUTF(""); }, "00 00", "00 00"},
      {"utf chinese", [](ByteStream& s) { s.WriteUTF("中"); }, "00 03 E4 B8 AD",
       "03 00 E4 B8 AD"},
      {"utf bytes", [](ByteStream& s) { s.WriteUTFBytes("中"); }, "E4 B8 AD", "E4 B8 AD"},
      {"multibyte gbk", [](ByteStream& s) { s.WriteMultiByte("中", "gbk"); }, "D6 D0", "D6 D0"},
      {"multibyte utf-8", [](ByteStream& s) { s.WriteMultiByte("中", "utf-8"); }, "E4 B8 AD",
       "E4 B8 AD"},
      {"multibyte other", [](ByteStream& s) { s.WriteMultiByte("中", "UTF-16"); }, "", ""},
      {"date epoch", [](ByteStream& s) { s.WriteDate(25569.0); }, "00 00 00 00 00 00 00 00",
       "00 00 00 00 00 00 00 00"},
  };
  for (const auto& c : cases) {
    ByteStream big;
    c.write(big);
    EXPECT_EQ(ToHex(big.GetBuffer()), c.big) << c.name;
    // Every write leaves the position at the new end of the buffer.
    EXPECT_EQ(big.GetPosition(), big.GetLength()) << c.name;
    ByteStream little;
    little.SetEndian(1);
    c.write(little);
    EXPECT_EQ(ToHex(little.GetBuffer()), c.little) << c.name;
  }
}

TEST(ByteStream, ReadsTable) {
  ByteStream s;
  s.SetBuffer(FromHex("FF FE"));
  EXPECT_EQ(s.ReadUnsignedShort(), 65534);
  s.SetPosition(0);
  EXPECT_EQ(s.ReadShort(), -2);

  s.SetBuffer(FromHex("FF FF FF FF"));
  EXPECT_EQ(s.ReadUnsignedInt(), 4294967295LL);

  // Missing bytes read as zeros after the present ones (big-endian: most significant first).
  s.SetBuffer(FromHex("AB CD"));
  EXPECT_EQ(s.ReadInt(), static_cast<int32_t>(0xABCD0000u));
  // The position stops at the length, 2, not at the 4 bytes an int would take.
  EXPECT_EQ(s.GetPosition(), 2);
  s.SetBuffer(FromHex("12"));
  EXPECT_EQ(s.ReadShort(), 0x1200);

  s.SetBuffer(FromHex("01 02 03"));
  EXPECT_EQ(ToHex(s.ReadBytes(10)), "01 02 03");
  EXPECT_EQ(s.GetPosition(), 3);
  EXPECT_EQ(s.ReadBytes(0), "");

  s.SetBuffer(FromHex("D6 D0 00 41 42"));
  // An unknown charset reads nothing and leaves the position where it was.
  EXPECT_EQ(s.ReadMultiByte(5, "UTF-16"), "");
  EXPECT_EQ(s.GetPosition(), 0);
  EXPECT_EQ(s.ReadMultiByte(5, "gbk"), "中");  // a zero byte ends the text
  // The position moves past all 5 requested bytes, even though the text stopped at the zero byte.
  EXPECT_EQ(s.GetPosition(), 5);

  s.SetBuffer(FromHex("00 03 E4 B8 AD"));
  EXPECT_EQ(s.ReadUTF(), "中");
}

TEST(ByteStream, WriteAfterPartialReadAppends) {
  ByteStream s;
  s.SetBuffer(FromHex("01 02 03 04"));
  s.ReadByte();
  // The write goes to the end of the buffer, not to the position. The position only moves forward
  // by the 2 bytes written, from 1 to 3.
  s.WriteShort(0x0506);
  EXPECT_EQ(ToHex(s.GetBuffer()), "01 02 03 04 05 06");
  EXPECT_EQ(s.GetPosition(), 3);
}

TEST(ByteStream, WriteUtfRefusesOverlongText) {
  ByteStream s;
  // 65535 text bytes plus the 2-byte length prefix give 65537. 65536 bytes cannot fit a 16-bit
  // prefix, so the write returns false and appends nothing.
  EXPECT_TRUE(s.WriteUTF(std::string(65535, 'a')));
  EXPECT_EQ(s.GetLength(), 65537);
  ByteStream t;
  EXPECT_FALSE(t.WriteUTF(std::string(65536, 'a')));
  EXPECT_EQ(t.GetLength(), 0);
}

TEST(ByteStream, DatesTable) {
  struct Case {
    double date;
    double ms;
  };
  const double second = 1.0 / 86400.0;
  // 25570 plus one second is one day and one second after day 25569, that is 86401000 ms.
  const Case cases[] = {
      {25569.0, 0.0},
      {25570.0 + second, 86401000.0},
      {25569.0 - second, -1000.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateToEpochMilliseconds(c.date), c.ms) << c.ms;
    EXPECT_NEAR(EpochMillisecondsToDate(c.ms), c.date, 1e-9) << c.ms;
  }
  EXPECT_NEAR(EpochMillisecondsToDate(1500), 25569.0 + 2 * second, 1e-9);  // halves away
  // NaN maps to day 25569, and infinity maps to 0 ms.
  EXPECT_EQ(EpochMillisecondsToDate(std::nan("")), 25569.0);
  EXPECT_EQ(DateToEpochMilliseconds(INFINITY), 0.0);
  ByteStream s;
  s.SetBuffer(FromHex("00 00 00 00 00 00 00 00"));
  EXPECT_EQ(s.ReadDate(), 25569.0);
}

// Every typed read on a stream cut at every length stays in bounds and ends at the length.
TEST(ByteStream, ReadsCutAtEveryLength) {
  ByteStream full;
  full.WriteInt(-5);
  full.WriteDouble(2.5);
  full.WriteUTF("中文");
  full.WriteInt64(1LL << 40);
  const Bytes bytes = full.GetBuffer();
  // For each cut from 0 to the full size, the four reads must leave the position exactly at the
  // cut, never beyond it.
  for (size_t cut = 0; cut <= bytes.size(); ++cut) {
    ByteStream s;
    s.SetBuffer(bytes.substr(0, cut));
    s.ReadInt();
    s.ReadDouble();
    s.ReadUTF();
    s.ReadInt64();
    EXPECT_EQ(s.GetPosition(), static_cast<int32_t>(cut)) << cut;
  }
  ByteStream s;
  s.SetBuffer(bytes);
  EXPECT_EQ(s.ReadInt(), -5);
  EXPECT_EQ(s.ReadDouble(), 2.5);
  EXPECT_EQ(s.ReadUTF(), "中文");
  EXPECT_EQ(s.ReadInt64(), 1LL << 40);
  EXPECT_EQ(s.BytesAvailable(), 0);
}
