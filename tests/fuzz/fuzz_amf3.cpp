// The AMF3 reader on outside bytes: values one after another, as a caller reading a stream of
// them would. Every read must move forward and stay inside the input. Each value read is also
// shown as text and written back, since references that are cheap to read are spelled out
// there: with the fuzzer's memory limit, a value that blows up is a finding.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "amf3/amf3_codec.h"
#include "amf3/dictionary_text.h"
#include "amf3/variant.h"
#include "core/byte_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteStream s;
  s.SetBuffer(std::string_view(reinterpret_cast<const char*>(data), size));
  // The first byte chooses the byte order, so that both are read, and the text form's escapes.
  int32_t escape_mode = 0;
  if (s.BytesAvailable() > 0) {
    const int32_t first = s.ReadByte();
    s.SetEndian(first & 1);
    escape_mode = (first >> 1) & 3;
  }
  while (s.BytesAvailable() > 0) {
    const int32_t before = s.GetPosition();
    Variant value = ReadObject(s);
    if (s.GetPosition() <= before || s.GetPosition() > s.GetLength()) __builtin_trap();
    (void)ValueToText(value, escape_mode, true);
    ByteStream written;
    WriteObject(written, value);
  }
  return 0;
}
