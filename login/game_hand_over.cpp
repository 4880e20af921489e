#include "login/game_hand_over.h"

#include "core/account_list.h"
#include "core/account_session.h"
#include "core/session_ref.h"
#include "core/session_socket.h"
#include "link/game_link.h"
#include "link/game_login.h"
#include "link/game_page.h"
#include "login/yaowan_login.h"

namespace {

GameLinkRoutines& Routines() {
  static GameLinkRoutines routines;
  return routines;
}

}  // namespace

void SetGameLinkRoutines(GameLinkRoutines routines) { Routines() = std::move(routines); }

const GameLinkRoutines& CurrentGameLinkRoutines() { return Routines(); }

void InstallGameLinkRoutines() {
  SetGameLinkRoutines({ParseGamePage, ConnectGame, LoginGame, LoadAccountData});
  SetGamePageParser(kShortLoginPlatform, ParseYaowanGamePage);
}

void ParseQqGamePage(AccountSession& session, std::string_view page) {
  if (Routines().parse_game_page) Routines().parse_game_page(session, page);
}

bool HasGameServerAddress(const AccountSession& session) {
  return !session.connection.host.empty() && session.connection.port >= 1 &&
         session.connection.port <= 65535;
}

std::function<void()> g_on_account_in_game;

namespace {

// The fresh link is in the game: the listed session goes on with it and lets its old one go.
void TakeOverGameLink(AccountSession& listed, AccountSession& fresh) {
  AddSession(fresh);  // host, port, login parameters, cookies and addresses of this login
  GameConnection& c = listed.connection;
  c.player_id = fresh.connection.player_id;
  c.link_state = fresh.connection.link_state;
  // The new login's clock when it told one; otherwise the account's clock runs on until the
  // load's server_time reply sets it.
  if (fresh.connection.server_time) c.server_time = fresh.connection.server_time;
  listed.player = fresh.player;
  MoveGameSocket(listed, fresh);
}

// An account that is online already keeps working on its link while the new one is opened and
// logged in on a record of its own; only a link that got into the game replaces the old one, so
// a re-login that fails leaves the account as it was.
std::shared_ptr<AccountSession> EnterGameAgain(
    int32_t index, const AccountSession& session,
    const std::function<void(std::string_view)>& line) {
  g_selected_account = index;
  std::shared_ptr<AccountSession> listed = g_sessions[static_cast<size_t>(index - 1)];
  const SessionRef ref(listed);
  auto fresh = std::make_shared<AccountSession>(session);
  fresh->player = listed->player;
  const GameLinkRoutines& link = CurrentGameLinkRoutines();
  auto give_up = [&](const char* why) -> std::shared_ptr<AccountSession> {
    DetachGameSocket(*fresh);
    if (why && !ref.Gone()) line(why);
    return nullptr;
  };

  const int32_t connected = link.connect_game ? link.connect_game(*fresh) : 0;
  if (ref.Gone()) return give_up(nullptr);
  if (!connected) return give_up("->连接游戏失败！");
  line("->连接游戏成功！");
  const int32_t logged_in = link.login_game ? link.login_game(*fresh) : 0;
  if (ref.Gone()) return give_up(nullptr);
  if (!logged_in) return give_up("->登录游戏失败！");
  TakeOverGameLink(*listed, *fresh);
  line("->登录游戏成功！");
  if (auto told = g_on_account_in_game) told();
  return listed;
}

}  // namespace

std::shared_ptr<AccountSession> ListAndEnterGame(
    AccountSession& session, const std::function<void(std::string_view)>& line) {
  if (const int32_t listed_at = FindSessionByName(session.connection.account_key))
    return EnterGameAgain(listed_at, session, line);
  const int32_t index = AddSession(session);
  g_selected_account = index;
  std::shared_ptr<AccountSession> listed = g_sessions[static_cast<size_t>(index - 1)];
  const SessionRef ref(listed);
  const GameLinkRoutines& link = CurrentGameLinkRoutines();

  const int32_t connected = link.connect_game ? link.connect_game(*listed) : 0;
  if (ref.Gone()) return nullptr;
  if (!connected) {
    line("->连接游戏失败！");
    return nullptr;
  }
  line("->连接游戏成功！");
  if (link.login_game) link.login_game(*listed);
  if (ref.Gone()) return nullptr;
  // A new session's nickname tells, whatever the login said.
  if (listed->player.nickname.empty()) {
    line("->登录游戏失败！");
    RemoveAccount(IndexOfSession(listed));
    return nullptr;
  }
  line("->登录游戏成功！");
  if (auto told = g_on_account_in_game) told();
  return listed;
}
