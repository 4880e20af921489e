#pragma once
// The protocol tables that ship with the program: the schema (module and action numbers, request
// and reply field types), the module map and the result codes. Loaded once at start-up, only
// read afterwards.
#include <string>
#include <string_view>
#include <vector>

#include "core/field_types.h"
#include "platform/json.h"

// The nine field-type names the codec knows, in their fixed order. "JSONUtil" is known but never
// encoded nor decoded.
struct CodecNames {
  std::vector<std::string> names;
};

extern Json g_schema;
extern Json g_module_names;
extern CodecNames g_codec_names;
extern Json g_result_codes;

void InitCodecNames();
// From the compiled-in texts.
void LoadProtocolTables();
// From given texts (tests, tools). A text that does not parse leaves its table empty.
void LoadProtocolTablesFrom(std::string_view module_map_text, std::string_view schema_text,
                            std::string_view result_codes_text);
// The start-up self-check: the three tables parse, every module of the map has its schema
// module with the same number, action numbers are unique within a module (a row marked
// "variant_of" may repeat the number of the row it varies), every field type is known.
// Returns one line per problem; empty when all is well.
std::vector<std::string> CheckProtocolTables();

struct ActionInfo {
  bool found = false;  // the schema has this module and action
  int module = 0;
  int action = 0;
  Json request;  // field types; an empty array when not found
};
ActionInfo LookupAction(std::string_view module_name, std::string_view action_name);

// Empty when the map names no module with that number.
std::string LookupModuleName(int module_number);

struct ActionName {
  std::string name;  // empty when the module has no such action
  Json response;     // field types
};
// The first action of the module, in stored order, with that number; variant rows (a second
// form of another action's request) are never chosen, so a reply is named after its action.
ActionName LookupActionName(std::string_view module_name, int action_number);

// What the reply decoder needs of a module and action number, from an index built when the
// tables load; nullptr members when the tables name no such module or action.
struct ReplyRoute {
  const std::string* module = nullptr;
  const std::string* action = nullptr;
  const FieldTypes* response = nullptr;
};
ReplyRoute FindReplyRoute(int module_number, int action_number);

// A code name that the table lacks has no value: it equals no reply field, so a failure can never
// read as success.
struct ResultCode {
  bool found = false;
  double value = 0;
};
ResultCode LookupResultCode(std::string_view code_name);
// The named code as a request argument; 0 when the table lacks it.
int32_t ResultCodeValue(std::string_view code_name);
// Whether a reply field (any numeric JSON value) equals the named code.
bool ResultCodeEquals(const json_object* field, std::string_view code_name);
