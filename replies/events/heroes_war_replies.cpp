/*
 * Follows the heroes war through its replies and pushed notices, keeping HeroesWarState and the
 * heroes_war countdown up to date. Notices find the account's own entries by player id or nickname
 * through Identity. The requests they trigger run in fibers of their own via RunInOwnFiber, so
 * later replies keep being handled while those wait. A START_WAR notice asks for the result, whose
 * reply logs it, finishes the war and asks for the war cool-down. A report naming the account
 * starts RunHeroesWar again when the account plays by itself.
 */
#include "replies/events/heroes_war_replies.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "automation/heroes_war.h"
#include "core/account_list.h"
#include "core/account_log.h"
#include "core/account_session.h"
#include "core/format_seconds.h"
#include "core/game_clock.h"
#include "core/protocol.h"
#include "core/session_ref.h"
#include "platform/fiber.h"
#include "platform/gbk_text.h"
#include "replies/open_windows.h"
#include "replies/reply_reader.h"
#include "requests/heroes_war_requests.h"
#include "requests/player_requests.h"

namespace {

// The activity number passed with the war cool-down request after a fight.
constexpr int32_t kHeroesWarActivity = 23;
// A refused join is tried again after this many seconds, with the battlefield entered anew.
constexpr int32_t kJoinRetrySeconds = 5;
// Entries of a notice's player group; the one-number groups after it share its array.
constexpr size_t kPlayerEntrySize = 6;

// Who the account is in a notice or a report: its player id (0 while unknown) and nickname.
struct Identity {
  int32_t id = 0;
  std::string nickname;
  // An id of 0 means unknown and never matches, not even a player id of 0 in a notice.
  bool Is(int32_t player_id) const { return id != 0 && player_id == id; }
  // An empty nickname means unknown and matches no name, not even an empty one.
  bool Is(const std::string& name) const { return !nickname.empty() && name == nickname; }
};

Identity IdentityOf(const AccountSession& session) {
  // The connection keeps the player id as text; TextToInt32 turns it into the number the notices
  // carry.
  return {TextToInt32(session.connection.player_id), session.player.nickname};
}

// Whether the account plays the heroes war by itself now: its row runs and the setting is on.
// A stopped, paused or hosted account only follows the notices.
bool PlaysHeroesWar(AccountSession& session) {
  // removed is checked first, so a session taken off the list is never looked up by index.
  if (!session.settings.auto_heroes_war || session.removed) return false;
  return IsAccountRunning(IndexOfSession(session)) != 0;
}

// Requests of a notice wait for their replies, and so must not hold up the handling of the
// account's later replies.
void RunInOwnFiber(AccountSession& session, std::function<void(AccountSession&)> routine) {
  // The fiber holds a shared_ptr to the session while it waits to run.
  std::shared_ptr<AccountSession> keep = session.weak_from_this().lock();
  AccountSession* target = &session;
  StartFiber([keep, target, routine = std::move(routine)] {
    // The check is made when the fiber runs, not when it is started, so a session gone in between
    // is skipped.
    if (!SessionRef(*target).Gone()) routine(*target);
  });
}

// Whether a player entry of a notice's first group is the account's. nullopt: an element of
// the wrong kind, which ends the handling.
std::optional<bool> NoticeNamesAccount(const ReplyReader& r, const Identity& me) {
  std::optional<ReplyReader> players = r.Group(1);
  if (!players) return std::nullopt;
  for (size_t k = 0; k < players->Size(); ++k) {
    std::optional<ReplyReader> entry = players->Group(k);
    if (!entry) return std::nullopt;
    // Entries of another length are the one-number groups that share the array; they are skipped,
    // not treated as errors.
    if (entry->Size() != kPlayerEntrySize) continue;
    std::optional<int32_t> id = entry->Int(0);
    std::optional<std::string> name = entry->Text(1);
    if (!id || !name) return std::nullopt;
    // Either the id or the nickname may match, so the account is recognised before its player id
    // is known.
    if (me.Is(*id) || me.Is(*name)) return true;
  }
  return false;
}

}  // namespace

void DispatchHeroesWarReply(AccountSession& session, std::string_view action, const Json& reply) {
  if (action == "buy_buff") return OnHeroesWar_buy_buff(session, reply);
  if (action == "exit_heroes_war") return OnHeroesWar_exit_heroes_war(session, reply);
  if (action == "finish_war") return OnHeroesWar_finish_war(session, reply);
  if (action == "get_buff") return OnHeroesWar_get_buff(session, reply);
  if (action == "get_heroes_open_time") return OnHeroesWar_get_heroes_open_time(session, reply);
  if (action == "get_heroes_player") return;
  if (action == "get_robot_status") return OnHeroesWar_get_robot_status(session, reply);
  if (action == "get_war_result") return OnHeroesWar_get_war_result(session, reply);
  if (action == "join_heroes_war") return OnHeroesWar_join_heroes_war(session, reply);
  if (action == "notify") return OnHeroesWar_notify(session, reply);
  if (action == "notify_heroes_result") return;
  if (action == "notify_report") return OnHeroesWar_notify_report(session, reply);
  if (action == "open_heroes_war") return OnHeroesWar_open_heroes_war(session, reply);
}

void OnHeroesWar_buy_buff(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 3) return;
  const json_object* code = r.Number(0);
  if (!code) return;
  HeroesWarState& war = session.activity.heroes_war;
  // The raw code is kept whatever it is, success or refusal, before the branches below.
  war.last_buy_code = JsonToInt32(code);
  if (ResultCodeEquals(code, "HeroesWar.SUCCESS")) {
    std::optional<int32_t> gained = r.Int(1);
    std::optional<int32_t> level = r.Int(2);
    if (!gained || !level) return;
    LogAccountLine(session, 1,
                   *gained > 0 ? "鼓舞战力+" + std::to_string(*gained) : std::string("鼓舞战力失败"));
    war.buff_level = *level;
  } else if (ResultCodeEquals(code, "HeroesWar.NOT_ENOUGH_SKILL")) {
    LogAccountLine(session, 1, "鼓舞战力失败,阅历不足");
  } else if (ResultCodeEquals(code, "HeroesWar.NOT_ENOUGH_INGOT")) {
    LogAccountLine(session, 1, "鼓舞战力失败,元宝不足");
  } else if (ResultCodeEquals(code, "HeroesWar.MAX_BUFF")) {
    LogAccountLine(session, 1, "鼓舞战力失败,战力已满");
    // MAX_BUFF sets the level to 100, so the buff counts as full without waiting for a get_buff
    // reply.
    war.buff_level = 100;
  } else {
    LogAccountLine(session, 1, "鼓舞战力失败,ERR:" + std::to_string(JsonToInt32(code)));
  }
}

void OnHeroesWar_exit_heroes_war(AccountSession& session, const Json&) {
  LogAccountLine(session, 1, "退出群英战");
}

void OnHeroesWar_finish_war(AccountSession& session, const Json&) {
  LogAccountLine(session, 1, "群英战战斗结束");
}

void OnHeroesWar_get_buff(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  r.Read(0, session.activity.heroes_war.buff_level);
}

void OnHeroesWar_get_heroes_open_time(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 2) return;
  std::optional<ReplyReader> windows = r.Group(1);
  if (!windows) return;
  HeroesWarState& war = session.activity.heroes_war;
  // Both ends are cleared first, so a reply with no window ahead leaves them 0 and the countdown
  // unchanged.
  war.window_start = 0;
  war.window_end = 0;
  // The game clock, not a server time that may not be known yet.
  const int64_t now = SessionNowSeconds(session);
  // FindEarliestOpenWindow writes the chosen start and end; the countdown is then set from that
  // start relative to now.
  if (!FindEarliestOpenWindow(*windows, now, war.window_start, war.window_end)) return;
  SetWindowCountdown(session.countdowns[CountdownSlot::heroes_war], war.window_start, now);
}

void OnHeroesWar_get_robot_status(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 2) return;
  const json_object* status = r.Number(0);
  if (!status) return;
  if (ResultCodeEquals(status, "HeroesWar.ON"))
    LogAccountLine(session, 1, "群英战开启");
  else if (ResultCodeEquals(status, "HeroesWar.OFF"))
    LogAccountLine(session, 1, "群英战未开启");
}

void OnHeroesWar_get_war_result(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 3) return;
  // joined is cleared before any check, so even a malformed result ends the joined state.
  session.activity.heroes_war.joined = 0;
  std::optional<int32_t> fame = r.Int(1);
  std::optional<int32_t> coins = r.Int(2);
  if (!fame || !coins) return;
  const std::string gains = std::to_string(*fame) + ",铜钱+" + std::to_string(*coins);
  // Fame decides the line: 1 is a defeat, more than 1 is a win, and 0 or less is logged as
  // unusual. E.g. fame 3 with 500 coins logs a win with 3 and 500.
  if (*fame == 1)
    LogAccountLine(session, 1, "群英战战败,声望+" + gains);
  else if (*fame > 1)
    LogAccountLine(session, 1, "群英战胜利,声望+" + gains);
  else
    LogAccountLine(session, 1, "群英战挑战结果异常");
  // Waited for here, in the reply's own fiber: the notice that asked for the result goes on only
  // after this chain, and later replies are handled meanwhile.
  SessionRef ref(session);
  HeroesWar_finish_war(session);
  // Stops when finish_war's wait ended with the session gone, so no further request goes to a
  // removed account.
  if (ref.Gone()) return;
  // The cool-down is asked only after finish_war has returned.
  Player_get_player_war_cd_time(session, kHeroesWarActivity);
}

void OnHeroesWar_join_heroes_war(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  const json_object* code = r.Number(0);
  if (!code) return;
  HeroesWarState& war = session.activity.heroes_war;
  if (ResultCodeEquals(code, "HeroesWar.SUCCESS")) {
    war.joined = 1;
    LogAccountLine(session, 1, "参加群英战战斗成功");
    return;
  }
  war.joined = 0;
  // The next pass enters the battlefield again (a new link needs it) and joins a little later,
  // not on every tick.
  war.opened = 0;
  // A refused join waits kJoinRetrySeconds, 5 seconds, on the countdown before the next pass
  // re-enters and joins.
  session.countdowns[CountdownSlot::heroes_war] = kJoinRetrySeconds;
  LogAccountLine(session, 1, "参加群英战战斗失败" + std::to_string(JsonToInt32(code)));
}

void OnHeroesWar_notify(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 2) return;
  const json_object* kind = r.Number(0);
  if (!kind) return;
  HeroesWarState& war = session.activity.heroes_war;
  if (ResultCodeEquals(kind, "HeroesWar.END_HEROES_WAR")) {
    LogAccountLine(session, 1, "群英战结束了");
  } else if (ResultCodeEquals(kind, "HeroesWar.PLAYER_JOIN_HEROES_WAR")) {
    // A notice about another account, or a malformed one, returns without touching joined.
    std::optional<bool> own = NoticeNamesAccount(r, IdentityOf(session));
    if (!own || !*own) return;
    LogAccountLine(session, 1, "成功加入群英战");
    war.joined = 1;
  } else if (ResultCodeEquals(kind, "HeroesWar.START_WAR")) {
    LogAccountLine(session, 1, "查看群英战战斗结果");
    // The lambda waits for the result in its own fiber, then clears joined and asks for the
    // cool-down as well, besides what the result reply does.
    RunInOwnFiber(session, [](AccountSession& s) {
      SessionRef ref(s);
      HeroesWar_get_war_result(s);
      if (ref.Gone()) return;
      s.activity.heroes_war.joined = 0;
      Player_get_player_war_cd_time(s, kHeroesWarActivity);
    });
  } else if (ResultCodeEquals(kind, "HeroesWar.CAN_JOIN_HEROES_WAR")) {
    // joined is cleared for each account that gets the notice, whether or not it plays the war
    // itself.
    war.joined = 0;
    if (PlaysHeroesWar(session))
      RunInOwnFiber(session, [](AccountSession& s) { HeroesWar_join_heroes_war(s); });
  }
}

void OnHeroesWar_notify_report(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  const Identity me = IdentityOf(session);
  // With neither an id nor a nickname no row can match, so the report is skipped.
  if (me.id == 0 && me.nickname.empty()) return;
  std::optional<ReplyReader> rows = r.Group(0);
  if (!rows) return;
  bool named = false;
  for (size_t k = 0; k < rows->Size(); ++k) {
    std::optional<ReplyReader> row = rows->Group(k);
    if (!row) return;
    std::optional<int32_t> winner_id = row->Int(0);
    std::optional<int32_t> other_id = row->Int(1);
    std::optional<std::string> winner = row->Text(2);
    std::optional<std::string> other = row->Text(3);
    if (!winner_id || !other_id || !winner || !other) return;
    if (!me.Is(*winner_id) && !me.Is(*other_id) && !me.Is(*winner) && !me.Is(*other)) continue;
    named = true;
    // A row whose other id is 0 is a bye: the coins at element 8 are logged and joined stays as it
    // was.
    if (*other_id == 0) {
      std::optional<int32_t> coins = row->Int(8);
      if (!coins) return;
      LogAccountLine(session, 1, *winner + "轮空,获得铜币" + std::to_string(*coins));
      continue;
    }
    // The win is judged by id when the id is known, otherwise by nickname; e.g. with id 0, a
    // nickname equal to the winner text counts as a win.
    const bool won = me.id != 0 ? me.Is(*winner_id) : me.Is(*winner);
    LogAccountLine(session, 1, won ? "你战胜" + *other + ";" : *winner + "战胜你;");
    session.activity.heroes_war.joined = 0;
  }
  // RunHeroesWar starts at most once per report, after all rows, and only when some row named the
  // account.
  if (named && PlaysHeroesWar(session)) RunInOwnFiber(session, RunHeroesWar);
}

void OnHeroesWar_open_heroes_war(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 10) return;
  std::optional<int32_t> entered = r.Int(0);
  if (!entered) return;
  HeroesWarState& war = session.activity.heroes_war;
  // Any positive element 0 counts as entered; 0 or below clears opened.
  if (*entered > 0) {
    war.opened = 1;
    LogAccountLine(session, 1, "进入群英战场成功");
  } else {
    war.opened = 0;
    LogAccountLine(session, 1, "进入群英战场失败");
  }
}

std::string HeroesWarTimeText(const AccountSession& session) {
  // Shows the heroes_war countdown through FormatSeconds, whether it holds the wait for the window
  // or the join retry.
  return FormatSeconds(session.countdowns[CountdownSlot::heroes_war]);
}
