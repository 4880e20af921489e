#include "automation/heroes_war.h"

#include <functional>
#include <string_view>

#include "core/account_session.h"
#include "core/feature_guard.h"
#include "core/game_clock.h"
#include "core/protocol.h"
#include "core/session_ref.h"
#include "platform/json.h"
#include "requests/heroes_war_requests.h"
#include "requests/player_requests.h"

namespace {

constexpr int32_t kHeroesWarActivity = 23;
constexpr int32_t kPayWithExperience = 17;
constexpr int32_t kPayWithIngots = 16;
constexpr int32_t kMaxPurchaseTries = 20;
constexpr int32_t kNoBuyReply = -1;
// After a join the account sits out the round it joined.
constexpr int32_t kJoinedHoldSeconds = 26;
// Without a running window and no time to wait for, ask again later instead of every tick.
constexpr int32_t kWindowRetrySeconds = 600;

bool IsCode(int32_t value, std::string_view name) {
  const ResultCode code = LookupResultCode(name);
  return code.found && JsonNumbersEqual(code.value, value);
}

// A purchase that can never succeed in this pass: the currency ran out or morale is full.
bool EndsPurchases(int32_t code) {
  return IsCode(code, "HeroesWar.NOT_ENOUGH_SKILL") || IsCode(code, "HeroesWar.NOT_ENOUGH_INGOT") ||
         IsCode(code, "HeroesWar.MAX_BUFF");
}

// One morale loop: buys with the currency while it lasts and morale is below the target.
// false when the session is gone.
bool BuyMorale(const SessionRef& ref, int32_t currency,
               const std::function<bool(const AccountSession&)>& can_pay) {
  AccountSession& session = *ref;
  HeroesWarState& war = session.activity.heroes_war;
  for (int32_t tries = 0; tries < kMaxPurchaseTries; ++tries) {
    if (!can_pay(session) || war.buff_level >= session.settings.heroes_war_buff_level) break;
    war.last_buy_code = kNoBuyReply;
    const int32_t sent = HeroesWar_buy_buff(session, currency);
    if (ref.Gone()) return false;
    if (!sent) break;
    if (war.last_buy_code != kNoBuyReply && EndsPurchases(war.last_buy_code)) break;
  }
  return true;
}

bool WindowRunning(const AccountSession& session) {
  const HeroesWarState& war = session.activity.heroes_war;
  const int64_t now = SessionNowSeconds(session);
  return war.window_start != 0 && war.window_start <= now && now < war.window_end;
}

}  // namespace

void RunHeroesWar(AccountSession& session) {
  FeatureGuard guard(session, "heroes_war");
  if (!guard) return;
  SessionRef ref(session);
  if (ref.Gone()) return;
  HeroesWarState& war = session.activity.heroes_war;
  int32_t& countdown = session.countdowns[CountdownSlot::heroes_war];
  if (!session.settings.auto_heroes_war || countdown != 0) return;

  if (war.opened == 0) {
    HeroesWar_open_heroes_war(session);
    if (ref.Gone()) return;
  }

  const AccountSettings& settings = session.settings;
  if ((settings.heroes_war_buff_experience || settings.heroes_war_buff_ingots) &&
      war.buff_level < settings.heroes_war_buff_level) {
    HeroesWar_get_buff(session);
    if (ref.Gone()) return;
    if (settings.heroes_war_buff_experience &&
        !BuyMorale(ref, kPayWithExperience,
                   [](const AccountSession& s) { return s.player.skill_points > 50; }))
      return;
    if (settings.heroes_war_buff_ingots &&
        !BuyMorale(ref, kPayWithIngots, [](const AccountSession& s) { return s.player.ingot > 10; }))
      return;
  }

  if (war.joined) {
    countdown = kJoinedHoldSeconds;
    war.joined = 0;
    return;
  }

  // A closed window leaves the cool-down at 0; joining then would be refused on every tick.
  if (war.window_end == 0 || war.window_end <= SessionNowSeconds(session)) {
    HeroesWar_get_heroes_open_time(session);
    if (ref.Gone()) return;
    if (!WindowRunning(session) && countdown == 0) countdown = kWindowRetrySeconds;
    return;
  }

  Player_get_player_war_cd_time(session, kHeroesWarActivity);
  if (ref.Gone()) return;
  if (countdown == 0) HeroesWar_join_heroes_war(session);
}
