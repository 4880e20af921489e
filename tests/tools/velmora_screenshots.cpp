// Takes pictures of the windows as a user sees them: the main window with two accounts online on
// the fake game server and the information panel filled, each of its pages, and every page of the
// settings window. Run on an X server (scripts/screenshots starts one).
//
//   velmora-screenshots OUTPUT_FOLDER [SETTINGS_FILE]
//
// Each account's settings come from SETTINGS_FILE when one is given, else from the defaults for a
// missing file, read as a login reads them.
//
// Writes main-window.png, main-page-N.png, settings-window.png (its first page) and
// settings-page-N.png into the folder.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "automation/quest_lists.h"
#include "core/account_list.h"
#include "core/account_list_model.h"
#include "core/account_session.h"
#include "core/account_settings.h"
#include "core/protocol.h"
#include "link/game_link.h"
#include "platform/http_client.h"
#include "platform/text_codec.h"
#include "platform/wait_pumping.h"
#include "replies/reply_routes.h"
#include "tests/fakes/fake_game_server.h"
#include "tests/fakes/fake_link.h"
#include "ui/account_info_panel.h"
#include "ui/main_window.h"
#include "ui/settings_window.h"
#include "ui/skin.h"
#include "ui/start_up.h"

namespace {

std::string Gbk(const char16_t* text) { return QStringToText(QString::fromUtf16(text)); }

bool Save(QWidget& widget, const QString& folder, const QString& name) {
  QApplication::processEvents();
  const QString path = QDir(folder).filePath(name);
  if (!widget.grab().save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
    return false;
  }
  std::printf("%s\n", path.toLocal8Bit().constData());
  return true;
}

// What the login and the data load leave in an account's record.
void FillPlayer(AccountSession& s, const char16_t* nickname, int32_t level) {
  PlayerInfo& p = s.player;
  p.nickname = Gbk(nickname);
  p.level = level;
  p.experience = 3456789;
  p.max_experience = 5000000;
  p.health = 8600;
  p.max_health = 9999;
  p.power = 150;
  p.ingot = 2680;
  p.coins = 12345678;
  p.rank = 1024;
  p.combat_power = 56789;
  p.fame = 8888;
  p.town_key = 4;
  p.main_role_id = 1;
  RoleEntry role;
  role.role_id = 1;
  role.name = p.nickname;
  role.level = level;
  s.roles.push_back(role);
  const std::tuple<int32_t, int32_t, const char16_t*> research[] = {
      {21, 2, u"天罡北斗阵"}, {31, 1, u"九天玄雷斩"}};
  for (const auto& [id, kind, name] : research) {
    ResearchEntry entry;
    entry.research_id = id;
    entry.kind = kind;
    entry.name = Gbk(name);
    s.research.push_back(entry);
  }
}

std::vector<QuestListRow> Quests() {
  const std::vector<std::array<const char16_t*, 7>> quests = {
      {u"1", u"初入仙界", u"主线", u"土地公公", u"1200", u"500", u"已接"},
      {u"2", u"收集灵芝", u"支线", u"太白金星", u"3400", u"800", u"未完"},
      {u"3", u"除掉熊精", u"精英", u"观音菩萨", u"9800", u"2000", u"完成"}};
  std::vector<QuestListRow> rows;
  for (const auto& q : quests) {
    QuestListRow row;
    for (size_t i = 0; i < q.size(); ++i) row.texts[i] = Gbk(q[i]);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: velmora-screenshots OUTPUT_FOLDER [SETTINGS_FILE]\n");
    return 2;
  }
  // The program's files go to a folder of this run, never to the user's.
  QTemporaryDir home;
  setenv("VELMORA_HOME", home.path().toUtf8().constData(), 1);
  SetHttpTestHosts({});
  RegisterReplyDispatchers();
  InstallGameLinkCloseHandler();
  QApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(folder);
  LoadProtocolTables();
  ApplySkin(kSkinHue, kSkinSaturation, kSkinBrightness);

  MainWindow window;
  window.FoldAdGroup();
  window.show();

  FakeGameServer server;
  server.SetZeroReplies(true);
  const std::pair<const char*, const char16_t*> accounts[] = {{"10001", u"逍遥散人"},
                                                              {"10002", u"天下第一剑仙"}};
  std::shared_ptr<AccountSession> shown;
  for (const auto& [key, nickname] : accounts) {
    shown = ListFakeSession(key, server);
    FillPlayer(*shown, nickname, 88);
    if (argc == 3) {
      const QString path = AccountSettingsFilePath(*shown);
      QDir().mkpath(QFileInfo(path).path());
      if (!QFile::copy(QString::fromLocal8Bit(argv[2]), path)) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
      }
    }
    LoadAccountSettings(*shown);
    if (!OpenFakeLink(*shown, server)) {
      std::fprintf(stderr, "the fake game server did not answer\n");
      return 1;
    }
  }
  AccountListRows().SetCurrentRow(1);
  g_selected_account = 2;
  window.infoPanel()->Show(*shown);
  window.FillQuestList(Quests());
  WaitPumping(200);

  bool ok = Save(window, folder, QStringLiteral("main-window.png"));
  QTabWidget* pages = window.mainTabs();
  for (int i = 0; i < pages->count(); ++i) {
    pages->setCurrentIndex(i);
    ok = Save(window, folder, QStringLiteral("main-page-%1.png").arg(i + 1)) && ok;
  }
  pages->setCurrentIndex(0);

  ShowSettingsWindow(&window);
  SettingsWindow* settings = CurrentSettingsWindow();
  if (!settings) return 1;
  auto* settings_pages = settings->findChild<QTabWidget*>();
  ok = Save(*settings, folder, QStringLiteral("settings-window.png")) && ok;
  for (int i = 0; i < settings_pages->count(); ++i) {
    settings_pages->setCurrentIndex(i);
    ok = Save(*settings, folder, QStringLiteral("settings-page-%1.png").arg(i + 1)) && ok;
  }
  delete settings;
  ReleaseAllSessions();
  return ok ? 0 : 1;
}
