#pragma once
// Where a portal login meets the game link. The game link's routines (reading the QQ game page,
// connecting, the game login, loading the account's data) are reached through this table, which
// the game link fills at start-up; until it does, a QQ page yields no server address and no
// connection is made, and the login reports that as a failure.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

struct AccountSession;

struct GameLinkRoutines {
  // ParseGamePage: host, port, login parameters, game server id and platform from a QQ page.
  std::function<void(AccountSession&, std::string_view page)> parse_game_page;
  std::function<int32_t(AccountSession&)> connect_game;       // ConnectGame
  std::function<int32_t(AccountSession&)> login_game;         // LoginGame
  std::function<int32_t(AccountSession&)> load_account_data;  // LoadAccountData
};

void SetGameLinkRoutines(GameLinkRoutines routines);
// Fills the table with the game link's own routines, and gives the reconnect the 要玩网 page
// reader for the accounts of that portal. The program does this once at start-up.
void InstallGameLinkRoutines();
const GameLinkRoutines& CurrentGameLinkRoutines();

// The QQ game page through parse_game_page; nothing when it is not set.
void ParseQqGamePage(AccountSession& session, std::string_view page);

// A page that named no game server (no host, or a port outside 1..65535) cannot be connected
// to; the portal logins fail with this reason instead of reporting success.
bool HasGameServerAddress(const AccountSession& session);
inline constexpr char kNoGameServerReason[] = "游戏页面没有服务器地址";

// The game steps both login paths share: lists the session a login built (g_selected_account
// names it), connects and logs it in, saying each step through `line`. Returns the listed
// session once it is in the game; nullptr when a step failed or the session went away. A session
// that this login listed and that did not get into the game is dropped again. An account that was
// listed before stays, and keeps its link until the new one is logged in: the new link is opened
// and logged in on a record of its own and replaces the old one only then, so a failed re-login
// leaves the account working on its old link, untouched.
std::shared_ptr<AccountSession> ListAndEnterGame(
    AccountSession& session, const std::function<void(std::string_view)>& line);

// Told after every login that got its account into the game (the main window enables the
// hosting commands then); nothing when not set.
extern std::function<void()> g_on_account_in_game;
