#pragma once
// Field types of the schema, compiled from their JSON form once so that the codec does not
// compare type names for every field of every reply.
#include <cstdint>
#include <vector>

#include "platform/json.h"

struct FieldType {
  enum Kind : uint8_t {
    kBoolean,
    kByte,
    kDouble,
    kLong,
    kFloat,
    kInt,
    kShort,
    kString,
    kSkip,   // "JSONUtil" and names the codec does not know: no bytes, no element
    kGroup,  // a repeated group of `group`
    kInvalid // neither a name nor a list
  };
  Kind kind = kSkip;
  std::vector<FieldType> group;
};

using FieldTypes = std::vector<FieldType>;

FieldTypes CompileFieldTypes(const Json& types);
