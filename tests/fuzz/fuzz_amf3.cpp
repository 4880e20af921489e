// The AMF3 reader on outside bytes: values one after another, as a caller reading a stream of
// them would. Every read must move forward and stay inside the input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "amf3/amf3_codec.h"
#include "amf3/variant.h"
#include "core/byte_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteStream s;
  s.SetBuffer(std::string_view(reinterpret_cast<const char*>(data), size));
  // The first byte chooses the byte order, so that both are read.
  if (s.BytesAvailable() > 0) s.SetEndian(s.ReadByte() & 1);
  while (s.BytesAvailable() > 0) {
    const int32_t before = s.GetPosition();
    Variant value = ReadObject(s);
    if (s.GetPosition() <= before || s.GetPosition() > s.GetLength()) __builtin_trap();
  }
  return 0;
}
