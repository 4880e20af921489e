#include "replies/character/town_replies.h"

#include <string>

#include "core/account_session.h"
#include "replies/reply_reader.h"

namespace {

// The player state of a town entry that means "not practising".
constexpr int32_t kNotPractising = 5;

}  // namespace

void DispatchTownReply(AccountSession& session, std::string_view action, const Json& reply) {
  if (action == "enter_town") return OnTown_enter_town(session, reply);
  if (action == "player_count") return;
}

void OnTown_enter_town(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 30) return;
  std::optional<std::string> nickname = r.Text(7);
  if (!nickname) return;
  // Before the player information has arrived the own nickname is empty; an entry with an empty
  // name is then nobody's, not ours.
  if (session.player.nickname.empty() || *nickname != session.player.nickname) return;
  std::optional<int32_t> state = r.Int(15);
  if (!state) return;
  session.flags.practising = *state == kNotPractising ? 0 : 1;
}
