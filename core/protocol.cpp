#include "core/protocol.h"

#include <QFile>

#include <cstring>

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

Json g_schema;
Json g_module_names;
CodecNames g_codec_names;
Json g_result_codes;

namespace {

struct IndexedAction {
  std::string name;
  FieldTypes response;
};
struct IndexedModule {
  std::string name;
  std::map<int, IndexedAction> actions;
};
// Module number -> module and its actions by number; the first entry in stored order wins, as
// the lookups on the JSON tables do.
std::map<int, IndexedModule> g_reply_index;

void BuildReplyIndex() {
  g_reply_index.clear();
  if (!g_module_names.IsObject()) return;
  json_object_object_foreach(g_module_names.get(), key, value) {
    int number = 0;
    auto r = std::from_chars(key, key + strlen(key), number);
    if (r.ec != std::errc() || *r.ptr != '\0' || g_reply_index.count(number)) continue;
    IndexedModule& module = g_reply_index[number];
    module.name = JsonToText(value);
    Json actions = g_schema.Member(module.name).Member("Object");
    if (!actions.IsObject()) continue;
    json_object_object_foreach(actions.get(), action, row) {
      Json entry = Json::Share(row);
      if (entry.Member("variant_of")) continue;
      double n = JsonToDouble(entry.Member("action").get());
      int rounded = static_cast<int>(DoubleToInt64(n + (n < 0 ? -0.5 : 0.5)));
      if (!JsonNumbersEqual(n, rounded) || module.actions.count(rounded)) continue;
      IndexedAction& indexed = module.actions[rounded];
      indexed.name = action;
      indexed.response = CompileFieldTypes(entry.Member("response"));
    }
  }
}

}  // namespace

ReplyRoute FindReplyRoute(int module_number, int action_number) {
  ReplyRoute route;
  auto m = g_reply_index.find(module_number);
  if (m == g_reply_index.end()) return route;
  route.module = &m->second.name;
  auto a = m->second.actions.find(action_number);
  if (a == m->second.actions.end()) return route;
  route.action = &a->second.name;
  route.response = &a->second.response;
  return route;
}

void InitCodecNames() {
  g_codec_names.names = {"BooleanUtil", "ByteUtil",  "DoubleUtil", "FloatUtil", "IntUtil",
                         "LongUtil",    "ShortUtil", "StringUtil", "JSONUtil"};
}

namespace {

std::string ReadResource(const char* path) {
  QFile f(QString::fromLatin1(path));
  if (!f.open(QIODevice::ReadOnly)) return std::string();
  QByteArray data = f.readAll();
  return std::string(data.constData(), static_cast<size_t>(data.size()));
}

bool ParseDecimal(std::string_view text, int* out) {
  auto r = std::from_chars(text.data(), text.data() + text.size(), *out);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

bool IsKnownTypeName(std::string_view name) {
  return std::find(g_codec_names.names.begin(), g_codec_names.names.end(), name) !=
         g_codec_names.names.end();
}

void CheckTypes(const Json& types, const std::string& where, std::vector<std::string>& problems) {
  if (!types.IsArray()) {
    problems.push_back(where + ": field types are not a list");
    return;
  }
  for (size_t i = 0; i < types.Size(); ++i) {
    Json t = types.At(i);
    if (t.IsArray()) {
      CheckTypes(t, where, problems);
    } else if (!IsKnownTypeName(JsonToText(t.get()))) {
      problems.push_back(where + ": unknown field type " + t.ToString());
    }
  }
}

}  // namespace

void LoadProtocolTablesFrom(std::string_view module_map_text, std::string_view schema_text,
                            std::string_view result_codes_text) {
  std::string map_text(module_map_text);
  std::replace(map_text.begin(), map_text.end(), '\'', '"');
  g_module_names = ParseJson(map_text);
  g_schema = ParseJson(schema_text);
  g_result_codes = ParseJson(result_codes_text);
  BuildReplyIndex();
}

void LoadProtocolTables() {
  if (g_codec_names.names.empty()) InitCodecNames();
  LoadProtocolTablesFrom(ReadResource(":/module_map.txt"), ReadResource(":/schema.json"),
                         ReadResource(":/result_codes.json"));
}

std::vector<std::string> CheckProtocolTables() {
  std::vector<std::string> problems;
  if (!g_module_names.IsObject()) problems.push_back("module map does not parse");
  if (!g_schema.IsObject()) problems.push_back("schema does not parse");
  if (!g_result_codes.IsObject()) problems.push_back("result codes do not parse");
  if (!problems.empty()) return problems;

  json_object_object_foreach(g_module_names.get(), key, value) {
    int number = 0;
    std::string module = JsonToText(value);
    if (!ParseDecimal(key, &number)) {
      problems.push_back(std::string("module map key is not a number: ") + key);
      continue;
    }
    Json entry = g_schema.Member(module);
    if (!entry.IsObject()) {
      problems.push_back("schema lacks module " + module);
      continue;
    }
    if (JsonToInt64(entry.Member("module").get()) != number)
      problems.push_back("schema module " + module + " has another number than the map");
    Json actions = entry.Member("Object");
    if (!actions.IsObject()) {
      problems.push_back("schema module " + module + " has no action table");
      continue;
    }
    std::set<int64_t> seen;
    json_object_object_foreach(actions.get(), action, row) {
      Json r = Json::Share(row);
      std::string where = module + "." + action;
      int64_t n = JsonToInt64(r.Member("action").get());
      if (JsonToInt64(r.Member("module").get()) != number)
        problems.push_back(where + ": module number differs from its module");
      bool variant = static_cast<bool>(r.Member("variant_of"));
      if (!seen.insert(n).second && !variant)
        problems.push_back(where + ": action number " + std::to_string(n) + " repeats");
      CheckTypes(r.Member("request"), where + " request", problems);
      CheckTypes(r.Member("response"), where + " response", problems);
    }
  }
  return problems;
}

ActionInfo LookupAction(std::string_view module_name, std::string_view action_name) {
  ActionInfo info;
  info.request = Json::NewArray();
  Json row = g_schema.Member(module_name).Member("Object").Member(action_name);
  if (!row.IsObject()) return info;
  info.found = true;
  info.module = JsonToInt32(row.Member("module").get());
  info.action = JsonToInt32(row.Member("action").get());
  Json request = row.Member("request");
  if (request.IsArray()) info.request = request;
  return info;
}

std::string LookupModuleName(int module_number) {
  if (!g_module_names.IsObject()) return std::string();
  json_object_object_foreach(g_module_names.get(), key, value) {
    int number = 0;
    if (ParseDecimal(key, &number) && number == module_number) return JsonToText(value);
  }
  return std::string();
}

ActionName LookupActionName(std::string_view module_name, int action_number) {
  ActionName result;
  Json actions = g_schema.Member(module_name).Member("Object");
  if (!actions.IsObject()) return result;
  json_object_object_foreach(actions.get(), action, row) {
    Json r = Json::Share(row);
    if (r.Member("variant_of")) continue;
    if (JsonNumbersEqual(JsonToDouble(r.Member("action").get()), action_number)) {
      result.name = action;
      result.response = r.Member("response");
      if (!result.response.IsArray()) result.response = Json::NewArray();
      return result;
    }
  }
  return result;
}

ResultCode LookupResultCode(std::string_view code_name) {
  ResultCode code;
  Json v = g_result_codes.Member(code_name);
  if (!v) return code;
  json_type t = json_object_get_type(v.get());
  if (t != json_type_int && t != json_type_double) return code;
  code.found = true;
  code.value = JsonToDouble(v.get());
  return code;
}

bool ResultCodeEquals(const json_object* field, std::string_view code_name) {
  ResultCode code = LookupResultCode(code_name);
  json_type t = json_object_get_type(const_cast<json_object*>(field));
  if (!code.found || (t != json_type_int && t != json_type_double)) return false;
  return JsonNumbersEqual(JsonToDouble(field), code.value);
}

int32_t ResultCodeValue(std::string_view code_name) {
  const ResultCode code = LookupResultCode(code_name);
  return code.found ? static_cast<int32_t>(DoubleToInt64(code.value)) : 0;
}
