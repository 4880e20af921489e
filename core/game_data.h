#pragma once
// The game client's constant tables (item kinds, items, missions, quests, towns, ...) and the
// base address of its resources, read once at start-up from "Quorlib.dll" in the run directory.
// That file comes with the game client, not with this program: without it the program runs on
// with empty tables, and every look-up in them finds nothing.
//
// Each table is the game's own JSON shape (objects keyed by id written in decimal, rows read by
// position); an empty Json stands for a table the file does not hold. Texts in them are GBK.
#include <string>
#include <string_view>

#include "platform/json.h"

struct GameData {
  std::string client_url;  // the game's resource base address
  Json types;              // "Types"
  Json items;              // "Items"
  Json item_upgrade;       // "ItemUpgrade"
  Json equip_job;          // "EquipJob"
  Json sections;           // "Sections"
  Json missions;           // "Missions"
  Json monsters;           // "Monsters"
  Json quests;             // "Quests"
  Json towns;              // "Towns"
  Json roles;              // "Roles"
  Json reel_product_data;  // "_reelProductData"
};

// Loaded once before any account logs in; only read afterwards.
extern GameData g_game_data;

// The protocol tables first, then the game data file into g_game_data. A file that cannot be
// read gives empty tables and one log line.
void LoadGameData();

// The values and tables cut out of the file's text: the text ends at its first zero byte; each
// marker ("_clientUrl:String = ", "Items:Object = ", ...) is the first match anywhere, in any
// letter case; a table runs from its marker to the "}" of the first "};" after it and must parse
// whole, else it stays empty.
GameData ReadGameData(std::string_view text);
