#pragma once
// JPEG pictures (the portals' captcha) decoded with libjpeg. A broken or hostile picture never
// ends the program: libjpeg's own error handler would call exit(), ours returns instead.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::string rgb;  // 3 bytes per pixel (red, green, blue), rows from the top, no padding
};

// Pictures wider or taller than this are refused before any pixel memory is taken.
inline constexpr int kMaxJpegSide = 4096;

// The picture's pixels, or nullopt when the bytes are not a JPEG picture libjpeg can read or it
// is larger than kMaxJpegSide on a side. A picture cut short decodes with its missing rows grey,
// as a browser would show it.
std::optional<DecodedImage> DecodeJpeg(std::string_view bytes);
