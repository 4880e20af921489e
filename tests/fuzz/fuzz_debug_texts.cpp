// What the debug window passes on as typed: argument texts to the request builder, any text to
// the decoders. Nothing typed may crash, overflow the stack, read out of bounds or hang; a
// request that builds is one whole frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/escaped_text.h"
#include "core/protocol.h"
#include "core/request_encoding.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitCodecNames();
  LoadProtocolTables();
  return 0;
}

// The first byte picks the decoding mode and character set, the next two the module and action
// by number (numbers the tables lack stand for unknown names); the rest is the typed text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static const char* const kModes[] = {"UTF8", "GBK", "USC2", ""};
  static const char* const kCharsets[] = {"UTF8", "GBK", "UTF8-USC2", "GBK-USC2", "UNICODE", ""};
  const std::string_view text(reinterpret_cast<const char*>(data) + 3, size - 3);

  DecodeEscapedText(text, kModes[data[0] % 4]);
  DecodeResponseBytes(text, kCharsets[data[0] % 6]);

  std::string module = LookupModuleName(data[1]);
  if (module.empty()) module = "Mod_Nothing_Base";
  std::string action = LookupActionName(module, data[2]).name;
  if (action.empty()) action = "nothing";
  const EncodedRequest request = BuildRequest(module, action, text);
  if (request.ok()) {
    const Bytes& frame = request.frame;
    if (frame.size() < 6) abort();
    const uint32_t length = static_cast<uint32_t>(static_cast<unsigned char>(frame[0])) << 24 |
                            static_cast<unsigned char>(frame[1]) << 16 |
                            static_cast<unsigned char>(frame[2]) << 8 |
                            static_cast<unsigned char>(frame[3]);
    if (length != frame.size() - 4) abort();
  } else if (!request.frame.empty() || request.error.empty()) {
    abort();
  }
  return 0;
}
