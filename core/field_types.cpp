/*
 * Turns a JSON list of type names, with nested lists for repeated groups, into FieldType entries,
 * one per position in the same order.
 */
#include "core/field_types.h"

#include <string>

FieldTypes CompileFieldTypes(const Json& types) {
  FieldTypes out;
  out.reserve(types.Size());
  for (size_t i = 0; i < types.Size(); ++i) {
    json_object* t = json_object_array_get_idx(types.get(), i);
    FieldType f;
    if (json_object_is_type(t, json_type_array)) {
      f.kind = FieldType::kGroup;
      // A nested list compiles recursively into the group's own entries.
      f.group = CompileFieldTypes(Json::Share(t));
    } else if (json_object_is_type(t, json_type_string)) {
      const std::string name = json_object_get_string(t);
      static const std::pair<const char*, FieldType::Kind> kNames[] = {
          {"BooleanUtil", FieldType::kBoolean}, {"ByteUtil", FieldType::kByte},
          {"DoubleUtil", FieldType::kDouble},   {"LongUtil", FieldType::kLong},
          {"FloatUtil", FieldType::kFloat},     {"IntUtil", FieldType::kInt},
          {"ShortUtil", FieldType::kShort},     {"StringUtil", FieldType::kString},
      };
      // A name matching no entry of the table, compared case-sensitively, stays kSkip.
      f.kind = FieldType::kSkip;
      for (const auto& [n, kind] : kNames)
        if (name == n) f.kind = kind;
    } else {
      // Numbers, objects and any other value that is neither list nor text give kInvalid.
      f.kind = FieldType::kInvalid;
    }
    out.push_back(std::move(f));
  }
  return out;
}
