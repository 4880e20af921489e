#pragma once
// The record of one logged-in game account: its link, character, lists, daily counters,
// countdowns, settings and activity state. Request routines, reply handlers, automation and the
// panels all work on a session; g_sessions (core/account_list.h) holds the listed ones.
//
// Lists are std::vector; the game's positions are 1-based, so entry n is at [n - 1] and a reader
// checks n against size() first. Numbers are 32-bit unless noted. JSON values are replaced
// whole, never changed in place, so a copied session may share them safely.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/account_record.h"
#include "core/account_settings.h"
#include "platform/json.h"

class GameSocket;

// One routine's wait for the reply to its own request (core/request_routine.h): the routine
// owns it and the session lists it while the request is outstanding, so two routines of one
// account that wait for different replies each get theirs.
struct ReplyWait {
  std::string module;  // "" takes the action of any module
  std::string action;
  int32_t countdown = 0;  // seconds left; the second timer counts it down, its reply clears it
  bool answered = false;
  // The session's wait_countdown stands for this wait: it was the latest request's.
  bool holds_countdown = false;
  // Its reply's handler still runs (it may send and wait): the routine goes on after it.
  bool reply_in_handler = false;
};

struct GameConnection {
  // The session's own game socket ("socket copy"); its tag is account_key.
  std::shared_ptr<GameSocket> socket;
  // The game server's clock, Unix seconds; none until the server told it (a server_time reply or
  // a portal login's time). Read it through core/game_clock.h, which says what stands in for it.
  std::optional<int64_t> server_time;
  std::string base_url;     // "http://" + host of the game page + "/"
  std::string host;         // game server; no request is sent while it is empty
  int32_t port = 0;
  std::array<std::string, 20> login_params;  // from the game page
  // Seconds left of the handshake answer's wait, and of the latest request's reply wait (that
  // request's routine waits on its own ReplyWait).
  int32_t wait_countdown = 0;
  std::string account_key;  // account name or QQ number: list column, log prefix, socket tag
  std::string player_id;    // from the login reply
  std::string cookies;      // cookies of the game site
  std::string game_url;     // the game page, fetched again on reconnect
  std::string link_state;   // "step1", "step2", "step3", "online", "on", "off", "offline"
  // The latest request's awaited action and module ("" for none). A reply ends a wait only
  // when both match, since several modules push actions of the same name ("notify",
  // "challenge").
  std::string awaited_action;
  std::string awaited_module;
  // The requests whose routines wait for their reply, oldest first; a reply ends the oldest
  // wait that it answers.
  std::vector<std::shared_ptr<ReplyWait>> reply_waits;
  // Bytes received and not yet cut into reply frames; emptied whenever the link connects.
  std::string receive_buffer;
  // The bytes of receive_buffer before this offset are cut already.
  size_t receive_offset = 0;
  // A cut of receive_buffer is posted and has not started yet (arrivals coalesce into it).
  bool cut_posted = false;
  // ReconnectAccount runs for this session: no second reconnect starts inside its waits, and
  // the keep-alive leaves the session alone until it has ended.
  bool reconnecting = false;
  // The link is being opened right now (its handshake or its game login runs): the only other
  // time the keep-alive leaves the session alone.
  bool opening = false;
};

struct PlayerInfo {
  std::string nickname;  // empty until the login replies arrive; part of the log-file name
  int32_t level = 0;
  int32_t health = 0;
  int32_t max_health = 0;
  int32_t power = 0;
  int32_t max_power = 0;
  int32_t ingot = 0;
  int64_t coins = 0;       // the reply carries 64 bits
  int64_t experience = 0;  // the reply carries 64 bits
  int32_t max_experience = 0;
  int32_t rank = 0;
  int32_t combat_power = 0;
  int32_t fame = 0;
  int32_t skill_points = 0;
  int32_t partner_count = 0;
  int32_t partner_max = 0;
  int32_t achievement = 0;
  int32_t pack_size = 0;
  int32_t main_role_id = 0;
  int32_t vip_level = 0;
  int32_t transport = 0;
  int32_t avatar = 0;
  int32_t current_town = 0;
  int32_t town_key = 0;
  int32_t role_code = 0;
  int32_t extra_power = 0;
  int32_t max_extra_power = 0;
  int32_t max_mission_lock = 0;
};

struct SessionFlags {
  int32_t zone_gift_available = 0;
  int32_t yellow_gift_available = 0;
  int32_t zone_gift_level = 0;
  int32_t practising = 0;
  int32_t salary_available = 0;
  int32_t arena_reward_available = 0;
  int32_t hero_missions_done = 0;
};

// Unnamed reply values keep the number of the reply field they come from (field_6 = field 6).
struct RoleEntry {
  int32_t role_id = 0;
  int32_t field_1 = 0;
  std::string name;
  int32_t level = 0;
  int32_t field_6 = 0;
  std::string job_name;
  int32_t experience = 0;
  int32_t max_experience = 0;
  int32_t field_10 = 0;
  int32_t field_11 = 0;
  int32_t field_12 = 0;
  int32_t field_13 = 0;
  int32_t field_14 = 0;
  std::string field_8;
  int32_t simple_field_9 = 0;  // from the role-update notice only; a full list resets it
};

struct ItemEntry {
  int32_t entry_id = 0;
  int32_t item_id = 0;
  std::string name;
  int32_t pack_position = 0;
  int32_t upgrade_id = 0;
  int32_t field_4 = 0;
  int32_t count = 0;
  int32_t field_6 = 0;
  int32_t field_7 = 0;
  int32_t field_8 = 0;
  std::array<int32_t, 4> extra_values{};  // fields 9 to 12
  int32_t item_type = 0;
  int32_t quality = 0;
};

struct ResearchEntry {
  int32_t research_id = 0;
  int32_t field_0 = 0;
  std::string name;
  int32_t level = 0;
  int32_t field_3 = 0;
  int32_t required_level = 0;
  int32_t kind = 0;  // 1 攻法, 2 阵法
  int32_t skill_cost = 0;
  int32_t field_7 = 0;
};

struct ArenaOpponent {
  int32_t opponent_id = 0;
  int32_t rank = 0;
  std::string name;
  int32_t level = 0;
  int32_t reports = 0;
};

struct FarmlandEntry {
  int32_t land_id = 0;
  // The name a plant reply gave the land; harvest replies find their land by it. Empty after
  // every land-list reply.
  std::string planted_name;
  int32_t field_1 = 0;
  int32_t field_2 = 0;
  int32_t field_8 = 0;
  int32_t seconds_left = 0;  // 0: the land is free
  int32_t field_9 = 0;
  int32_t field_10 = 0;
  int32_t field_11 = 0;
  int32_t field_12 = 0;
};

struct FriendEntry {
  int32_t player_id = 0;
  std::string name;
};

struct QuestEntry {
  int32_t quest_id = 0;
  int32_t state = 0;
  int32_t quest_type = 0;
  int32_t condition_kind = 0;
  Json conditions;
  std::string name;
  int32_t required_level = 0;
  int32_t quests_row_7 = 0;  // elements 7 and 8 of the quest's "Quests" row
  int32_t quests_row_8 = 0;
  int32_t is_dialogue = 0;
  int32_t mission_id = 0;
};

struct PartnerEntry {
  int32_t partner_id = 0;
  std::array<int32_t, 3> fields_1_3{};
  std::string field_4;
  std::string field_5;
  std::array<int32_t, 9> fields_6_14{};
};

struct TowerState {
  int32_t value_1 = 0;
  int32_t challenges_left = 0;
  int32_t layer = 0;
  int32_t value_4 = 0;
  int32_t resets_left = 0;
  int32_t reset_cost = 0;
  int32_t value_7 = 0;
  int32_t defeats = 0;  // consecutive defeats
};

struct DailyCounters {
  int32_t flowers_left = 0;
  int32_t fate_hunts_left = 0;
  int32_t arena_challenges_left = 0;
  int32_t faction_incense_left = 0;
  int32_t escorts_left = 0;
  int32_t intercepts_left = 0;
  int32_t escort_panel_count = 0;  // as the escort panel last said; nothing reads it
  int32_t worship_incense_left = 0;
  int32_t herb_dew = 0;
  int32_t pet_feeds_left = 0;
  int32_t peaches_left = 0;
  int32_t roll_cake_rolls_left = 0;
  int32_t roll_cake_rerolls_left = 0;
  int32_t activity_points = 0;
  int32_t mission_box_awards = 0;
  int32_t travel_events_left = 0;
  int32_t zodiac_defeats = 0;
  int32_t peach_defeats = 0;
};

// The slots of Countdowns. The 1-second timer counts watchdog up while it is above 0, leaves
// mission_war alone and counts every other slot down to 0.
enum class CountdownSlot : int {
  watchdog = 0,
  online_gift,
  practice,
  escort_arrival,
  rob_cooldown,
  avatar_cooldown,
  arena,
  mystery_merchant,
  slot_8,
  battle,
  travel_event,
  mission_war,
  peach_war,
  tower_war,
  zodiac_war,
  heroes_war,
  team_dungeon,
  world_boss,
};

struct Countdowns {
  static constexpr size_t kCount = 18;
  std::array<int32_t, kCount> values{};
  int32_t& operator[](CountdownSlot s) { return values[static_cast<size_t>(s)]; }
  int32_t operator[](CountdownSlot s) const { return values[static_cast<size_t>(s)]; }
};

struct SectionEntry {
  int32_t mission_id = 0;
  int32_t status = 0;  // 1 = open
  int32_t value_3 = 0;
  int32_t value_4 = 0;
};

struct HeroMissionEntry {
  int32_t mission_id = 0;
  int32_t first_flag = 0;   // 1: the mission can be fought now
  int32_t second_flag = 0;
  int32_t third_flag = 0;   // 1: the mission is open
};

// One good of the mysterious merchant; name, type and price come from the game table "Items".
struct LuckyShopGood {
  int32_t item_id = 0;
  std::string name;
  int32_t available = 0;  // 1: can be bought
  int32_t item_type = 0;
  int32_t price = 0;
};

struct FlowerRankEntry {
  int32_t player_id = 0;
  std::string name;
};

struct TempFate {
  int32_t value = 0;
  int32_t value_16 = 0;  // a 16-bit reply value
};

// An element of both team-dungeon lists. A team uses every field; a dungeon entry only key (the
// dungeon id) and count (how many more times the id was listed), its id is always 0.
struct TeamDungeonEntry {
  int32_t id = 0;
  int32_t state = 0;  // 1 = open to join
  int32_t key = 0;    // the teams' sort key
  int32_t count = 0;  // a team's member count
  std::string name;
};

struct TeamDungeonState {
  int32_t can_challenge = 0;
  int32_t opened = 0;
  int32_t in_team = 0;
  // The team the player is in, as the drop and member-count notices and the leave name it;
  // 0 when unknown (a team the player created) or when the player is in none.
  int32_t team_id = 0;
  // The team of the join request last sent; its successful reply makes it team_id.
  int32_t joining_team_id = 0;
  int64_t window_start = 0;  // Unix seconds
  int64_t window_end = 0;
  std::vector<TeamDungeonEntry> teams;     // by key, highest first
  std::vector<TeamDungeonEntry> missions;
};

struct WorldBossState {
  int32_t boss_id = 0;  // 1-3
  int32_t state = 0;
  std::array<int32_t, 3> values{};  // further values of the boss data reply
  int32_t hp = 0;
  int32_t hp_max = 0;
  int32_t inspire_level = 0;
  int32_t revives_used = 0;
  int32_t reborns_left = 0;
  int64_t next_start = 0;  // Unix seconds
  int64_t next_end = 0;
  // The start of the boss whose paid revives revives_used counts: the count restarts only when
  // the list chooses a boss with another start (or a boss opens).
  int64_t revives_start = 0;
  // The result code of the last inspire reply; the pass sets kNoInspireReply before it asks.
  int32_t inspire_result = 0;
};
inline constexpr int32_t kNoInspireReply = -1;

struct HeroesWarState {
  int32_t buff_level = 0;
  int32_t opened = 0;
  int32_t joined = 0;
  int64_t window_start = 0;  // Unix seconds
  int64_t window_end = 0;
  int32_t status = 0;
  // Result code of the last buy_buff reply; the morale purchases set it to -1 before each send.
  int32_t last_buy_code = 0;
};

struct EscortEntry {
  int32_t player_id = 0;
  int32_t envoy = 0;  // 0 to 3
  std::array<int32_t, 4> values{};
  std::string player_name;
  int32_t level = 0;  // 0 until the details arrive, -1 after the arrival notice
  int32_t times_robbed = 0;
  int32_t rob_limit = 0;
  std::string text_1;
  int32_t value_2 = 0;
  std::string text_2;
};

struct ReelMaterial {
  int32_t item_id = 0;
  int32_t per_craft = 0;   // how many one reel needs
  int32_t mission_id = 0;  // the mission that drops it
  int32_t held = 0;
};

struct FactureReelInfo {
  int32_t value_1 = 0;  // reply elements 0 and 1
  int32_t value_2 = 0;
  std::vector<ReelMaterial> materials;
};

struct TreasureHuntState {
  int32_t level_id = 0;
  int32_t panel_value = 0;
  int32_t level_open = 0;
  int32_t challenge_mode = 0;  // 5 single, 6 batch
  int32_t tries_left = 0;
  int32_t gesture = 0;
};

struct ActivityState {
  int32_t mission_fight_mode = 0;
  std::vector<SectionEntry> sections;
  std::vector<HeroMissionEntry> hero_missions;
  std::vector<LuckyShopGood> lucky_shop_goods;
  std::vector<FlowerRankEntry> flower_ranking;
  int32_t in_mission = 0;
  int32_t war_activity = 0;  // the activity of the latest war cool-down query
  // The war cool-down queries that wait for their reply, oldest first: each reply answers the
  // oldest, and a query whose wait ended without one takes its entry away.
  struct WarCdQuery {
    uint64_t id = 0;
    int32_t activity = 0;
  };
  std::deque<WarCdQuery> war_cd_queries;
  Json mission_template;
  int32_t fate_npc_flag = 0;
  std::vector<TempFate> temp_fates;
  TeamDungeonState team;
  WorldBossState world_boss;
  HeroesWarState heroes_war;
  int32_t envoy_level = 0;
  int32_t envoy_refresh_cost = 0;
  std::vector<EscortEntry> escorts;
  std::array<int32_t, 3> herb_seed{};
  FactureReelInfo facture_reel;
  int32_t zodiac_level = 0;
  int32_t roll_cake_result = 0;
  TreasureHuntState treasure_hunt;
  // A box threshold was reached while a daily-box pass ran; that pass asks for the boxes again.
  bool daily_box_pass_wanted = false;
};

// A new session is all zero: texts empty, numbers 0, every list empty, settings all 0.
// A copy duplicates every member (the JSON values excepted, see above); the listed session is
// a copy of the one the login path built.
struct AccountSession : std::enable_shared_from_this<AccountSession> {
  AccountRecord account;
  GameConnection connection;
  PlayerInfo player;
  SessionFlags flags;
  std::vector<RoleEntry> roles;
  std::vector<ItemEntry> pack_items;
  std::vector<ItemEntry> equipment;
  std::vector<ResearchEntry> research;
  std::vector<ArenaOpponent> arena_opponents;
  std::vector<FarmlandEntry> farmlands;
  std::vector<FriendEntry> friends;
  std::vector<QuestEntry> quests;
  std::vector<QuestEntry> available_quests;
  std::vector<PartnerEntry> partners;
  TowerState tower;
  DailyCounters counters;
  Countdowns countdowns;
  AccountSettings settings;
  ActivityState activity;

  // Set by RemoveAccount before anything waits; every SessionRef wait on this session then
  // reports it gone. The session's memory lives on while a routine still holds it.
  bool removed = false;
  // The game days whose daily reset (from 01:00) and noon refresh (from 12:00) this session has
  // had (core/game_clock.h ResetDayAt, NoonDayAt).
  int64_t last_reset_day = 0;
  int64_t last_noon_day = 0;
  // The run state the row had when the link closed, given back once a reconnect succeeds; empty
  // when it is not known.
  std::string state_before_close;
  // The features a pass runs for right now (core/feature_guard.h).
  std::set<std::string, std::less<>> running_features;
  // LoadAccountSettings has read the settings file into `settings`; until then they are all 0.
  bool settings_loaded = false;
};

// Whether a player id of a reply is the session's own. An own id not known yet (empty) matches
// nothing, so a reply's 0 is never taken for the account.
bool IsOwnPlayerId(const AccountSession& session, int64_t player_id);

// Empties the lists of the session and of its activity (not the reel materials) and sets the
// starting values: 15 arena challenges, 4 intercepts, both gifts available, 10 treasure tries.
void ResetSessionLists(AccountSession& session);
