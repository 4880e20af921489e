// The about window: its controls, the read-me in place of the about text, and its openings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <string>

#include "app/program_globals.h"
#include "core/app_record.h"
#include "platform/file_io.h"
#include "platform/run_directory.h"
#include "platform/text_codec.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"
#include "ui/about_window.h"
#include "ui/main_window.h"
#include "ui/start_up.h"

namespace {

class AboutWindowTest : public ::testing::Test {
 protected:
  AboutWindowTest() { InitGlobals(); }
  ~AboutWindowTest() override {
    // Puts back a default StartUpWindows before the globals are freed, so an about window
    // installed by one test does not open at start-up in the next.
    g_start_up_windows = StartUpWindows();
    FreeGlobals();
  }
  // As the edit box holds a text: its lines end in LF alone.
  static QString Shown(const std::string& text) {
    // The files use CR LF, so expected texts drop '\r' before they are compared with the box.
    return TextToQString(text).remove(QLatin1Char('\r'));
  }
  // Built again on each call, so it reflects the current g_app.download_url.
  static QString BuiltIn() { return Shown(BuiltInAboutText()); }
  ScopedRunDirectory run_dir_;
};

TEST_F(AboutWindowTest, ControlsOfTheDesign) {
  AboutWindow about;
  EXPECT_EQ(about.windowTitle(), QStringLiteral(u"关于"));
  EXPECT_EQ(about.size(), QSize(605, 462));
  auto* banner = about.findChild<QLabel*>(QStringLiteral(u"图片框1"));
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(banner->geometry(), QRect(0, 0, 600, 80));
  EXPECT_EQ(banner->pixmap().size(), QSize(600, 80));
  auto* group = about.findChild<QGroupBox*>(QStringLiteral(u"分组框1"));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->title(), QStringLiteral(u"使用说明"));
  EXPECT_EQ(about.textBox()->parentWidget(), group);
  EXPECT_TRUE(about.textBox()->isReadOnly());
  auto* ok = about.findChild<QPushButton*>(QStringLiteral(u"按钮1"));
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->text(), QStringLiteral(u"确定"));
}

TEST_F(AboutWindowTest, BuiltInTextNamesTheProgramAndTheDownloadPage) {
  const QString plain = BuiltIn();
  EXPECT_TRUE(plain.contains(QStringLiteral("Velmora")));
  EXPECT_TRUE(plain.contains(QStringLiteral("1.11 build 1202")));
  // No link appears until a download address is set. Once one is set, the same call includes it.
  EXPECT_FALSE(plain.contains(QStringLiteral("http")));
  g_app.download_url = "http://soft.example/login_goto.php?soft=Vuze";
  EXPECT_TRUE(BuiltIn().contains(QStringLiteral("http://soft.example/login_goto.php?soft=Vuze")));
}

TEST_F(AboutWindowTest, ReadmeWithTheMarkerTakesThePlaceOfTheAboutText) {
  const std::string marked = Gbk(u8"Velmora使用说明\r\n第一条：<b>不是标记</b>\r\n");
  std::string big = marked;
  // The marked text padded with 'x' to one byte past kReadmeLimit, next to a copy of exactly
  // kReadmeLimit bytes. The limit itself is still shown, and one byte more falls back.
  big.resize(kReadmeLimit + 1, 'x');
  std::string at_limit = marked;
  at_limit.resize(kReadmeLimit, 'x');
  const struct {
    const char* name;
    const std::string* file;  // nullptr: no file
    bool shown;
  } cases[] = {
      {"marker", &marked, true},
      {"exactly the limit", &at_limit, true},
      {"over the limit", &big, false},
      {"no file", nullptr, false},
  };
  // The marker is case-sensitive and needs the name before 使用说明, so both of these texts fall back
  // to the built-in text.
  const std::string other_case = Gbk(u8"velmora使用说明\r\n");
  const std::string no_marker = Gbk(u8"使用说明\r\n");
  const QString path = RunDirPath({kReadmeFileName});
  for (const auto& c : cases) {
    // Removed before each case, so the "no file" case really has none and an earlier case's file
    // does not linger.
    QFile::remove(path);
    if (c.file) {
      ASSERT_TRUE(WriteFileAtomically(path, *c.file));
    }
    AboutWindow about;
    EXPECT_EQ(about.textBox()->toPlainText(), c.shown ? Shown(*c.file) : BuiltIn())
        << c.name;
  }
  for (const std::string* file : {&other_case, &no_marker}) {
    ASSERT_TRUE(WriteFileAtomically(path, *file));
    AboutWindow about;
    EXPECT_EQ(about.textBox()->toPlainText(), BuiltIn()) << *file;
  }
}

// Clicks "确定" of the about window that is open modally, once it is; its owner, or nullptr
// when none was open.
void CloseAboutWhenOpen(QWidget** owner) {
  // A zero-delay timer only fires once an event loop runs, here the modal loop inside the call
  // that opens the window. It records the owner and then clicks 确定 to end that loop.
  QTimer::singleShot(0, [owner] {
    auto* about = qobject_cast<AboutWindow*>(QApplication::activeModalWidget());
    *owner = about ? about->parentWidget() : nullptr;
    if (about) about->findChild<QPushButton*>(QStringLiteral(u"按钮1"))->click();
  });
}

TEST_F(AboutWindowTest, OpensModallyFromTheMenuAndGoesWithItsButton) {
  InstallAboutWindow();
  MainWindow window;
  window.show();
  QWidget* owner = nullptr;
  CloseAboutWhenOpen(&owner);
  window.OnAboutMenu();
  EXPECT_EQ(owner, &window);
  // Runs pending deferred deletes, so a closed window scheduled for deletion is gone before the
  // children are counted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(window.findChildren<AboutWindow*>().size(), 0);

  // Start-up shows it last, anew.
  owner = nullptr;
  // owner was reset first, so a match proves that start-up opened a new window rather than reusing
  // the old result.
  CloseAboutWhenOpen(&owner);
  OnMainWindowCreated(window);
  EXPECT_EQ(owner, &window);
}

}  // namespace
