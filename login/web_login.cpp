/*
 * Brings an account online from what the login browser shows. NoteBrowserAddress runs on each
 * navigation and keeps the QQ number from the portal's jump address in g_browser_qq.
 * WebLoginFromPage then builds an AccountSession under that number from the game page: it follows
 * the game frame, copies the browser's cookies and passes the session to ListAndEnterGame. A
 * BusyFlag, held only during the game steps, makes a second WebLoginFromPage return 0 while one
 * runs. The address helpers build the portals' application page links from g_app.portal_app_id.
 */
#include "login/web_login.h"

#include <memory>

#include "core/account_list_model.h"
#include "core/account_session.h"
#include "core/app_record.h"
#include "core/http_client.h"
#include "core/session_ref.h"
#include "login/game_hand_over.h"
#include "login/portal_settings.h"
#include "platform/gbk_text.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"

int32_t g_web_login_busy = 0;
std::string g_browser_qq;
std::string g_browser_popup_url;

namespace {

constexpr std::string_view kJumpMarker = ".com/jump?clientuin=";
constexpr std::string_view kFrameMarker = "<frame src=\"http://";

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  // The next search starts after the inserted text, so replaced text is never scanned again:
  // "&amp;amp;" with "&amp;" to "&" gives "&amp;".
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// g_web_login_busy is set only for the game steps; it drops on every way out of them.
class BusyFlag {
 public:
  BusyFlag() { g_web_login_busy = 1; }
  ~BusyFlag() { g_web_login_busy = 0; }
  BusyFlag(const BusyFlag&) = delete;
  BusyFlag& operator=(const BusyFlag&) = delete;
};

}  // namespace

bool NamesGameAppPage(std::string_view address) {
  const std::string marker = ".app" + g_app.portal_app_id + ".";
  const size_t at = address.find(marker);
  // A marker at byte 0 does not count, so something must come before ".app".
  return at != std::string_view::npos && at >= 1;
}

int32_t NoteBrowserAddress(std::string_view address) {
  // Runs for every navigation: only the two hosts it needs are read.
  const std::string pengyou_login = PengyouPassportHost() + "/index.php?mod=login2&act=qqlogin";
  const std::string qzone_success =
      QzoneLoginSuccessHost() + "/qzone/v5/loginsucc.html?para=izone";
  // Either login page starts a new login, so the number from an earlier jump is dropped.
  if (address.find(pengyou_login) != std::string_view::npos ||
      address.find(qzone_success) != std::string_view::npos) {
    g_browser_qq.clear();
  }
  if (address.find(kJumpMarker) == std::string_view::npos) return 0;

  // The number names a session and its settings file: only digits are taken.
  const size_t key = GbkFind(address, "clientuin=", 0, true);
  const size_t value = key + std::string_view("clientuin=").size();
  const size_t end = GbkFind(address, "&", value, true);
  const std::string_view qq =
      end == std::string_view::npos ? std::string_view() : address.substr(value, end - value);
  g_browser_qq = AllDigits(qq) ? std::string(qq) : std::string();
  if (g_browser_qq.empty()) return 0;
  return IsQqAlreadyListed(g_browser_qq);
}

int32_t IsQqAlreadyListed(std::string_view qq) {
  const AccountListModel& rows = AccountListRows();
  for (int row = 0; row < rows.Count(); ++row) {
    if (rows.At(row).key == qq) return 1;
  }
  return 0;
}

std::string GameFrameAddress(std::string_view page) {
  const size_t at = GbkFind(page, kFrameMarker, 0, true);
  if (at == std::string_view::npos) return {};
  const size_t start = at + kFrameMarker.size() - std::string_view("http://").size();
  const size_t quote = page.find('"', start);
  const std::string_view address =
      page.substr(start, quote == std::string_view::npos ? std::string_view::npos : quote - start);
  return ReplaceAll(std::string(address), "&amp;", "&");
}

std::string GameBaseAddress(std::string_view game_url) {
  const size_t scheme = GbkFind(game_url, "http://", 0, true);
  if (scheme == std::string_view::npos) return "http://";
  const std::string_view rest = game_url.substr(scheme + std::string_view("http://").size());
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return "http://";
  return "http://" + std::string(rest.substr(0, slash + 1));
}

std::string QzoneAppPageAddress() {
  return "http://" + QzoneSettings().app_host + "/myhome/" + g_app.portal_app_id +
         "?via=QBAR.QZAPP";
}

std::string PengyouAppPageAddress() {
  const QqPortalSettings pengyou = PengyouSettings();
  // Only ':', '/' and '.' are escaped; the tail below is already escaped and is appended as it
  // stands.
  auto encode = [](std::string_view text) {
    std::string out;
    for (char c : text) {
      if (c == ':') out += "%3A";
      else if (c == '/') out += "%2F";
      else if (c == '.') out += "%2E";
      else out += c;
    }
    return out;
  };
  return "http://" + pengyou.home_host + "/?" +
         encode("http://" + pengyou.apps_host + "/") + encode(g_app.portal_app_id) +
         "%3Fadtag%3Dapplist%5Fshouye";
}

int32_t WebLoginFromPage(std::string page_html, const WebLoginView& view) {
  // Checked before anything else, so a call made while the game steps run returns at once.
  if (g_web_login_busy == 1) return 0;
  auto show = [&view](const std::string& text) {
    if (view.show_progress) view.show_progress(text);
  };

  AccountSession session;
  session.connection.account_key = g_browser_qq;
  std::string page = std::move(page_html);
  const std::string game_url = GameFrameAddress(page);
  // With a game frame, the page is replaced by the frame's own page. Without one, game_url stays
  // empty and the given HTML is read as it is.
  if (!game_url.empty()) {
    session.connection.game_url = game_url;
    page = Utf8ToText(HttpRequest(game_url));
  }
  // A page without "&ip=" names no game server and ends the login before the busy flag is set.
  if (page.find("&ip=") == std::string::npos) return 0;

  const BusyFlag busy;
  // The whole cookie text: a cut one would hand the game a broken cookie.
  session.connection.cookies = GetSystemCookie(game_url);
  session.connection.base_url = GameBaseAddress(game_url);
  ParseQqGamePage(session, page);
  show("->登录成功！");
  show("->开始登录游戏！");

  const std::shared_ptr<AccountSession> listed =
      ListAndEnterGame(session, [&show](std::string_view text) { show(std::string(text)); });
  // Null when listing or entering the game failed.
  if (!listed) return 0;
  // This tells whether the listed session was released while its data loaded; the login then
  // reports 0 without the final messages.
  const SessionRef ref(listed);
  const GameLinkRoutines& link = CurrentGameLinkRoutines();
  show("->正在读取信息！");
  if (link.load_account_data) link.load_account_data(*listed);
  if (ref.Gone()) return 0;
  show("->读取信息完成！");
  show("->可关闭登录窗口！");
  if (view.hide_notice) view.hide_notice();
  MessageBox::Show("登录完成，可以关闭网页", "信息：", MessageIcon::kNone, MessageButtons::kOk);
  return 1;
}
