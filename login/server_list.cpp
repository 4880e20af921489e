/*
 * Keeps the game operators' server lists in a profile file in the run directory: a [Web] Name
 * value lists the operators, and a [Server] value for each operator holds entries of the form
 * "name[id]|". Reading splits those values into ServerEntry items. Updating fetches an operator's
 * server page, cuts the list out by fixed page markers, and writes the value only when at least
 * one entry was found. QQ校友 shares the QQ空间 key for both reading and writing.
 */
#include "login/server_list.h"

#include <QFileInfo>

#include "core/app_record.h"
#include "login/account_file.h"
#include "login/portal_settings.h"
#include "login/portal_text.h"
#include "platform/file_io.h"
#include "platform/gbk_text.h"
#include "platform/message_box.h"
#include "platform/profile_file.h"
#include "platform/run_directory.h"

namespace {

constexpr char kQzone[] = "QQ空间";
constexpr char kPengyou[] = "QQ校友";
constexpr char kYaowan[] = "要玩网";
constexpr char k37wan[] = "37wan";
constexpr char kServerSection[] = "Server";

// One entry as the file keeps it. A scraped name or id must not end the record early, so the
// separators of the account file (which stores the name) go.
std::string Entry(std::string_view name, std::string_view id) {
  // A name "一区" with id "7" becomes "一区[7]|".
  return StripAccountFieldSeparators(name) + "[" + StripAccountFieldSeparators(id) + "]|";
}

// Entries of the pieces behind the first one; nullopt when there are none.
template <typename EntryOf>
std::optional<std::string> EntriesOf(std::string_view cut, std::string_view marker,
                                     EntryOf entry_of) {
  if (cut.empty()) return std::nullopt;
  std::vector<std::string> pieces = SplitPieces(cut, marker);
  std::string value;
  // Piece 0 is the page text before the first marker, not an entry.
  for (size_t i = 1; i < pieces.size(); ++i) value += entry_of(pieces[i]);
  // With no piece after the first, nullopt keeps the stored list from being overwritten by
  // nothing.
  if (value.empty()) return std::nullopt;
  return value;
}

int32_t WriteServerList(std::string_view key, const std::optional<std::string>& value) {
  if (!value) return 0;
  return WriteProfileString(ServerFilePath(), kServerSection, key, *value) ? 1 : 0;
}

}  // namespace

QString ServerFilePath() { return RunDirPath({kServerFileName}); }

std::string DefaultServerFileText() {
  return "[Web]\r\nName=QQ空间|QQ校友|要玩网|37wan|\r\n"
         "[Server]\r\nQQ空间=\r\n要玩网=\r\n37wan=\r\n";
}

void EnsureServerFile() {
  const QString path = ServerFilePath();
  // An existing file is never overwritten, so the stored lists survive; only a missing file gets
  // the default text.
  if (!QFileInfo::exists(path)) WriteFileAtomically(path, DefaultServerFileText());
}

std::vector<std::string> ReadOperators() {
  // A file without the key yields the single operator "官网".
  return SplitPieces(ReadProfileString(ServerFilePath(), "Web", "Name", "官网|"), "|");
}

std::string ServerListKey(std::string_view operator_name) {
  std::string key(operator_name);
  const std::string_view from = kPengyou;
  size_t at = 0;
  while ((at = GbkFind(key, from, at)) != std::string::npos) {
    key.replace(at, from.size(), kQzone);
    // The search resumes after the inserted text, so a key holding QQ校友 twice has both occurrences
    // replaced.
    at += std::string_view(kQzone).size();
  }
  return key;
}

std::vector<ServerEntry> ParseServerListValue(std::string_view value) {
  std::vector<ServerEntry> servers;
  for (const std::string& piece : SplitPieces(value, "|")) {
    ServerEntry entry;
    const size_t open = GbkFind(piece, "[");
    if (open != std::string::npos) {
      entry.name = piece.substr(0, open);
      const size_t close = GbkFind(piece, "]", open + 1);
      // A piece without "[" keeps an empty name and the default id; "一区[7]" gives the name 一区 and
      // the id 7.
      if (close != std::string::npos) {
        entry.id = TextToInt32(std::string_view(piece).substr(open + 1, close - open - 1));
      }
    }
    servers.push_back(std::move(entry));
  }
  return servers;
}

std::vector<ServerEntry> ReadServers(std::string_view operator_name) {
  if (operator_name.empty()) return {};
  return ParseServerListValue(
      ReadProfileString(ServerFilePath(), kServerSection, ServerListKey(operator_name), ""));
}

std::optional<std::string> QqServerListValue(std::string_view page) {
  return EntriesOf(
      PageCutFrom(page, "con_daqu_", "</div>"), "javascript:loginNew(", [](std::string_view piece) {
        // In each piece the name lies between fl"> and </em>, and the id lies between the first
        // comma and the ",'" after it, which is the second argument of the loginNew call.
        return Entry(PageBetween(piece, "fl\">", "</em>"), PageBetween(piece, ",", ",'"));
      });
}

std::optional<std::string> YaowanServerListValue(std::string_view page) {
  return EntriesOf(
      PageCutFrom(page, ">所有服务器</h1>", "</div>"), "<a href=", [](std::string_view piece) {
        return Entry(PageBetween(piece, "\">", "<"), PageBetween(piece, "&district_id=", "\""));
      });
}

std::optional<std::string> Wan37ServerListValue(std::string_view page) {
  return EntriesOf(PageCutFrom(page, "s_list_1", "</div>"), "<a href=", [](std::string_view piece) {
    return Entry(PageBetween(piece, "\">", " <"), PageBetween(piece, "server=S", "\""));
  });
}

int32_t FetchQqServerList(std::string_view operator_name) {
  const bool pengyou = operator_name == kPengyou;
  const QqPortalSettings portal = pengyou ? PengyouSettings() : QzoneSettings();
  const std::string url = "http://app" + g_app.portal_app_id + "." + portal.open_game_domain +
                          (pengyou ? "/SelectServer/pengyou" : "/SelectServer/qzone");
  return WriteServerList(kQzone, QqServerListValue(HttpGetText(url)));
}

int32_t FetchYaowanServerList() {
  const YaowanSettings portal = YaowanPortalSettings();
  const std::string login = HttpGetText(
      "http://" + portal.member_host +
      "/?m=user&action=jsonlogin&username=" + QueryEncode(portal.server_list_user) +
      "&password=" + QueryEncode(portal.server_list_password) + "&callback=ahpvo8450062124539");
  // The configured member account must log in before the list page is read; a reply without the
  // success marker stops with a message box.
  if (GbkFind(login, "success\":1})") == std::string::npos) {
    MessageBox::Show("更新失败，请手动添加", "提示", MessageIcon::kError);
    return 0;
  }
  const std::string page = HttpGetText("http://" + portal.game_host + "/vaz_server_list.html");
  const int32_t written = WriteServerList(kYaowan, YaowanServerListValue(page));
  // The logout is sent whether or not the list was written, and its reply is ignored.
  HttpGetText("http://" + portal.game_host + "/?m=user&action=logout");
  return written;
}

int32_t Fetch37wanServerList() {
  const std::string page = HttpGetText("http://" + Wan37GameHost() + "/server_list.html");
  return WriteServerList(k37wan, Wan37ServerListValue(page));
}

int32_t UpdateServerList(std::string_view operator_name) {
  if (operator_name == kQzone || operator_name == kPengyou) {
    return FetchQqServerList(operator_name);
  }
  if (operator_name == kYaowan) return FetchYaowanServerList();
  if (operator_name == k37wan) return Fetch37wanServerList();
  // Operators other than the four named ones have no update and return 0.
  return 0;
}
