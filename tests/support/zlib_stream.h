#pragma once
// Bytes as a zlib stream at the default level, as the game server compresses a reply (the stream
// starts 78 9C). For tests and benchmarks that make compressed replies.
#include <zlib.h>

#include <string>
#include <string_view>

inline std::string ZlibCompress(std::string_view raw) {
  uLongf size = compressBound(raw.size());
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
           raw.size());
  out.resize(size);
  return out;
}
