// Reply payloads from a game server are outside bytes: decoding must never crash, hang or
// allocate without bound, whatever they hold.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/protocol.h"
#include "core/reply_decoding.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitCodecNames();
  LoadProtocolTables();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DecodedMessage m = DecodeReply(std::string_view(reinterpret_cast<const char*>(data), size));
  (void)m;
  return 0;
}
