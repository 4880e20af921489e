/*
 * Runs RC4 over a copy of the bytes: the key schedule shuffles a 256-entry state, then each byte
 * is XORed with the next keystream byte.
 */
#include "platform/rc4.h"

#include <array>
#include <cstdint>
#include <utility>

std::string Rc4(std::string_view key, std::string_view bytes) {
  std::string out(bytes);
  if (key.empty()) return out;
  std::array<uint8_t, 256> s{};
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<uint8_t>(i);
  uint8_t j = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // uint8_t arithmetic wraps at 256, so j is always a valid index; a key shorter than 256 bytes
    // repeats.
    j = static_cast<uint8_t>(j + s[i] + static_cast<uint8_t>(key[i % key.size()]));
    std::swap(s[i], s[j]);
  }
  uint8_t a = 0;
  uint8_t b = 0;
  for (char& c : out) {
    a = static_cast<uint8_t>(a + 1);
    b = static_cast<uint8_t>(b + s[a]);
    std::swap(s[a], s[b]);
    c = static_cast<char>(static_cast<uint8_t>(c) ^ s[static_cast<uint8_t>(s[a] + s[b])]);
  }
  return out;
}
