#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTranslator>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/program_globals.h"
#include "app/program_start.h"
#include "hosting/hosting_servers.h"
#include "login/web_login.h"
#include "ui/service_client.h"
#include "core/account_list.h"
#include "core/app_record.h"
#include "core/app_settings.h"
#include "core/game_data.h"
#include "core/protocol.h"
#include "core/proxy_setting.h"
#include "core/session_ref.h"
#include "login/account_file.h"
#include "platform/file_io.h"
#include "platform/run_directory.h"
#include "platform/text_codec.h"
#include "platform/message_box.h"
#include "tests/support/full_folder.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

// Texts of the windows read as texts in a failure.
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// Every global as a running program leaves it: a listed session, the tables, the records.
std::shared_ptr<AccountSession> FillEveryGlobal() {
  AccountSession s;
  s.connection.account_key = "10001";
  AddSession(s);
  g_selected_account = 1;
  g_proxy.Set({"127.0.0.1:8080", "bob", "pw"});
  g_app.version = "1.11 build 1202";
  g_app.hosting_key = "key";
  g_app.hotkey_index = 3;
  LoadProtocolTables();
  g_game_data.client_url = "http://game.example/";
  g_game_data.quests = ParseJson(R"({"1":[0]})");
  g_ad_lines = {"ad"};
  g_ad_index = 1;
  g_web_login_busy = 1;
  g_account_records.push_back(AccountRecord{});
  g_browser_qq = "12345";
  g_browser_popup_url = "http://popup.example/";
  g_hosting_buffer = "STA";
  return g_sessions.front();
}

TEST(ProgramGlobals, InitAndFreeLeaveEveryGlobalEmpty) {
  const struct {
    const char* name;
    void (*run)();
  } cases[] = {{"InitGlobals", InitGlobals}, {"FreeGlobals", FreeGlobals}};
  for (const auto& c : cases) {
    std::shared_ptr<AccountSession> listed = FillEveryGlobal();
    SessionRef ref(listed);
    c.run();

    EXPECT_TRUE(g_sessions.empty()) << c.name;
    EXPECT_EQ(RowState(1), "") << c.name;
    EXPECT_EQ(g_selected_account, 0) << c.name;
    // A routine still holding the session sees it gone.
    EXPECT_TRUE(ref.Gone()) << c.name;
    const ProxySetting proxy = g_proxy.Get();
    EXPECT_TRUE(proxy.address.empty() && proxy.user.empty() && proxy.password.empty()) << c.name;
    EXPECT_TRUE(g_app.version.empty() && g_app.hosting_key.empty()) << c.name;
    EXPECT_EQ(g_app.hotkey_index, 0) << c.name;
    EXPECT_FALSE(g_schema || g_module_names || g_result_codes) << c.name;
    EXPECT_TRUE(g_codec_names.names.empty()) << c.name;
    // No reply can be routed by an index of released tables.
    EXPECT_EQ(FindReplyRoute(3, 6).module, nullptr) << c.name;
    EXPECT_FALSE(LookupAction("Mod_Quest_Base", "list_player_quest").found) << c.name;
    EXPECT_TRUE(g_game_data.client_url.empty()) << c.name;
    EXPECT_FALSE(g_game_data.quests) << c.name;
    EXPECT_TRUE(g_ad_lines.empty()) << c.name;
    EXPECT_EQ(g_ad_index, 0) << c.name;
    EXPECT_TRUE(g_account_records.empty()) << c.name;
    EXPECT_TRUE(g_browser_qq.empty() && g_browser_popup_url.empty()) << c.name;
    EXPECT_TRUE(g_hosting_buffer.empty()) << c.name;
  }
  InitGlobals();
}

TEST(ProgramGlobals, InitGlobalsThenTheTablesLoadAgain) {
  FillEveryGlobal();
  InitGlobals();
  LoadGameData();
  EXPECT_TRUE(CheckProtocolTables().empty());
  EXPECT_NE(FindReplyRoute(3, 6).module, nullptr);
  InitGlobals();
}

// A second program on the folder is told so, with the folder named, and must not go on.
TEST(ProgramGlobals, OneProgramHoldsTheRunDirectory) {
  ScopedRunDirectory dir;
  RecordingMessageBoxes boxes;
  {
    // Held by a running program: this process, as far as the lock can tell.
    RunDirectoryLock other;
    ASSERT_FALSE(other.HeldElsewhere());
    EXPECT_FALSE(HoldRunDirectory());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, Gbk(u8"程序已在运行，数据目录：") +
                                       QStringToText(QDir(dir.path()).absolutePath()));
    EXPECT_EQ(boxes.shown[0].title, Gbk(u8"提示"));
  }
  EXPECT_TRUE(HoldRunDirectory());
  EXPECT_EQ(boxes.shown.size(), 1u);
  EXPECT_TRUE(RunDirectoryLock().HeldElsewhere());
  // Held until the program's end, then free for the next one.
  InitGlobals();
  EXPECT_TRUE(RunDirectoryLock().HeldElsewhere());
  FreeGlobals();
  EXPECT_FALSE(RunDirectoryLock().HeldElsewhere());
  InitGlobals();
}

// VELMORA_HOME names the given path for the object's life.
class ScopedHome {
 public:
  explicit ScopedHome(const QString& path) : old_(qgetenv("VELMORA_HOME")) {
    setenv("VELMORA_HOME", path.toUtf8().constData(), 1);
  }
  ~ScopedHome() { setenv("VELMORA_HOME", old_.constData(), 1); }

 private:
  QByteArray old_;
};

// Every entry under a folder with its bytes: what a start wrote there.
std::map<QString, QByteArray> Entries(const QString& dir) {
  std::map<QString, QByteArray> entries;
  QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    entries[QDir(dir).relativeFilePath(path)] =
        it.fileInfo().isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  return entries;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// The real boxes as the user sees them: each is read once it is on screen and closed with its
// Cancel button, or OK when it has none.
class SeenBoxes : public QObject {
 public:
  struct Box {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString ok, cancel;
  };
  SeenBoxes() { qApp->installEventFilter(this); }
  ~SeenBoxes() override { qApp->removeEventFilter(this); }
  std::vector<Box> shown;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* box = qobject_cast<QMessageBox*>(watched);
    if (!box || event->type() != QEvent::Show) return false;
    QMetaObject::invokeMethod(
        this,
        [this, box = QPointer<QMessageBox>(box)] {
          if (!box) return;
          auto text = [&](QMessageBox::StandardButton which) {
            return box->button(which) ? box->button(which)->text() : QString();
          };
          shown.push_back({box->windowTitle(), box->text(), box->icon(), text(QMessageBox::Ok),
                           text(QMessageBox::Cancel)});
          (box->button(QMessageBox::Cancel) ? box->button(QMessageBox::Cancel)
                                            : box->button(QMessageBox::Ok))
              ->click();
        },
        Qt::QueuedConnection);
    return false;
  }
};

// A pid that no process has: a child that ended and was reaped.
pid_t GonePid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// The start-up as main runs it; what it installs is taken back after each test.
class ProgramStartTest : public ::testing::Test {
 protected:
  void TearDown() override {
    FreeGlobals();
    InitGlobals();
    MessageBox::SetPresenter(nullptr);
    for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
      QCoreApplication::removeTranslator(translator);
      delete translator;
    }
  }
  QTemporaryDir top_;
};

TEST_F(ProgramStartTest, MakesAMissingFolderAndHoldsIt) {
  const QString home = top_.path() + QStringLiteral("/not/yet");
  ScopedHome scoped(home);
  SeenBoxes boxes;
  ASSERT_TRUE(StartProgram());
  EXPECT_TRUE(QFileInfo(home).isDir());
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_TRUE(RunDirectoryLock().HeldElsewhere());

  // The program's boxes answer in its language.
  MessageBox::Show(Gbk(u8"确定要退出吗？"), Gbk(u8"提示"), MessageIcon::kQuestion,
                   MessageButtons::kOkCancel);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].ok, QStringLiteral(u"确定"));
  EXPECT_EQ(boxes.shown[0].cancel, QStringLiteral(u"取消"));

  // A second start on the folder: this process holds it, as far as the lock can tell.
  const auto before = Entries(top_.path());
  EXPECT_FALSE(StartProgram());
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[1].text, QStringLiteral(u"程序已在运行，数据目录：") + home);
  EXPECT_EQ(boxes.shown[1].title, QStringLiteral(u"提示"));
  EXPECT_EQ(boxes.shown[1].icon, QMessageBox::Warning);
  EXPECT_EQ(boxes.shown[1].ok, QStringLiteral(u"确定"));
  EXPECT_EQ(Entries(top_.path()), before);
}

TEST_F(ProgramStartTest, RemovesWhatKilledSavesLeft) {
  ScopedHome scoped(top_.path());
  const QString dead = QString::number(GonePid());
  // The test runner's own: a program that lives.
  const QString live = QString::number(::getppid());
  ASSERT_TRUE(QDir(top_.path()).mkdir(QStringLiteral(u"脚本")));
  const QByteArray account = "10001----x----3\r\n";
  for (const auto& [name, bytes] :
       {std::pair{QStringLiteral("Account.txt"), account},
        std::pair{QStringLiteral("Account.txt.tmp-") + dead, account},
        std::pair{QStringLiteral("Server.ini.tmp-") + dead, QByteArray("[Web]\r\n")},
        std::pair{QStringLiteral(u"脚本/3_10001.ini.tmp-") + dead, QByteArray("[x]\r\n")},
        std::pair{QStringLiteral("Account.txt.tmp-") + live, account},
        // Not what a save leaves: a name without one, a pid that is no number.
        std::pair{QStringLiteral(".tmp-") + dead, QByteArray("a")},
        std::pair{QStringLiteral("Server.ini.tmp-") + dead + u'x', QByteArray("b")}}) {
    WriteFile(top_.path() + u'/' + name, bytes);
  }
  auto expected = Entries(top_.path());
  for (const QString& gone : {QStringLiteral("Account.txt.tmp-") + dead,
                              QStringLiteral("Server.ini.tmp-") + dead,
                              QStringLiteral(u"脚本/3_10001.ini.tmp-") + dead}) {
    ASSERT_EQ(expected.erase(gone), 1u);
  }

  ASSERT_TRUE(StartProgram());
  auto after = Entries(top_.path());
  after.erase(QLatin1String(kRunDirectoryLockName));
  EXPECT_EQ(after, expected);
}

// A folder that cannot be made or held: the box names it and why, and the program ends having
// written nothing.
TEST_F(ProgramStartTest, AFolderThatCannotBeUsedEndsTheStart) {
  WriteFile(top_.path() + QStringLiteral("/file"), "a regular file");
  ASSERT_TRUE(QDir(top_.path()).mkdir(QStringLiteral("full")));
  const struct {
    const char* name;
    QString home;
    bool fill;
    QString text;
  } cases[] = {
      {"below a regular file", top_.path() + QStringLiteral("/file/a/b"), false,
       QStringLiteral(u"数据目录无法创建：")},
      {"a regular file", top_.path() + QStringLiteral("/file"), false,
       QStringLiteral(u"数据目录无法创建：")},
      {"a full disk", top_.path() + QStringLiteral("/full"), true,
       QStringLiteral(u"数据目录无法锁定：")},
  };
  bool no_full_disk = false;
  for (const auto& c : cases) {
    ScopedHome scoped(c.home);
    std::optional<ScopedFullFolder> full;
    if (c.fill) {
      full.emplace(c.home);
      if (!full->Mounted() || !full->Fill()) {
        no_full_disk = true;
        continue;
      }
    }
    const auto before = Entries(top_.path());
    SeenBoxes boxes;
    EXPECT_FALSE(StartProgram()) << c.name;
    ASSERT_EQ(boxes.shown.size(), 1u) << c.name;
    EXPECT_EQ(boxes.shown[0].text, c.text + c.home) << c.name;
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral(u"提示")) << c.name;
    EXPECT_EQ(boxes.shown[0].icon, QMessageBox::Warning) << c.name;
    EXPECT_EQ(boxes.shown[0].ok, QStringLiteral(u"确定")) << c.name;
    EXPECT_EQ(Entries(top_.path()), before) << c.name;
  }
  if (no_full_disk) GTEST_SKIP() << "a full disk needs a mount (root)";
}

// Nothing can be written there, so no second program could harm the first: it runs.
TEST_F(ProgramStartTest, AReadOnlyFolderIsUsedWithoutALock) {
  ScopedHome scoped(top_.path());
  ScopedFullFolder mount(top_.path());
  if (!mount.Mounted()) GTEST_SKIP() << "a read-only folder needs a mount (root)";
  WriteFile(top_.path() + QStringLiteral("/Account.txt"), "10001----x----3\r\n");
  ASSERT_EQ(::mount(nullptr, QFile::encodeName(top_.path()).constData(), nullptr,
                    MS_REMOUNT | MS_RDONLY, nullptr),
            0);
  SeenBoxes boxes;
  EXPECT_TRUE(StartProgram());
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_FALSE(QFileInfo::exists(top_.path() + u'/' + QLatin1String(kRunDirectoryLockName)));
}

class AppSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { g_app = AppRecord(); }
  void TearDown() override { g_app = AppRecord(); }
  ScopedRunDirectory run_dir_;
};

TEST_F(AppSettingsTest, WithoutTheFileTheServiceAndKeyAreEmpty) {
  FillAppRecord();
  EXPECT_EQ(g_app.portal_app_id, "100616996");
  EXPECT_EQ(g_app.game_code, "Vuze");
  EXPECT_EQ(g_app.service_url, "");
  EXPECT_EQ(g_app.hosting_key, "");
  // No site, no page: the new-version message names no address of its own making.
  EXPECT_EQ(g_app.download_url, "");
  EXPECT_EQ(g_app.ad_kind, "");
}

TEST_F(AppSettingsTest, ValuesComeFromTheSettingsFileInTheRunDirectory) {
  ASSERT_TRUE(WriteFileAtomically(RunDirPath({"Velmora.ini"}),
                                  Gbk(u8"[QQ空间]\r\n服务地址=http://other.example/\r\n"
                                      u8"[服务]\r\n服务地址=http://service.example/api.php\r\n"
                                      u8"下载站点=http://soft.example/\r\n托管密钥=k3y\r\n广告类别=vz\r\n")));
  FillAppRecord();
  EXPECT_EQ(g_app.service_url, "http://service.example/api.php");
  EXPECT_EQ(g_app.hosting_key, "k3y");
  EXPECT_EQ(g_app.download_url, "http://soft.example/login_goto.php?soft=Vuze");
  EXPECT_EQ(g_app.game_code, "Vuze");
  EXPECT_EQ(g_app.ad_kind, "vz");
}

}  // namespace
