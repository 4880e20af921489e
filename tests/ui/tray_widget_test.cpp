// Hiding the main window to the tray and toggling it with the hot key, on a stand-in tray.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

#include <memory>
#include <string>
#include <vector>

#include "core/account_list.h"
#include "core/account_settings.h"
#include "core/app_record.h"
#include "core/hot_key_choice.h"
#include "platform/profile_file.h"
#include "platform/run_directory.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"
#include "ui/main_window.h"
#include "ui/tray_icon.h"

namespace {

// Records whether Set or Remove was called last and the last tooltip given, while Available
// returns what the constructor was given.
class FakeTrayIcon : public TrayIcon {
 public:
  explicit FakeTrayIcon(bool available) : available_(available) {}
  bool Available() const override { return available_; }
  void Set(const QString& tooltip) override {
    set_ = true;
    tooltip_ = tooltip;
  }
  void Remove() override { set_ = false; }
  bool IsSet() const override { return set_; }
  QString tooltip() const { return tooltip_; }

 private:
  bool available_;
  bool set_ = false;
  QString tooltip_;
};

class TrayTest : public ::testing::Test {
 protected:
  // Clears the sessions, selection and the two settings the window reads, then builds a window
  // whose tray is available.
  void SetUp() override {
    ReleaseAllSessions();
    g_selected_account = 0;
    g_app.hide_tray_icon = 0;
    g_app.hotkey_id = 0;
    Make(true);
  }
  void TearDown() override {
    window_.reset();
    ReleaseAllSessions();
    g_selected_account = 0;
    g_app.hide_tray_icon = 0;
  }
  // The old window goes first; tray_ points into the icon the new window now owns and stays valid
  // only until the next Make or TearDown.
  void Make(bool tray_available) {
    window_.reset();
    window_ = std::make_unique<MainWindow>();
    auto tray = std::make_unique<FakeTrayIcon>(tray_available);
    tray_ = tray.get();
    window_->UseTrayIcon(std::move(tray));
    window_->show();
  }
  // The handler is called directly after the state change, so each test knows when hiding to the
  // tray happens.
  void Minimise() {
    window_->setWindowState(Qt::WindowMinimized);
    window_->OnMainWindowPositionChanged();
  }
  // Visible alone is not enough: a minimised window still counts as visible.
  bool Shown() const { return window_->isVisible() && !window_->isMinimized(); }

  ScopedRunDirectory run_directory_;
  RecordingMessageBoxes boxes_;
  FakeHotKeyRegistrar keys_;
  std::unique_ptr<MainWindow> window_;
  FakeTrayIcon* tray_ = nullptr;
};

TEST_F(TrayTest, MinimisingHidesBehindTheIconWithTheSelectedAccountInItsTooltip) {
  Minimise();
  EXPECT_TRUE(window_->isHidden());
  EXPECT_TRUE(tray_->IsSet());
  // With no account selected the tooltip is the bare name; once one is, a hyphen and its account
  // key follow, as Velmora-10001 below.
  EXPECT_EQ(tray_->tooltip(), QStringLiteral("Velmora"));
  tray_->on_click();
  EXPECT_TRUE(Shown());
  EXPECT_FALSE(tray_->IsSet());

  AccountSession login;
  login.connection.account_key = "10001";
  // AddSession returns the 1-based number used as the selection.
  g_selected_account = AddSession(login);
  Minimise();
  EXPECT_EQ(tray_->tooltip(), QStringLiteral("Velmora-10001"));
}

TEST_F(TrayTest, WithoutATrayMinimisingLeavesTheWindowMinimised) {
  Make(false);
  Minimise();
  EXPECT_TRUE(window_->isVisible());
  EXPECT_TRUE(window_->isMinimized());
  EXPECT_FALSE(tray_->IsSet());
}

TEST_F(TrayTest, TheHotKeyTogglesTheWindow) {
  const struct {
    const char* name;
    int hide_tray_icon;
    bool icon_while_hidden;
  } cases[] = {{"with icon", 0, true}, {"without icon", 1, false}};
  for (const auto& c : cases) {
    g_app.hide_tray_icon = c.hide_tray_icon;
    window_->OnHotKeyPressed();
    EXPECT_TRUE(window_->isHidden()) << c.name;
    EXPECT_EQ(tray_->IsSet(), c.icon_while_hidden) << c.name;
    window_->OnHotKeyPressed();
    EXPECT_TRUE(Shown()) << c.name;
    EXPECT_FALSE(tray_->IsSet()) << c.name;
  }
  // Minimised and hidden behind the icon: the key brings it back and takes the icon away.
  g_app.hide_tray_icon = 1;
  Minimise();
  window_->OnHotKeyPressed();
  EXPECT_TRUE(Shown());
  EXPECT_FALSE(tray_->IsSet());
  // Minimised but still shown: restored, not hidden.
  window_->setWindowState(Qt::WindowMinimized);
  // A minimised window that is still shown comes back from the key rather than being hidden.
  window_->OnHotKeyPressed();
  EXPECT_TRUE(Shown());
}

TEST_F(TrayTest, AWindowHiddenWithoutIconIsNotLeftOutOfReachWhenItsKeyEnds) {
  for (bool available : {true, false}) {
    Make(available);
    g_app.hide_tray_icon = 1;
    window_->OnHotKeyPressed();
    ASSERT_TRUE(window_->isHidden());
    ASSERT_FALSE(tray_->IsSet());
    // Hiding without an icon leaves a hook for when the key ends; calling it here acts as that
    // end.
    ASSERT_TRUE(g_on_hot_key_released);
    g_on_hot_key_released();
    // With a tray the window stays hidden but gets its icon; without one it is shown again, so in
    // both cases the user can still reach it.
    if (available) {
      EXPECT_TRUE(window_->isHidden());
      EXPECT_TRUE(tray_->IsSet());
    } else {
      EXPECT_TRUE(Shown());
    }
  }
}

TEST_F(TrayTest, ALaterLoginsRefusedKeyGivesAWindowHiddenWithoutIconItsIcon) {
  g_app.hide_tray_icon = 1;
  window_->OnHotKeyPressed();
  ASSERT_FALSE(tray_->IsSet());
  AccountSession login;
  login.connection.account_key = "10002";
  // AddSession's 1-based number, less one, indexes g_sessions.
  auto session = g_sessions[static_cast<size_t>(AddSession(login) - 1)];
  ProfileFile file(AccountSettingsFilePath(*session));
  // The account's settings file asks for hot key 4 in the 热键 section; the 脚本 folder is created
  // first so the save can succeed.
  file.Set("热键", "KEY", "4");
  ASSERT_TRUE(QDir().mkpath(RunDirPath({"脚本"})) && file.Save());
  // The registrar refuses the key, so loading the settings leaves hotkey_id at 0 and the hidden
  // window gets its icon.
  keys_.refuse = true;
  LoadAccountSettings(*session);
  EXPECT_EQ(g_app.hotkey_id, 0);
  EXPECT_TRUE(window_->isHidden());
  EXPECT_TRUE(tray_->IsSet());
}

}  // namespace
