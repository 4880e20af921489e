// Encodings written by another AMF3 implementation (amf3-ts, see tests/peer/) read by ours.
#include <gtest/gtest.h>

#include "amf3/amf3_codec.h"
#include "amf3/variant.h"
#include "tests/amf3/amf3_describe.h"
#include "tests/support/test_support.h"

using namespace amf3_test;

TEST(Amf3Golden, PeerEncodingsReadAsTheirValues) {
  const std::vector<Vector> vectors = ParseVectors(ReadFile(GoldenPath()));
  // A missing or unreadable golden file reads as empty text and parses to no vectors, so this
  // floor keeps the loop from passing with nothing checked.
  ASSERT_GE(vectors.size(), 50u) << GoldenPath();
  for (const auto& v : vectors) {
    ByteStream s;
    s.SetBuffer(FromHex(v.hex));
    Variant value = ReadObject(s);
    EXPECT_EQ(Describe(value), v.description) << v.name;
    // Every encoding must be read to its last byte, with none left over.
    EXPECT_EQ(s.BytesAvailable(), 0) << v.name;
  }
}
