#include "core/game_data.h"

#include <optional>

#include "core/account_log.h"
#include "core/account_session.h"
#include "core/protocol.h"
#include "platform/file_io.h"
#include "platform/gbk_text.h"
#include "platform/run_directory.h"
#include "platform/text_codec.h"

GameData g_game_data;

namespace {

constexpr char kGameDataFile[] = "Quorlib.dll";
constexpr std::string_view kClientUrlMarker = "_clientUrl:String = ";

std::string ReadClientUrl(std::string_view text) {
  const size_t marker = GbkFind(text, kClientUrlMarker, 0, true);
  if (marker == std::string_view::npos) return "";
  // The value starts past the opening quote that follows the marker.
  const size_t start = marker + kClientUrlMarker.size() + 1;
  if (start > text.size()) return "";
  const size_t end = GbkFind(text, "\"", start);
  if (end == std::string_view::npos) return "";
  return std::string(text.substr(start, end - start));
}

// The table's texts are GBK, whose second bytes can equal a quote or a backslash: the text is
// parsed in its UTF-8 form, so such a character can never end or escape a JSON string.
Json ParseGbkJson(std::string_view text) {
  Json parsed = ParseJson(TextToUtf8(text));
  if (!parsed) return Json();
  return MapJsonTexts(parsed.get(), [](std::string_view s) { return Utf8ToText(s); });
}

Json ReadTable(std::string_view text, std::string_view name, bool from_marker_blank) {
  const std::string marker = std::string(name) + ":Object = ";
  const size_t at = GbkFind(text, marker, 0, true);
  if (at == std::string_view::npos) return Json();
  size_t start = at + marker.size();
  // "Towns" has always been cut from the blank that ends its marker; the reader skips it.
  if (from_marker_blank) --start;
  const size_t end = GbkFind(text, "};", start);
  if (end == std::string_view::npos) return Json();
  return ParseGbkJson(text.substr(start, end + 1 - start));
}

}  // namespace

GameData ReadGameData(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  GameData data;
  data.client_url = ReadClientUrl(text);
  data.types = ReadTable(text, "Types", false);
  data.items = ReadTable(text, "Items", false);
  data.item_upgrade = ReadTable(text, "ItemUpgrade", false);
  data.equip_job = ReadTable(text, "EquipJob", false);
  data.sections = ReadTable(text, "Sections", false);
  data.missions = ReadTable(text, "Missions", false);
  data.monsters = ReadTable(text, "Monsters", false);
  data.quests = ReadTable(text, "Quests", false);
  data.towns = ReadTable(text, "Towns", true);
  data.roles = ReadTable(text, "Roles", false);
  data.reel_product_data = ReadTable(text, "_reelProductData", false);
  return data;
}

void LoadGameData() {
  InitCodecNames();
  LoadProtocolTables();
  const std::optional<std::string> bytes = ReadFileBytes(RunDirPath({kGameDataFile}));
  if (!bytes) {
    static const AccountSession no_account;
    LogAccountLine(no_account, 0, "缺少游戏数据文件Quorlib.dll，游戏数据表为空");
  }
  g_game_data = ReadGameData(bytes ? *bytes : std::string());
}
