#pragma once
// The game login on an opened link (core/game_link.h) and the load of a new account's data.
//
// The login values come from the game page's login parameters as typed values: texts stay
// texts, and a parameter the server reads as a number is read here as one (an empty or
// malformed parameter gives 0), so no page text is ever pasted into an argument list. The
// parameters are secrets of the account (the hash code above all) and never reach the log.
#include <cstdint>
#include <string_view>

#include "platform/json.h"

struct AccountSession;
struct GameConnection;

// The platform of the 要玩网 accounts, which log in with the short login.
inline constexpr char kShortLoginPlatform[] = "vaz";

// A numeric login parameter: the number the text is, toward zero (a JSON number, as the
// server's own page writes it); 0 for an empty text or anything that is not one number.
int64_t LoginNumber(std::string_view text);

// The 19 values of "login": player_name, hash_code, time and source as texts, regdate, the
// platform and the VIP and level parameters (6 to 17) as numbers, parameter 18 as text and
// regplatform (19) as a number.
Json LoginValues(const GameConnection& connection);
// The six values of the short login ("login_short"): parameters 0 to 3 as texts, regdate as a
// number and parameter 5 (the 要玩网 id card) as a text.
Json ShortLoginValues(const GameConnection& connection);

// Empty the player id, send the login and wait up to 30 s for its reply. 1 only when the reply
// gave a player id; 0 when the send failed, no reply came or the server refused (its reply
// handler logs why).
int32_t Player_login(AccountSession& session);
int32_t Player_login_short(AccountSession& session);

// Link state "step3", the login fitting the account's platform, then the player information;
// link state "online" and 1 when the login got a player id and the information request went
// out. 0 otherwise (the link state stays "step3", or whatever a close made it meanwhile).
int32_t LoginGame(AccountSession& session);

// The player and assistant information, then the information panel. Always 1.
int32_t RefreshPlayer(AccountSession& session);

// A new login's data, in a fixed order: server time, assistant information, roles (sorted by
// level, highest first), backpack, quests, herb garden, research, the player's town, travel
// events, world boss, team dungeon, heroes war, escort (with the interception cool-down while
// interceptions are left), then the window's panels, and the settings file last. A request that
// cannot be sent skips only its own wait. Stops when the session is removed. Always 1.
int32_t LoadAccountData(AccountSession& session);
