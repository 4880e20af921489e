/*
 * Sends the day's flowers, reading the count and target once at the start. With no target named,
 * they go to the first player of the flower ranking. With a target, they go to the first friend of
 * exactly that name, adding the target as a friend and reloading the friend list if the name is
 * missing.
 */
#include "automation/send_flower.h"

#include <cstddef>
#include <optional>
#include <string>

#include "core/account_session.h"
#include "core/feature_guard.h"
#include "core/session_ref.h"
#include "requests/friend_requests.h"
#include "requests/send_flower_requests.h"

namespace {

constexpr int32_t kFriendListKind = 12;

// The player id of the first friend named exactly `name`, read afresh from the list.
std::optional<int32_t> FriendNamed(const AccountSession& session, const std::string& name) {
  for (size_t i = 0; i < session.friends.size(); ++i)
    if (session.friends[i].name == name) return session.friends[i].player_id;
  return std::nullopt;
}

}  // namespace

void RunSendFlower(AccountSession& session) {
  FeatureGuard guard(session, "send_flower");
  if (!guard) return;
  if (!session.settings.auto_send_flowers || session.counters.flowers_left <= 0) return;
  SessionRef ref(session);
  // The settings window may save new values while a request waits; the pass keeps its own.
  const int32_t flowers = session.settings.flower_count;
  const std::string target = session.settings.flower_target_player;

  if (target.empty()) {
    SendFlower_send_flower_ranking(session);
    // An empty ranking reply sends nothing.
    if (ref.Gone() || session.activity.flower_ranking.empty()) return;
    SendFlower_send_player_flower(session, session.activity.flower_ranking[0].player_id, flowers);
    return;
  }

  Friend_get_friend_list(session, kFriendListKind);
  if (ref.Gone()) return;
  std::optional<int32_t> player_id = FriendNamed(session, target);
  if (!player_id) {
    // The add is followed by a fresh list. If the name is still absent, as when the add was not
    // accepted yet, the pass ends with no flowers sent.
    Friend_add_friend(session, target);
    if (ref.Gone()) return;
    Friend_get_friend_list(session, kFriendListKind);
    if (ref.Gone()) return;
    player_id = FriendNamed(session, target);
    if (!player_id) return;
  }
  SendFlower_send_player_flower(session, *player_id, flowers);
}
