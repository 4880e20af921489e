// The settings window against the loopback game server: the passed-missions refill with its
// wait, and a saved file loaded by the account's next login.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "core/account_list.h"
#include "core/account_settings.h"
#include "core/game_data.h"
#include "core/protocol.h"
#include "link/game_login.h"
#include "platform/wait_pumping.h"
#include "tests/fakes/fake_game_server.h"
#include "tests/fakes/fake_link.h"
#include "tests/support/test_doubles.h"
#include "tests/support/wait_countdown_ticker.h"
#include "ui/settings_window.h"

namespace {

// Module name the fake server keys the get_sections handler by; AnswerTownFive and the silencing
// in ClosingOrLosingTheAccountDuringTheWait must use this same name to reach the window's
// requests.
constexpr char kMission[] = "Mod_Mission_Base";

QString Q(const char16_t* text) { return QString::fromUtf16(text); }

// Sends the press and the release straight to the widget with sendEvent, so the key is handled
// before the call returns; on a combo box the selection moves through its own key handling, as a
// user's key press moves it, not through setCurrentIndex alone.
void KeyClick(QWidget* target, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &press);
  QCoreApplication::sendEvent(target, &release);
}

// Delivers pending DeferredDelete events, so a window that scheduled its own deletion is destroyed
// now and window_ reads null.
void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class SettingsWindowE2eTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProtocolTables(); }

  // Sessions are released first, so an account left by another test cannot take the index LogIn
  // expects.
  void SetUp() override {
    ReleaseAllSessions();
    server_ = std::make_unique<FakeGameServer>();
    server_->SetZeroReplies(true);
    // Sections 41 and 51 carry 4 and 5 in their last slot, and missions 401/402 name section 41
    // and 501/502 name section 51, so towns D and E each own two missions: d1:401,d2:402 and
    // e1:501,e2:502.
    g_game_data.towns = ParseJson(
        R"({"1":[0,"A",0,1],"2":[0,"B",0,2],"3":[0,"C",0,3],"4":[0,"D",0,4],"5":[0,"E",0,5]})");
    g_game_data.sections = ParseJson(R"({"41":[0,0,4],"51":[0,0,5]})");
    g_game_data.missions = ParseJson(
        R"({"401":[41,0,0,0,0,0,0,"d1",0],"402":[41,0,0,0,0,0,0,"d2",0],)"
        R"("501":[51,0,0,0,0,0,0,"e1",0],"502":[51,0,0,0,0,0,0,"e2",0]})");
  }
  // Deletes any open settings window and flushes it before clearing sessions and the shared
  // globals, so the next test starts with no accounts and no game data.
  void TearDown() override {
    delete CurrentSettingsWindow();
    Flush();
    ReleaseAllSessions();
    g_selected_account = 0;
    g_game_data = GameData();
  }

  // Lists and links account 10001 on the fake server and selects it; EXPECT rather than ASSERT
  // lets the test run on if the link does not open.
  std::shared_ptr<AccountSession> LogIn() {
    auto session = ListFakeSession("10001", *server_);
    EXPECT_TRUE(OpenFakeLink(*session, *server_));
    g_selected_account = IndexOfSession(session);
    return session;
  }

  // The reply to get_sections for town 5; the other towns get none.
  void AnswerTownFive() {
    // Only the request [5] is answered; any other town gets an empty FakeAnswer, so its refill
    // waits until its countdown runs out. The reply puts 502 before 501, so the game's order can
    // be told apart from the game data's e1,e2 order.
    server_->AnswerWith(kMission, "get_sections", [this](const FakeRequest& r) {
      if (r.values != "[5]") return FakeAnswer{};
      return FakeAnswer{
          FakeSend{server_->Frame(kMission, "get_sections", "[[[502,1,0,0],[501,1,0,0]]]")}};
    });
  }

  void Open() {
    ShowSettingsWindow(nullptr);
    window_ = CurrentSettingsWindow();
    ASSERT_TRUE(window_);
    map_ = window_->findChild<QComboBox*>(Q(u"主线地图框"));
    missions_ = window_->findChild<QComboBox*>(Q(u"主线图框"));
    passed_ = window_->findChild<QCheckBox*>(Q(u"已过副本框"));
  }

  // Chooses the town at this position with one key press, as the user does; a ticked
  // passed-missions box makes the choice wait for the game.
  void ChooseTown(int position, bool await = true) {
    // Starts one item before the target and presses Down, or starts at item 1 and presses Home for
    // position 0, so the last step is a key press. Example: position 4 sets index 3, and Down
    // lands on index 4, town E.
    map_->setCurrentIndex(position == 0 ? 1 : position - 1);
    KeyClick(map_, position == 0 ? Qt::Key_Home : Qt::Key_Down);
    // The timer in TheLastOfTwoQuickChoicesWins already runs inside a wait, so it passes false.
    if (await) AwaitRefills();
  }

  // A refill runs in a fiber of its own: the click may return before its wait has ended.
  void Click(QAbstractButton* button) {
    button->click();
    AwaitRefills();
  }
  // Pumps events until the window is gone or has no refill waiting; a null QPointer counts as
  // done, which the closing cases need, and the 60000 bound turns a refill that never ends into a
  // failed assertion.
  void AwaitRefills() {
    ASSERT_TRUE(WaitPumpingUntil([this] { return !window_ || !window_->MissionRefillWaiting(); },
                                 60000));
  }

  // Each item as text:data joined by commas, so one comparison checks order, names and mission
  // ids.
  QString Missions() const {
    QStringList items;
    for (int i = 0; i < missions_->count(); ++i)
      items << missions_->itemText(i) + ":" + missions_->itemData(i).toString();
    return items.join(u',');
  }

  // The values of each get_sections request, in the order the server got them, showing which towns
  // were asked and how often.
  std::vector<std::string> SectionRequests() const {
    std::vector<std::string> values;
    for (const FakeRequest& r : server_->Requests())
      if (r.action == "get_sections") values.push_back(r.values);
    return values;
  }

  std::unique_ptr<FakeGameServer> server_;
  RecordingMessageBoxes boxes_;
  // Its expired() count shows whether a refill's wait ran out rather than being answered.
  WaitCountdownTicker ticker_{50};
  QPointer<SettingsWindow> window_;
  QComboBox* map_ = nullptr;
  QComboBox* missions_ = nullptr;
  QCheckBox* passed_ = nullptr;
};

TEST_F(SettingsWindowE2eTest, PassedMissionsComeFromTheGame) {
  AnswerTownFive();
  auto session = LogIn();
  session->activity.sections.resize(1);
  // Mission 401 in the account's section list is the only passed mission town D has.
  session->activity.sections[0].mission_id = 401;
  Open();
  EXPECT_EQ(Missions(), "d1:401,d2:402");

  // Town 4 gets no answer: after the wait the box lists what the section list holds.
  Click(passed_);
  EXPECT_EQ(SectionRequests(), std::vector<std::string>{"[4]"});
  // The list came after the wait ran out, not from a reply.
  EXPECT_GE(ticker_.expired(), 1);
  EXPECT_EQ(Missions(), "d1:401");

  ChooseTown(4);
  EXPECT_EQ(SectionRequests(), (std::vector<std::string>{"[4]", "[5]"}));
  // Town E is answered: its passed missions are listed in the reply's order, 502 then 501, and the
  // first is selected.
  EXPECT_EQ(Missions(), "e2:502,e1:501");
  EXPECT_EQ(missions_->currentIndex(), 0);

  Click(passed_);
  // Unticking lists town E from the game data, e1 before e2, and the unchanged request count shows
  // that no new request was sent.
  EXPECT_EQ(Missions(), "e1:501,e2:502");
  EXPECT_EQ(SectionRequests().size(), 2u);
}

TEST_F(SettingsWindowE2eTest, TheLastOfTwoQuickChoicesWins) {
  AnswerTownFive();
  auto session = LogIn();
  Open();
  passed_->setChecked(true);
  // Town 4 waits in vain; town 5 is chosen meanwhile and answered.
  QTimer::singleShot(150, window_, [this] { ChooseTown(4, false); });
  // While town D (position 3) waits in vain, the timer chooses town E without awaiting; the outer
  // wait ends only when no refill waits, so the later choice and its answer win.
  ChooseTown(3);
  EXPECT_EQ(SectionRequests(), (std::vector<std::string>{"[4]", "[5]"}));
  EXPECT_EQ(map_->currentData().toInt(), 5);
  EXPECT_EQ(Missions(), "e2:502,e1:501");
}

TEST_F(SettingsWindowE2eTest, ClosingOrLosingTheAccountDuringTheWait) {
  enum What { kSave, kCancel, kRemove };
  for (What what : {kSave, kCancel, kRemove}) {
    // Cleared each round so that LogIn's account is at index 1, the index RemoveAccount(1)
    // removes.
    ReleaseAllSessions();
    server_->Silence(kMission, "get_sections");
    auto session = LogIn();
    session->settings.main_mission_id = 402;
    session->settings_loaded = true;
    session->activity.sections.resize(1);
    session->activity.sections[0].mission_id = 501;
    Open();
    ASSERT_EQ(missions_->currentText(), "d2");
    bool during_wait = false;
    QTimer::singleShot(150, window_, [&, what] {
      // Records that the connection's wait countdown is running when the action fires, so each
      // action lands mid-wait.
      during_wait = session->connection.wait_countdown > 0;
      if (what == kSave) window_->findChild<QPushButton*>(Q(u"保存按钮"))->click();
      if (what == kCancel) window_->close();
      if (what == kRemove) RemoveAccount(1);
    });
    Click(passed_);
    EXPECT_TRUE(during_wait) << what;
    Flush();
    if (what == kRemove) {
      ASSERT_TRUE(window_);
      // After the removal the window stays open and lists town D's full list again; it is deleted
      // here because the next round's Open would otherwise return this same window.
      EXPECT_EQ(Missions(), "d1:401,d2:402");
      delete window_;
      continue;
    }
    EXPECT_FALSE(window_) << what;
    // Saving or closing mid-wait leaves the window gone and the record's mission 402 as it was.
    EXPECT_EQ(session->settings.main_mission_id, 402) << what;
  }
}

// Flattens each key into key=value: its number if set, else its text, else empty, with a JSON
// value overriding both, so one comparison covers every key.
std::vector<std::string> SettingTexts(AccountSettings settings) {
  std::vector<std::string> texts;
  for (const AccountSettingKey& k : AccountSettingKeys(settings)) {
    std::string value = k.number ? std::to_string(*k.number) : k.text ? *k.text : "";
    if (k.json) value = k.json->ToString();
    texts.push_back(k.key + "=" + value);
  }
  return texts;
}

TEST_F(SettingsWindowE2eTest, TheSavedFileIsWhatTheNextLoginLoads) {
  auto session = LogIn();
  ASSERT_EQ(LoadAccountData(*session), 1);
  ASSERT_TRUE(session->settings_loaded);
  Open();
  window_->findChild<QCheckBox*>(Q(u"六道框"))->click();
  window_->findChild<QLineEdit*>(Q(u"主线时间框"))->setText("06:30");
  window_->findChild<QPushButton*>(Q(u"保存按钮"))->click();
  Flush();
  const std::vector<std::string> saved = SettingTexts(session->settings);
  // Removing the only account empties g_sessions, so the next LogIn builds a fresh session that
  // has read nothing.
  RemoveAccount(1);
  ASSERT_TRUE(g_sessions.empty());

  auto again = LogIn();
  EXPECT_FALSE(again->settings_loaded);
  ASSERT_EQ(LoadAccountData(*again), 1);
  // The fresh load gives the same text for every key, including auto_tower 1 and the time set in
  // the edit box.
  EXPECT_EQ(SettingTexts(again->settings), saved);
  EXPECT_EQ(again->settings.auto_tower, 1);
  EXPECT_EQ(again->settings.main_mission_start_time, "06:30");
}

}  // namespace
