#pragma once
// RC4 from libcrypto (its legacy provider), an implementation of the cipher that is not the
// program's, for the fakes and the tests that check the program's against it.
#include <string>
#include <string_view>

// A fresh keystream from the key's bytes (any length from 1 to 256); an empty key returns the
// bytes as they are. Throws std::runtime_error when libcrypto refuses.
std::string OpenSslRc4(std::string_view key, std::string_view bytes);
