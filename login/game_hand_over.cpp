#include "login/game_hand_over.h"

#include "core/account_list.h"
#include "core/account_session.h"
#include "core/session_ref.h"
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

std::shared_ptr<AccountSession> ListAndEnterGame(
    AccountSession& session, const std::function<void(std::string_view)>& line) {
  const bool listed_before = FindSessionByName(session.connection.account_key) != 0;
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
  const int32_t logged_in = link.login_game ? link.login_game(*listed) : 0;
  if (ref.Gone()) return nullptr;
  // A listed account keeps its earlier nickname, so only the login's own result tells.
  if (listed->player.nickname.empty() || (listed_before && !logged_in)) {
    line("->登录游戏失败！");
    if (!listed_before) RemoveAccount(IndexOfSession(listed));
    return nullptr;
  }
  line("->登录游戏成功！");
  if (auto told = g_on_account_in_game) told();
  return listed;
}
