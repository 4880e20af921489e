// The link's cipher against the published test vectors and against libcrypto's RC4.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/rc4.h"
#include "tests/fakes/openssl_rc4.h"
#include "tests/support/test_support.h"

namespace {

// Enciphering zeros gives the keystream itself, since XOR with 0 leaves each keystream byte
// unchanged.
TEST(Rc4, KeystreamOfThePublishedVectors) {
  const struct {
    const char* key;
    size_t offset;
    const char* keystream;
  } cases[] = {
      {"0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
      {"0102030405", 16, "6982944f18fc82d589c403a47a0d0919"},
      {"0102030405", 240, "28cb1132c96ce286421dcaadb8b69eae"},
      {"0102030405", 256, "1cfcf62b03eddb641d77dfcf7f8d8c93"},
      {"0102030405", 4096, "ff25b58995996707e51fbdf08b34d875"},
      {"0102030405060708090a0b0c0d0e0f10", 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
      {"0102030405060708090a0b0c0d0e0f10", 16, "5248c4959014126a6e8a84f11d1a9e1c"},
      {"0102030405060708090a0b0c0d0e0f10", 240, "065902e4b620f6cc36c8589f66432f2b"},
      {"0102030405060708090a0b0c0d0e0f10", 4096, "a36a4c301ae8ac13610ccbc12256cacc"},
  };
  for (const auto& c : cases) {
    // The case's 16 bytes are taken at its offset: for example, offset 4096 enciphers 4112 zeros
    // and keeps bytes 4096 to 4111.
    const std::string zeros(c.offset + 16, '\0');
    const std::string stream = Rc4(FromHex(c.key), zeros).substr(c.offset);
    EXPECT_EQ(stream, FromHex(c.keystream)) << c.key << " at " << c.offset;
  }
}

TEST(Rc4, EqualsLibcryptoForKeysOfEveryLength) {
  // A fixed seed gives the same keys and data on every run, so any mismatch can be repeated.
  std::mt19937 random(20261214);
  auto bytes = [&](size_t n) {
    std::string s(n, '\0');
    for (char& b : s) b = static_cast<char>(random() & 0xff);
    return s;
  };
  // Key lengths run from 1 up to 256 bytes, the most RC4's key schedule uses. The data lengths
  // include 0.
  std::vector<std::string> keys = {"HornPaz", "Vuze", bytes(1), bytes(256)};
  for (size_t length : {2, 5, 16, 31, 100, 255}) keys.push_back(bytes(length));
  for (const std::string& key : keys) {
    for (size_t length : {0, 1, 17, 1000, 5000}) {
      const std::string data = bytes(length);
      const std::string enciphered = Rc4(key, data);
      EXPECT_EQ(enciphered, OpenSslRc4(key, data)) << key.size() << "-byte key, " << length;
      // A fresh keystream every call: the same call deciphers.
      EXPECT_EQ(Rc4(key, enciphered), data) << key.size() << "-byte key, " << length;
    }
  }
}

// An empty key gives the input back unchanged, including its 0x01 and 0xFF bytes and an empty
// input.
TEST(Rc4, EmptyKeyLeavesTheBytes) {
  EXPECT_EQ(Rc4("", "STA\x01\xff" "END"), "STA\x01\xff" "END");
  EXPECT_EQ(Rc4("", ""), "");
}

}  // namespace
