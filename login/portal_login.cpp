/*
 * Runs the portal login of one stored account at a time and then hands the session to the game. A
 * double-click or a direct call fills the single shared LoginRun record and calls RunLogin. For
 * the QQ operators RunLogin fetches a check picture, waits for a captcha code and logs in; for 要玩网
 * it logs in directly; for any other operator it stops. The window's events reach a waiting login
 * only through LoginRun's flags and the program-wide verify code.
 */
#include "login/portal_login.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "core/account_list.h"
#include "core/account_log.h"
#include "core/account_session.h"
#include "core/session_ref.h"
#include "login/account_file.h"
#include "login/game_hand_over.h"
#include "login/qq_login.h"
#include "login/yaowan_login.h"
#include "platform/fiber.h"
#include "platform/wait_pumping.h"

namespace {

constexpr char kQzone[] = "QQ空间";
constexpr char kPengyou[] = "QQ校友";
constexpr char kYaowan[] = "要玩网";

// The one login that runs, and what the window's events need of it.
struct LoginRun {
  // Set by both starters before RunLogin runs and cleared only by RunLogin's guard, so a queued
  // login already counts as running.
  bool running = false;
  // Nulled by ForgetPortalLoginView when the window goes; every write checks it first, and the
  // captcha wait ends as soon as it is null.
  PortalLoginView* view = nullptr;
  AccountRecord record;
  // Lets SubmitCaptchaText tell a cancel apart from an empty Enter pressed when no captcha is
  // awaited.
  bool awaiting_captcha = false;
  bool captcha_cancelled = false;
  // Blocks a second refresh while CheckFor waits and processes events, so clicks cannot nest.
  bool refreshing = false;
};

LoginRun& Run() {
  static LoginRun run;
  return run;
}

// Prefixes the account name and appends CR LF; does nothing once the window is gone.
void Line(std::string_view text) {
  if (Run().view) Run().view->AppendLoginLog(Run().record.account + std::string(text) + "\r\n");
}

bool IsQqOperator(std::string_view op) { return op == kQzone || op == kPengyou; }

// The returned bytes are decoded as a JPEG captcha picture.
Bytes CheckFor(const AccountRecord& record) {
  return record.operator_name == kPengyou ? PengyouCheck(record.account, g_verify_code, g_uin_hex)
                                          : QzoneCheck(record.account, g_verify_code, g_uin_hex);
}

enum class CaptchaOutcome { kGo, kFailed, kQuitting };

// The check step gave a code, or the user types the one the picture shows.
CaptchaOutcome AwaitVerifyCode(const Bytes& picture, std::string& reason) {
  LoginRun& run = Run();
  // A code already present after the check step needs no picture and no user input.
  if (!g_verify_code.empty()) return CaptchaOutcome::kGo;
  std::optional<DecodedImage> image = DecodeJpeg(picture);
  if (!image) {
    reason = "未能获取验证码";
    return CaptchaOutcome::kFailed;
  }
  if (run.view) run.view->ShowCaptcha(*image);
  Line("->请输入验证码");
  run.awaiting_captcha = true;
  run.captcha_cancelled = false;
  // Ends on a typed code, a cancel, the window closing, or after kCaptchaWaitMs (3 minutes).
  WaitPumpingUntil([&run] { return !g_verify_code.empty() || run.captcha_cancelled || !run.view; },
                   kCaptchaWaitMs);
  run.awaiting_captcha = false;
  // Checked before anything else so that nothing more is written while the program quits.
  if (IsQuitting()) return CaptchaOutcome::kQuitting;
  if (!g_verify_code.empty()) return CaptchaOutcome::kGo;
  if (run.view) run.view->HideCaptcha();
  // A closed window counts as a cancel; only the plain wait running out is reported as a timeout.
  reason = run.captcha_cancelled || !run.view ? "验证码输入已取消" : "验证码输入超时";
  return CaptchaOutcome::kFailed;
}

int32_t RunLogin() {
  LoginRun& run = Run();
  // Runs on every return, including the early ones, so a new login can start afterwards.
  struct EndOfRun {
    ~EndOfRun() {
      Run().running = false;
      Run().awaiting_captcha = false;
      Run().view = nullptr;
    }
  } end_of_run;

  AccountSession session;
  if (run.view) run.view->ClearCaptchaBox();
  session.account = run.record;
  Line("->开始登录！");
  Line("->请稍待...");

  int32_t result = 0;
  std::string reason;
  const std::string& op = run.record.operator_name;
  if (IsQqOperator(op)) {
    const Bytes picture = CheckFor(run.record);
    if (IsQuitting()) return 0;
    switch (AwaitVerifyCode(picture, reason)) {
      case CaptchaOutcome::kQuitting:
        return 0;
      // Leaves result at 0 with reason set, so the reason is logged and followed by "登录失败".
      case CaptchaOutcome::kFailed:
        break;
      case CaptchaOutcome::kGo: {
        // Copies: the window's events may change the program-wide values while the login waits.
        const std::string code = g_verify_code;
        const std::string salt = g_uin_hex;
        result = op == kPengyou ? PengyouLogin(session, code, salt, reason)
                                : QzoneLogin(session, code, salt, reason);
        break;
      }
    }
  } else if (op == kYaowan) {
    result = YaowanLogin(session, reason);
  } else {
    Line("->无登录接口！");
    Line("->请用网页窗口登陆！");
    return 0;
  }
  if (IsQuitting()) return 0;
  if (!reason.empty()) Line("->" + reason);
  if (!result) {
    Line("->登录失败！");
    return 0;
  }
  return BringAccountOnline(session);
}

}  // namespace

void OnAccountListDoubleClick(PortalLoginView& view, int32_t index) {
  // Refuses -1 and anything past the end. With 3 records, index 3 gives 4 > 3 and is refused.
  if (index < 0 || static_cast<size_t>(index) + 1 > g_account_records.size()) {
    view.AppendLoginLog("帐号选择错误！\r\n");
    return;
  }
  const AccountRecord& record = g_account_records[static_cast<size_t>(index)];
  LoginRun& run = Run();
  if (run.running) {
    view.AppendLoginLog(record.account + "->正在登录其他帐号，请稍后再试！\r\n");
    return;
  }
  run.running = true;
  run.view = &view;
  run.record = record;
  view.ClearCaptchaBox();
  view.ClearLoginLog();
  // Without an application object there is no event loop, so the login runs in place and blocks
  // the caller.
  if (QCoreApplication* app = QCoreApplication::instance()) {
    // The login waits in a fiber of its own: the other accounts go on meanwhile.
    QMetaObject::invokeMethod(
        app, [] { StartFiber([] { RunLogin(); }); }, Qt::QueuedConnection);
  } else {
    RunLogin();
  }
}

int32_t LoginGameAccount(const AccountRecord& record, PortalLoginView* view) {
  LoginRun& run = Run();
  if (run.running) {
    if (view) view->AppendLoginLog(record.account + "->正在登录其他帐号，请稍后再试！\r\n");
    return 0;
  }
  run.running = true;
  run.view = view;
  run.record = record;
  return RunLogin();
}

int32_t PortalLoginRunning() { return Run().running ? 1 : 0; }

void SubmitCaptchaText(std::string_view text) {
  if (text.empty()) {
    // An empty box cancels only during a captcha wait; otherwise it is ignored.
    if (Run().awaiting_captcha) Run().captcha_cancelled = true;
    return;
  }
  g_verify_code = std::string(text);
}

void ForgetPortalLoginView(PortalLoginView* view) {
  if (Run().view == view) Run().view = nullptr;
}

void RefreshCaptcha(PortalLoginView& view) {
  view.ClearCaptchaBox();
  LoginRun& run = Run();
  if (!run.awaiting_captcha || run.refreshing || !IsQqOperator(run.record.operator_name)) return;
  run.refreshing = true;
  const Bytes picture = CheckFor(run.record);
  run.refreshing = false;
  // Rechecked because the wait inside CheckFor may have ended the captcha wait, closed the window,
  // or received a typed code.
  if (!run.awaiting_captcha || !run.view || !g_verify_code.empty()) return;
  if (std::optional<DecodedImage> image = DecodeJpeg(picture)) run.view->ShowCaptcha(*image);
}

int32_t BringAccountOnline(AccountSession& session) {
  Line("->登录成功！");
  Line("->开始登录游戏！");
  // A null result means the listing or game entry failed; ListAndEnterGame has already logged the
  // step through Line.
  const std::shared_ptr<AccountSession> listed = ListAndEnterGame(session, Line);
  if (!listed) return 0;
  const SessionRef ref(listed);
  const GameLinkRoutines& link = CurrentGameLinkRoutines();
  Line("->正在读取信息...");
  Line("->请勿关闭窗口...");
  if (link.load_account_data) link.load_account_data(*listed);
  // If the session is gone after its data loads, the result is 0 with no closing of the window and
  // no main-log line.
  if (ref.Gone()) return 0;
  if (PortalLoginView* view = Run().view) {
    Line("->读取信息完成！");
    Line("->可关闭登录窗口！");
    view->CloseAfterLogin();
  }
  LogAccountLine(*listed, 1,
                 "登陆完成,元宝:" + std::to_string(listed->player.ingot) +
                     ",铜钱:" + std::to_string(listed->player.coins));
  return 1;
}
