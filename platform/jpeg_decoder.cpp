#include "platform/jpeg_decoder.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>

namespace {

struct ErrorManager {
  jpeg_error_mgr base;  // first, so libjpeg's pointer to it is a pointer to the whole
  std::jmp_buf escape;
};

[[noreturn]] void LeaveDecode(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->escape, 1);
}

// Corrupt-data warnings would go to stderr; a captcha is not worth a line there.
void IgnoreMessage(j_common_ptr) {}

// Holds no C++ object with a destructor between setjmp and the libjpeg calls that may jump back,
// so the jump skips nothing that needs cleaning up; `out` lives in the caller's frame.
bool Decode(jpeg_decompress_struct* info, std::string_view bytes, DecodedImage* out) {
  ErrorManager* errors = reinterpret_cast<ErrorManager*>(info->err);
  if (setjmp(errors->escape)) return false;

  jpeg_create_decompress(info);
  jpeg_mem_src(info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK) return false;
  if (info->image_width == 0 || info->image_height == 0 ||
      info->image_width > static_cast<JDIMENSION>(kMaxJpegSide) ||
      info->image_height > static_cast<JDIMENSION>(kMaxJpegSide)) {
    return false;
  }
  info->out_color_space = JCS_RGB;
  jpeg_start_decompress(info);
  if (info->output_components != 3) return false;

  const size_t row_bytes = static_cast<size_t>(info->output_width) * 3;
  out->width = static_cast<int>(info->output_width);
  out->height = static_cast<int>(info->output_height);
  out->rgb.resize(row_bytes * info->output_height);
  while (info->output_scanline < info->output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(out->rgb.data() + row_bytes * info->output_scanline);
    if (jpeg_read_scanlines(info, &row, 1) != 1) return false;
  }
  jpeg_finish_decompress(info);
  return true;
}

}  // namespace

std::optional<DecodedImage> DecodeJpeg(std::string_view bytes) {
  if (bytes.size() < 4) return std::nullopt;
  jpeg_decompress_struct info{};
  ErrorManager errors{};
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = LeaveDecode;
  errors.base.output_message = IgnoreMessage;

  DecodedImage image;
  const bool ok = Decode(&info, bytes, &image);
  // Also after a failed jpeg_create_decompress: the zeroed record then holds no memory.
  jpeg_destroy_decompress(&info);
  if (!ok) return std::nullopt;
  return image;
}
