/*
 * Provides RC4 through libcrypto. The cipher is fetched once from the legacy provider and kept for
 * the process. Each call builds a new context and keys it with the whole key, so every call starts
 * a fresh keystream and encrypts in a single update.
 */
#include "tests/fakes/openssl_rc4.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <memory>
#include <mutex>
#include <stdexcept>

namespace {

EVP_CIPHER* FetchRc4() {
  static EVP_CIPHER* cipher = [] {
    // Once a provider is loaded explicitly, OpenSSL no longer loads the default one implicitly, so
    // it is loaded here as well.
    OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER_load(nullptr, "default");
    return EVP_CIPHER_fetch(nullptr, "RC4", "provider=legacy");
  }();
  return cipher;
}

}  // namespace

std::string OpenSslRc4(std::string_view key, std::string_view bytes) {
  if (key.empty()) return std::string(bytes);
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  EVP_CIPHER* cipher = FetchRc4();
  if (!cipher) throw std::runtime_error("libcrypto has no RC4");
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                       EVP_CIPHER_CTX_free);
  if (!ctx || !EVP_EncryptInit_ex2(ctx.get(), cipher, nullptr, nullptr, nullptr) ||
      !EVP_CIPHER_CTX_set_key_length(ctx.get(), static_cast<int>(key.size())) ||
      !EVP_EncryptInit_ex2(ctx.get(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                           nullptr, nullptr)) {
    throw std::runtime_error("RC4 key refused");
  }
  std::string out(bytes.size(), '\0');
  int written = 0;
  if (!bytes.empty() &&
      !EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                         reinterpret_cast<const unsigned char*>(bytes.data()),
                         static_cast<int>(bytes.size()))) {
    throw std::runtime_error("RC4 failed");
  }
  return out;
}
