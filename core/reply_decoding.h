#pragma once
// Turns the payload of one reply frame into its module name, action name and decoded reply: a
// JSON array with one element per reply field in schema order (groups as collecting arrays).
#include <string>
#include <string_view>

#include "core/byte_stream.h"
#include "platform/json.h"

struct DecodedMessage {
  std::string module;  // empty: the map names no module with this number
  std::string action;  // empty: the module has no action with this number
  Json reply;          // always an array
  std::string error;   // why the payload was dropped: it does not inflate, or holds too many fields
};

// One reply may cost at most about 32 MB while it is decoded, however it was made: the inflated
// bytes (up to twice their size while they grow), their texts again as JSON, and about 100 bytes
// for each decoded field. No game reply comes near these bounds.
// Compressed payloads inflate to at most this many bytes.
constexpr size_t kMaxInflatedBytes = 8u << 20;
// A reply decodes into at most this many fields (values and group entries); one with more is
// dropped, since each field costs a value of its own.
constexpr size_t kMaxReplyFields = 100000;

DecodedMessage DecodeReply(std::string_view payload);
DecodedMessage DecodeReplyStream(ByteStream& stream);

// A whole zlib stream (header and checksum included). nullopt-like: ok=false when the stream is
// corrupt, truncated or would inflate beyond kMaxInflatedBytes.
struct Inflated {
  bool ok = false;
  Bytes bytes;
};
Inflated InflateBody(std::string_view bytes);

Json DecodeFields(ByteStream& stream, const Json& types);
Json DecodeFieldList(ByteStream& stream, const Json& types);
