// The captcha picture comes from a portal: whatever its bytes, decoding must neither crash nor
// end the process (libjpeg's default error handler calls exit).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/jpeg_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::optional<DecodedImage> image =
      DecodeJpeg(std::string_view(reinterpret_cast<const char*>(data), size));
  if (image && image->rgb.size() != static_cast<size_t>(image->width) * image->height * 3) {
    __builtin_trap();
  }
  return 0;
}
