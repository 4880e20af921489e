#pragma once
// The portal login of a stored account, started by a double-click in the account manager: the
// portal's own login (QQ空间 and QQ校友 with their captcha, 要玩网), then the hand-over of the
// session to the game link. Progress goes to the window's log box as lines of the account name
// and a text beginning with "->"; the end of a login goes to the main log.
//
// One portal login runs at a time (the verify code and salt are program-wide); a second
// double-click meanwhile is refused with a line in the log box.
#include <cstdint>
#include <string_view>

#include "platform/jpeg_decoder.h"

struct AccountRecord;
struct AccountSession;

// The account manager window as the login sees it. The window tells the login when it goes
// away (ForgetPortalLoginView); from then on the login writes nowhere and ends its captcha wait.
class PortalLoginView {
 public:
  virtual ~PortalLoginView() = default;
  // Appends text (lines ending in CR LF) to the log box.
  virtual void AppendLoginLog(std::string_view text) = 0;
  virtual void ClearLoginLog() = 0;
  virtual void ClearCaptchaBox() = 0;
  // Shows the captcha panel with the picture and gives the captcha box the focus.
  virtual void ShowCaptcha(const DecodedImage& picture) = 0;
  virtual void HideCaptcha() = 0;
  // The account is online and its data loaded: the window closes.
  virtual void CloseAfterLogin() = 0;
};

// How long the login waits for the user to type the captcha.
inline constexpr int kCaptchaWaitMs = 3 * 60 * 1000;

// Double-click on item `index` (0-based; -1 when none is selected) of the account list. Starts
// the login of that account from the event loop, so the window's handler returns at once; the
// record is copied, so later edits of the list do not reach the login.
void OnAccountListDoubleClick(PortalLoginView& view, int32_t index);
// The whole login of one account, waiting while it runs. Refused (0) while another one runs;
// 1 when the account came online.
int32_t LoginGameAccount(const AccountRecord& record, PortalLoginView* view);
// 1 while a portal login runs (from its double-click on).
int32_t PortalLoginRunning();

// Enter in the captcha box: a typed code continues the login; an empty box cancels the wait.
void SubmitCaptchaText(std::string_view text);
// The window is closing: the login no longer writes to it, and a captcha wait ends as cancelled.
void ForgetPortalLoginView(PortalLoginView* view);
// A click on the captcha picture: a new picture for the QQ account whose captcha is awaited
// (nothing else is refreshed). Waits for the portal.
void RefreshCaptcha(PortalLoginView& view);

// After a successful portal login: lists the session (AddSession), connects it, logs it in to
// the game and loads its data through the game link (game_hand_over.h), logging each step.
// A failed game login removes a session this login added, never one that was already listed.
// 1 when the account came online.
int32_t BringAccountOnline(AccountSession& session);
