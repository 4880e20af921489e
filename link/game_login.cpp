/*
 * Performs the game login over an opened link and loads a newly logged-in account's data.
 * LoginGame picks the short or full login by platform. Both go through RunLogin, which sends a
 * player-module request with typed values built from login_params and counts success by whether a
 * player id appeared while it waited. Only then does LoginGame ask for player info, and it marks
 * the link "online" only if the state is still "step3". Every blocking request can outlive its
 * session, so SessionRef is checked after each one.
 */
#include "link/game_login.h"

#include <string>

#include "core/account_session.h"
#include "core/account_settings.h"
#include "core/panel_refresh.h"
#include "core/request_routine.h"
#include "core/session_ref.h"
#include "link/game_link.h"
#include "requests/farm_requests.h"
#include "requests/heroes_war_requests.h"
#include "requests/item_requests.h"
#include "requests/multiple_mission_requests.h"
#include "requests/player_requests.h"
#include "requests/quest_requests.h"
#include "requests/research_requests.h"
#include "requests/role_requests.h"
#include "requests/take_bible_requests.h"
#include "requests/town_helpers.h"
#include "requests/town_requests.h"
#include "requests/travel_event_requests.h"
#include "requests/world_boss_requests.h"

namespace {

constexpr char kPlayerModule[] = "Mod_Player_Base";
constexpr int32_t kLoginWaitSeconds = 30;

void AddText(Json& list, const std::string& text) {
  json_object_array_add(list.get(),
                        json_object_new_string_len(text.data(), static_cast<int>(text.size())));
}

void AddNumber(Json& list, std::string_view text) {
  json_object_array_add(list.get(), json_object_new_int64(LoginNumber(text)));
}

// The player id is cleared first so that an id left from an earlier login cannot count as success:
// only an id set during this request gives 1. A removed session gives 0 even after a successful
// send.
int32_t RunLogin(AccountSession& session, std::string_view action, const Json& values) {
  SessionRef ref(session);
  session.connection.player_id.clear();
  RequestOptions options;
  options.seconds = kLoginWaitSeconds;
  // Both rows are action 0 of the player module, and the reply is "login" either way.
  options.awaited_action = "login";
  const int32_t sent = RunRequest(session, kPlayerModule, action, values, options);
  if (!sent || ref.Gone()) return 0;
  return session.connection.player_id.empty() ? 0 : 1;
}

}  // namespace

// Worked cases: "12" parses as [12] and gives 12; "" gives [] of size 0, so 0; "1,2" gives two
// elements, so 0; a quoted "5" is a string and gives 0.
int64_t LoginNumber(std::string_view text) {
  // Inside a list, since the reader cannot tell where a bare number ends; one element only.
  const Json list = ParseJson("[" + std::string(text) + "]");
  if (list.Size() != 1) return 0;
  const Json value = list.At(0);
  const json_type type = json_object_get_type(value.get());
  if (type != json_type_int && type != json_type_double) return 0;
  return JsonToInt64(value.get());
}

// The order of the appends is the order of the values: 4 texts, 1 number, 12 numbers (6 to 17), 1
// text and 1 number, 19 in all. Parameter 5 is left out because only the short login sends it.
Json LoginValues(const GameConnection& connection) {
  const auto& p = connection.login_params;
  Json values = Json::NewArray();
  for (size_t i = 0; i <= 3; ++i) AddText(values, p[i]);
  AddNumber(values, p[4]);
  for (size_t i = 6; i <= 17; ++i) AddNumber(values, p[i]);
  AddText(values, p[18]);
  AddNumber(values, p[19]);
  return values;
}

// The first five values match the full login's, so the two lists differ only from the sixth value
// on.
Json ShortLoginValues(const GameConnection& connection) {
  const auto& p = connection.login_params;
  Json values = Json::NewArray();
  for (size_t i = 0; i <= 3; ++i) AddText(values, p[i]);
  AddNumber(values, p[4]);
  AddText(values, p[5]);
  return values;
}

int32_t Player_login(AccountSession& session) {
  return RunLogin(session, "login", LoginValues(session.connection));
}

int32_t Player_login_short(AccountSession& session) {
  return RunLogin(session, "login_short", ShortLoginValues(session.connection));
}

int32_t LoginGame(AccountSession& session) {
  SessionRef ref(session);
  // Held for the whole login, so the opening flag stays set on every early return and goes back to
  // its earlier value when LoginGame exits.
  const LinkOpening opening(session);
  GameConnection& c = session.connection;
  c.link_state = "step3";
  const int32_t logged_in = session.account.platform == kShortLoginPlatform
                                ? Player_login_short(session)
                                : Player_login(session);
  if (!logged_in || ref.Gone()) return 0;
  if (!Player_get_player_info(session) || ref.Gone()) return 0;
  // The peer closed the link meanwhile ("offline"): not logged in after all.
  if (c.link_state != "step3") return 0;
  c.link_state = "online";
  return 1;
}

int32_t RefreshPlayer(AccountSession& session) {
  SessionRef ref(session);
  Player_get_player_info(session);
  // Returns 1 even when the session went midway; the checks only stop later requests and the panel
  // from running for a removed session.
  if (ref.Gone()) return 1;
  Player_get_game_assistant_info(session);
  if (ref.Gone()) return 1;
  ShowAccountInfo(session);
  return 1;
}

int32_t LoadAccountData(AccountSession& session) {
  SessionRef ref(session);
  using Step = void (*)(AccountSession&);
  // The table is built once. Captureless lambdas convert to plain function pointers, so each step
  // gets the session as an argument.
  static const Step kSteps[] = {
      [](AccountSession& s) { Player_server_time(s); },
      [](AccountSession& s) { Player_get_game_assistant_info(s); },
      [](AccountSession& s) {
        Role_get_role_list(s);
        SortPartnersByLevel(s.roles, 1);
      },
      [](AccountSession& s) { Item_get_player_pack_item_list(s); },
      [](AccountSession& s) { Quest_list_player_quest(s); },
      [](AccountSession& s) { Farm_get_farmlandinfo_list(s); },
      [](AccountSession& s) { Research_research_list(s); },
      [](AccountSession& s) { Town_enter_town(s, TownIdByKey(s.player.town_key)); },
      [](AccountSession& s) { TravelEvent_get_activity_info(s); },
      [](AccountSession& s) { WorldBoss_get_world_boss_list(s); },
      [](AccountSession& s) { MultipleMission_get_multiple_mission_status(s); },
      [](AccountSession& s) { HeroesWar_get_heroes_open_time(s); },
      [](AccountSession& s) { TakeBible_open_take_bible(s); },
      [](AccountSession& s) {
        // Skipped when intercepts_left is 0 or below.
        if (s.counters.intercepts_left > 0) TakeBible_get_rob_take_bible_cd_time(s);
      },
      [](AccountSession& s) { TakeBible_close_take_bible(s); },
      // The panels draw from the lists just loaded; none of them waits.
      [](AccountSession& s) {
        ShowAccountInfo(s);
        ShowPartnerList(s);
        ShowBackpack(s);
        ShowEquipmentList(s);
        FillAcceptedQuestList(s);
        ShowHerbGarden(s);
        ShowResearchList(s);
      },
      // Last: until now every setting is 0, so no automation touches the half-loaded account.
      [](AccountSession& s) { LoadAccountSettings(s); },
  };
  // ref is checked before each step, so a removal during one step's wait skips every later step,
  // the settings load included, and the result is still 1.
  for (Step step : kSteps) {
    if (ref.Gone()) break;
    step(session);
  }
  return 1;
}
