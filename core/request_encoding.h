#pragma once
// Turns a game request (module, action, argument values) into the bytes of one request frame:
// a 4-byte big-endian length, the module and action numbers, and the fields typed by the schema.
#include <string>
#include <string_view>

#include "core/byte_stream.h"
#include "platform/json.h"

// A request is refused, with a reason, when the schema lacks its module or action, or when its
// values do not fit the schema's request types in number or kind: a refused request is never
// sent, neither with an empty body nor as module 0 action 0.
struct EncodedRequest {
  Bytes frame;        // empty when refused
  std::string error;  // why it was refused
  bool ok() const { return error.empty(); }
};

// Values are a JSON array in the order of the request types; texts are GBK.
EncodedRequest BuildRequestFromValues(std::string_view module_name, std::string_view action_name,
                                      const Json& values);

// The argument text form ("[12,'name',[[5],[6]]]": numbers and single-quoted texts), as typed in
// the debug window. It is read as UTF-8 JSON so that a GBK byte equal to a quote or backslash
// cannot change the list; a text that does not parse, or holds bytes that are no GBK character,
// is refused.
EncodedRequest BuildRequest(std::string_view module_name, std::string_view action_name,
                            std::string_view argument_text);

// The argument text as JSON values with GBK texts; empty when it does not parse.
Json ParseArgumentText(std::string_view argument_text);

// Encodes values by types into out. Returns false, with the reason, when they do not fit; out
// is then incomplete and must not be sent.
bool EncodeFields(const Json& values, const Json& types, ByteStream& out, std::string* why);
bool EncodeRequestBody(const Json& values, const Json& types, ByteStream& out, std::string* why);
