#pragma once
// RC4, the published stream cipher, as the hosting link speaks it: every call starts a fresh
// keystream from the bytes of the key, so one call enciphers and the same call deciphers.
#include <string>
#include <string_view>

// An empty key gives the bytes unchanged.
std::string Rc4(std::string_view key, std::string_view bytes);
