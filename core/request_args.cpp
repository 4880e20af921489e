/*
 * Builds JSON argument lists for requests from integers, texts and ready JSON values, one element
 * per value; a group is a list of such lists.
 */
#include "core/request_routine.h"

namespace {

json_object* ToJson(const RequestArg& arg) {
  if (const auto* n = std::get_if<int64_t>(&arg)) return json_object_new_int64(*n);
  if (const auto* s = std::get_if<std::string>(&arg))
    return json_object_new_string_len(s->data(), static_cast<int>(s->size()));
  return Json(std::get<Json>(arg)).release();
}

}  // namespace

Json RequestArgs(std::initializer_list<RequestArg> values) {
  Json list = Json::NewArray();
  for (const RequestArg& v : values) json_object_array_add(list.get(), ToJson(v));
  return list;
}

// Example: GroupArg({{5}, {6}}) gives [[5],[6]].
Json GroupArg(std::initializer_list<std::initializer_list<RequestArg>> entries) {
  Json group = Json::NewArray();
  for (const auto& entry : entries) json_object_array_add(group.get(), RequestArgs(entry).release());
  return group;
}
