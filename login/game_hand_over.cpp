#include "login/game_hand_over.h"

#include "core/account_session.h"
#include "core/game_link.h"
#include "core/game_login.h"
#include "core/game_page.h"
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
