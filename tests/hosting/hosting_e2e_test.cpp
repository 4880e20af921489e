// The hosting client against a loopback hosting peer that ciphers with libcrypto: the server
// choice, the frames and keys on the wire, the two commands on an account that is online on the
// fake game server, and the replies in whatever shape they arrive.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "automation/account_commands.h"
#include "automation/automation_cycle.h"
#include "automation/scheduling_timers.h"
#include "core/account_list.h"
#include "core/account_settings.h"
#include "core/app_record.h"
#include "core/app_settings.h"
#include "core/game_clock.h"
#include "core/program_settings.h"
#include "core/protocol.h"
#include "hosting/hosting_commands.h"
#include "hosting/hosting_link.h"
#include "hosting/hosting_replies.h"
#include "hosting/hosting_servers.h"
#include "link/game_link.h"
#include "login/account_file.h"
#include "platform/fiber.h"
#include "platform/game_socket.h"
#include "platform/profile_file.h"
#include "platform/run_directory.h"
#include "platform/wait_pumping.h"
#include "tests/fakes/fake_game_server.h"
#include "tests/fakes/fake_hosting_peer.h"
#include "tests/fakes/fake_link.h"
#include "tests/fakes/http_test_server.h"
#include "tests/fakes/openssl_rc4.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_countdown_ticker.h"
#include "ui/main_window.h"
#include "ui/settings_window.h"
#include "ui/start_up.h"
#include "ui/widget_message_box.h"

namespace {

using Texts = std::vector<std::string>;

// The account's game URL and cookies travel as the second and third fields of the "login2"
// request, and the URL as the second field of "off". The log test also treats both as the secrets
// that must not reach the log file, the log or any box.
constexpr char kGameUrl[] = "http://s7.game.example/play.php?sid=77&k=aa";
constexpr char kCookies[] = "uin=o0123; skey=@Sk3yZ";

// Each test starts with one listed fake session "10001", linked to the fake game server, with row
// 1 stopped and the hosting address pointing at peer_. Hooks record every panel, button and
// menu-item call so that tests can check them.
class HostingTest : public ::testing::Test {
 protected:
  // The protocol tables are loaded once for the whole suite, before any session is listed or any
  // fake link is opened.
  static void SetUpTestSuite() { LoadProtocolTables(); }

  void SetUp() override {
    // Working in a fresh temporary directory keeps files that the tests write by relative path,
    // such as the server list, apart from every other test.
    QDir::setCurrent(current_.path());
    // Sessions left over from an earlier test are released first, so the fake session becomes row
    // 1.
    ReleaseAllSessions();
    // The game code is the second part of every request body, as in "login2@#$Vuze@#$…", and the
    // peer reports it back as game_code.
    g_app.game_code = "Vuze";
    game_ = std::make_unique<FakeGameServer>();
    session_ = ListFakeSession("10001", *game_);
    ASSERT_TRUE(OpenFakeLink(*session_, *game_));
    session_->connection.game_url = kGameUrl;
    session_->connection.cookies = kCookies;
    // With sign-in on, the default script that login2 carries says "自动签到":true. The reconnect flag
    // starts at 1 so the reconnect test can check that a hand-over leaves it unchanged.
    session_->settings.auto_zone_sign_in = 1;
    session_->settings.auto_reconnect = 1;
    // A stopped row is what OnHostingMenu accepts. Running and paused rows are refused, as
    // RefusalsSendNothing shows.
    SetRowState(1, kRunStateStopped);
    // Tests that clear g_app.hosting_host after this see the "请选择托管服务器" refusal instead of a
    // connection.
    UsePeer(peer_);
    // The hooks capture this, so TearDown must reset them before the fixture is destroyed.
    g_hosting_entry_hooks.set_panel_height = [this](int h) { panel_heights_.push_back(h); };
    g_hosting_entry_hooks.show_panel = [this] { ++panel_shown_; };
    g_hosting_entry_hooks.enable_hosting_button = [this](bool on) { button_.push_back(on); };
    g_hosting_entry_hooks.enable_stop_hosting_item = [this](bool on) { stop_item_.push_back(on); };
  }
  void TearDown() override {
    // The hosting link is reset before the sessions and the global record, so no later test
    // inherits a connection to this test's peer.
    ResetHostingLink();
    ReleaseAllSessions();
    g_hosting_entry_hooks = {};
    // Resetting the record drops the host, port, keys and game code this test set, so none of them
    // reaches the next test.
    g_app = AppRecord();
    QDir::setCurrent(old_current_);
  }

  static void UsePeer(const FakeHostingPeer& peer) {
    // The host comes from the fake peer class and the port from the given instance. Two peers
    // therefore differ only by port, as the server-choice test relies on.
    g_app.hosting_host = FakeHostingPeer::Host();
    g_app.hosting_port = peer.Port();
  }
  // The peer takes every account handed to it ("suc_login"), and answers nothing else.
  void AcceptHandOvers() {
    // Only login2 gets an answer. The reply payload is the account field followed by level 45,
    // experience 9000, a state and an action. These produce texts such as "10001等级：45" that later
    // tests look for.
    peer_.AnswerWith([this](const HostingPeerRequest& r) {
      if (r.command != "login2") return HostingPeerAnswer{};
      return HostingPeerAnswer{{peer_.ReplyFrame("suc_login", r.fields[0] + "|45|9000|在线|挖矿")}};
    });
  }
  bool GameLinkOpen() const {
    // The socket is checked for null first, because an accepted hand-over drops it; the hosted
    // cases check EXPECT_FALSE(socket).
    return session_->connection.socket && session_->connection.socket->IsConnected();
  }
  Texts BoxTexts() const {
    // The texts keep the order in which the boxes were shown. Tests compare them with whole
    // expected lists, so an extra or missing box fails.
    Texts texts;
    for (const MessageRequest& r : boxes_.shown) texts.push_back(r.text);
    return texts;
  }
  // Connects the link and has the peer send `send` on it; waits for `boxes` boxes.
  bool Receive(HostingPeerSend send, size_t boxes) {
    // This returns false if the client cannot connect or the peer never accepts the link. With
    // boxes equal to 0 the wait succeeds at once, so the long-frame test waits for its log line
    // itself.
    if (!ConnectHostingServer() || !peer_.WaitForConnections(1)) return false;
    peer_.Push(std::move(send));
    return WaitPumpingUntil([&] { return boxes_.shown.size() >= boxes; }, 5000);
  }

  // This is captured when the fixture is constructed, before SetUp changes directory, so TearDown
  // can go back to it.
  QString old_current_ = QDir::currentPath();
  // The temporary directory is removed when the fixture is destroyed. SetUp has made it current.
  QTemporaryDir current_;
  ScopedRunDirectory run_dir_;
  RecordingLogBox log_;
  RecordingMessageBoxes boxes_;
  FakeHostingPeer peer_;
  std::unique_ptr<FakeGameServer> game_;
  // Shared ownership lets the fiber in the thirty-second test keep the session alive, even past a
  // failed case.
  std::shared_ptr<AccountSession> session_;
  std::vector<int> panel_heights_;
  int panel_shown_ = 0;
  // Each entry is one call to enable_hosting_button with its argument, so {false} means exactly
  // one call that turned the button off.
  std::vector<bool> button_;
  std::vector<bool> stop_item_;
};

// ---- The frames on the wire

TEST_F(HostingTest, RequestCarriesTheAccountUnderBothLayers) {
  // An empty frame_key leaves the program setting alone, so both sides use
  // kDefaultHostingFrameKey. An empty inner_key is given to the client and the peer alike.
  const struct {
    const char* name;
    const char* inner_key;
    const char* frame_key;  // the setting, "" for none
    int32_t sign_in;
  } cases[] = {
      {"plain payload", "", "", 1},
      {"no sign-in", "", "", 0},
      {"inner key", "k3y!", "", 1},
      {"another frame key on both sides", "", "Zq9#long-frame-key", 1},
  };
  for (const auto& c : cases) {
    ResetHostingLink();
    // The peer keeps every request of the test, so the count taken before sending tells which
    // request belongs to this case.
    const size_t before = peer_.RequestCount();
    // The setting and the peer get the same frame key, so the peer can open the frame and report
    // its command and fields.
    if (*c.frame_key) SetProgramSetting(kAppSettingsSection, "托管帧密钥", c.frame_key);
    const std::string frame_key = *c.frame_key ? c.frame_key : kDefaultHostingFrameKey;
    peer_.SetFrameKey(frame_key);
    peer_.SetInnerKey(c.inner_key);
    g_app.hosting_key = c.inner_key;
    session_->settings.auto_zone_sign_in = c.sign_in;
    ASSERT_EQ(SendHostingStart(*session_), 1) << c.name;
    ASSERT_TRUE(peer_.WaitForRequests(before + 1)) << c.name;
    const HostingPeerRequest r = peer_.Requests().back();
    // The fourth field is a GBK-encoded JSON script whose 自动签到 follows the account's
    // auto_zone_sign_in: 1 gives true and 0 gives false.
    const std::string script =
        c.sign_in ? Gbk(u8R"({"jb":{"自动签到":true}})") : Gbk(u8R"({"jb":{"自动签到":false}})");
    EXPECT_EQ(r.command, "login2") << c.name;
    EXPECT_EQ(r.game_code, "Vuze") << c.name;
    EXPECT_EQ(r.fields, (Texts{"10001", kGameUrl, kCookies, script})) << c.name;
    // Whatever the key, the frame itself starts with the "STA" mark and ends with "END". Only what
    // lies between them is ciphered with the frame key.
    EXPECT_EQ(r.frame.substr(0, 3), "STA") << c.name;
    EXPECT_EQ(r.frame.substr(r.frame.size() - 3), "END") << c.name;
    const std::string plain = std::string("10001|") + kGameUrl + "|" + kCookies + "|" + script;
    // The inner layer covers only the fields joined by '|'. The command and the game code stay
    // readable ahead of it, separated by "@#$".
    EXPECT_EQ(r.body, "login2@#$Vuze@#$" + OpenSslRc4(c.inner_key, plain)) << c.name;
    // With a nonempty inner key, the cookie text must not appear in clear anywhere in the body.
    if (*c.inner_key) {
      EXPECT_EQ(r.body.find(kCookies), std::string::npos) << c.name;
    }
    // The default is written back after each case, so the next case and later tests start from it.
    SetProgramSetting(kAppSettingsSection, "托管帧密钥", kDefaultHostingFrameKey);
  }
  EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(HostingTest, PeerWithAnotherFrameKeyGetsNoReplyReported) {
  // The peer's frame key differs from the client's default. The peer cannot read the request, and
  // the client cannot read the peer's "msg_login" frame either.
  peer_.SetFrameKey("Other");
  peer_.AnswerWith([this](const HostingPeerRequest&) {
    return HostingPeerAnswer{{peer_.ReplyFrame("msg_login", "10001|ok")}};
  });
  ASSERT_EQ(SendHostingStop(*session_), 1);
  ASSERT_TRUE(peer_.WaitForRequests(1));
  EXPECT_EQ(peer_.Requests()[0].command, "");  // the peer cannot read it either
  // The 300 ms pump gives an unreadable reply time to arrive. The test then checks that it
  // produced neither a box nor a log line.
  WaitPumping(300);
  EXPECT_TRUE(boxes_.shown.empty());
  EXPECT_EQ(log_.text, "");
}

// ---- Server choice

class HostingChoiceTest : public HostingTest {
 protected:
  // The server list sits in the temporary current directory. Each section holds a scrambled WEB_IP
  // and WEB_PORT.
  QString ServerFile() const { return QDir(current_.path()).filePath("DODozove.ini"); }
  void WriteSection(const std::string& name, const char* ip, const char* port) {
    // A null ip or port leaves that key out of the section, for the "no address" and "no port"
    // cases.
    if (ip) WriteProfileString(ServerFile(), name, "WEB_IP", ip);
    if (port) WriteProfileString(ServerFile(), name, "WEB_PORT", port);
  }
  void WriteServer(const std::string& name, const FakeHostingPeer& peer) {
    // The host and port are scrambled with the default alphabet and the argument 1, the same way
    // the client is expected to unscramble them.
    WriteSection(name, ScrambleText(FakeHostingPeer::Host(), kDefaultScrambleAlphabet, 1).c_str(),
                 ScrambleText(std::to_string(peer.Port()), kDefaultScrambleAlphabet, 1).c_str());
  }
};

TEST_F(HostingChoiceTest, BoxListsTheServersAndChoosingOneStoresItsAddress) {
  FakeHostingPeer other;
  // The trailing '|' adds no entry. "A|B|" gives two servers, so the box holds the placeholder
  // plus A and B, three items in all.
  WriteProfileString(ServerFile(), "WEBNAME", "WEBLIST", "A|B|");
  WriteServer("A", peer_);
  WriteServer("B", other);
  // Resetting the record forgets the address SetUp gave, so the emptiness check below shows that
  // filling the box chose nothing.
  g_app = AppRecord();
  MainWindow window;
  InitApplication(window);
  QComboBox* box = window.hostingServerBox();
  ASSERT_EQ(box->count(), 3);
  EXPECT_EQ(box->itemText(0), QStringLiteral(u"请选择您的服务器"));
  EXPECT_EQ(box->itemText(1), "A");
  EXPECT_EQ(box->itemText(2), "B");
  EXPECT_TRUE(g_app.hosting_host.empty());  // filling the box chooses nothing

  emit box->activated(1);
  EXPECT_EQ(g_app.hosting_host, "127.0.0.1");
  EXPECT_EQ(g_app.hosting_port, peer_.Port());
  // Index 0 is the placeholder. Choosing it keeps the address chosen before, as the unchanged port
  // shows.
  emit box->activated(0);
  EXPECT_EQ(g_app.hosting_port, peer_.Port());

  // Linked to A, the user turns to B: the next command goes to B.
  ASSERT_EQ(SendHostingStop(*session_), 1);
  ASSERT_TRUE(peer_.WaitForRequests(1));
  emit box->activated(2);
  EXPECT_EQ(g_app.hosting_port, other.Port());
  // Choosing B closes the open link to A, and the next command opens a new link to B. A therefore
  // keeps exactly one request.
  EXPECT_TRUE(peer_.WaitForOpenConnections(0));
  ASSERT_EQ(SendHostingStop(*session_), 1);
  ASSERT_TRUE(other.WaitForRequests(1));
  EXPECT_EQ(peer_.RequestCount(), 1u);
  EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(HostingChoiceTest, SectionWithoutUsableAddressClearsTheChoice) {
  std::string other_alphabet(kDefaultScrambleAlphabet);
  std::reverse(other_alphabet.begin(), other_alphabet.end());
  // Each value is scrambled with the default alphabet. Only foreign_ip and foreign_port use the
  // reversed one, which the default setting cannot unscramble.
  auto scrambled = [](const char* text) { return ScrambleText(text, kDefaultScrambleAlphabet, 1); };
  const std::string ip = scrambled("127.0.0.1");
  const std::string port = scrambled("8080");
  const std::string empty_ip = scrambled("");
  const std::string port_0 = scrambled("0");
  const std::string port_high = scrambled("70000");
  const std::string port_abc = scrambled("abc");
  const std::string foreign_ip = ScrambleText("127.0.0.1", other_alphabet, 1);
  const std::string foreign_port = ScrambleText("8080", other_alphabet, 1);
  const struct {
    const char* name;
    const char* ip;  // nullptr: no key
    const char* port;
  } cases[] = {
      {"empty address", empty_ip.c_str(), port.c_str()},
      {"no address", nullptr, port.c_str()},
      {"no port", ip.c_str(), nullptr},
      {"port 0", ip.c_str(), port_0.c_str()},
      {"port 70000", ip.c_str(), port_high.c_str()},
      {"port abc", ip.c_str(), port_abc.c_str()},
      {"scrambled with another alphabet", foreign_ip.c_str(), foreign_port.c_str()},
  };
  for (const auto& c : cases) {
    QFile::remove(ServerFile());
    WriteSection("S", c.ip, c.port);
    // The peer's address is set again before each case, so the checks below prove that the bad
    // section cleared it.
    UsePeer(peer_);
    boxes_.shown.clear();
    panel_heights_.clear();
    panel_shown_ = 0;
    // Each unusable section gives one error box, and leaves the host empty and the port 0.
    SelectHostingServer(1, "S");
    ASSERT_EQ(boxes_.shown.size(), 1u) << c.name;
    EXPECT_EQ(boxes_.shown[0].text, "未读取到服务器信息，请选择其他") << c.name;
    EXPECT_EQ(boxes_.shown[0].icon, MessageIcon::kError) << c.name;
    EXPECT_EQ(g_app.hosting_host, "") << c.name;
    EXPECT_EQ(g_app.hosting_port, 0) << c.name;
    // With the choice cleared, the hosting menu refuses with "请选择托管服务器". It shows the panel once
    // and sets its height to 96.
    OnHostingMenu(*session_);
    EXPECT_EQ(BoxTexts().back(), "请选择托管服务器") << c.name;
    EXPECT_EQ(panel_shown_, 1) << c.name;
    EXPECT_EQ(panel_heights_, std::vector<int>{96}) << c.name;
  }
  // No case gets as far as opening a link to the peer.
  EXPECT_EQ(peer_.ConnectionCount(), 0);
}

TEST_F(HostingChoiceTest, AddressesScrambledWithTheAlphabetOfTheSettings) {
  std::string alphabet(kDefaultScrambleAlphabet);
  std::reverse(alphabet.begin(), alphabet.end());
  // Once "托管字母表" holds the reversed alphabet, addresses scrambled with it unscramble. In the
  // previous test, the same reversed alphabet failed under the default setting.
  ASSERT_TRUE(SetProgramSetting(kAppSettingsSection, "托管字母表", alphabet));
  WriteSection("S", ScrambleText("127.0.0.1", alphabet, 1).c_str(),
               ScrambleText("4321", alphabet, 1).c_str());
  g_app.hosting_host.clear();
  SelectHostingServer(1, "S");
  EXPECT_EQ(g_app.hosting_host, "127.0.0.1");
  EXPECT_EQ(g_app.hosting_port, 4321);
  EXPECT_TRUE(boxes_.shown.empty());
  EXPECT_EQ(log_.text, "");
}

// ---- The commands on an account online on the game server

TEST_F(HostingTest, RefusalsSendNothing) {
  // Each case sets one reason to refuse, and lists the boxes the hosting menu shows for it.
  const struct {
    const char* name;
    bool no_row;
    const char* state;
    bool no_server;
    bool cancel;
    Texts boxes;
  } cases[] = {
      {"no current row", true, kRunStateStopped, false, false, {"请选择要托管的帐号"}},
      {"running", false, kRunStateRunning, false, false, {"请先停止工作，否则会导致惩罚"}},
      {"paused", false, kRunStatePaused, false, false, {"请先停止工作，否则会导致惩罚"}},
      {"no server", false, kRunStateStopped, true, false, {"请选择托管服务器"}},
      // The answered question does not reach the presenter.
      {"cancel", false, kRunStateStopped, false, true, {}},
  };
  for (const auto& c : cases) {
    boxes_.shown.clear();
    panel_heights_.clear();
    panel_shown_ = 0;
    // The row's state is set per case. The check at the end of the loop shows that refusing leaves
    // it unchanged.
    SetRowState(1, c.state);
    UsePeer(peer_);
    if (c.no_server) g_app.hosting_host.clear();
    if (c.cancel) MessageBox::SetNextAnswer(MessageAnswer::kCancel);
    OnHostingMenu(c.no_row ? nullptr : session_.get());
    EXPECT_EQ(BoxTexts(), c.boxes) << c.name;
    // Every refusal that shows a box shows a warning as its first box.
    if (!c.cancel) {
      EXPECT_EQ(boxes_.shown[0].icon, MessageIcon::kWarning) << c.name;
    }
    // Every case, including a cancelled question, sets the panel height to 96 once. The panel
    // itself is shown only when no server is chosen.
    EXPECT_EQ(panel_heights_, std::vector<int>{96}) << c.name;
    EXPECT_EQ(panel_shown_, c.no_server ? 1 : 0) << c.name;
    EXPECT_EQ(RowState(1), c.state) << c.name;
    EXPECT_TRUE(button_.empty()) << c.name;
  }
  // The stop menu refuses twice here: without a row, and for a row that is stopped, not hosted.
  const Texts stop_refusals[] = {{"请选择要停止托管的帐号"}, {"未托管的帐号，不能停止"}};
  SetRowState(1, kRunStateStopped);
  boxes_.shown.clear();
  OnStopHostingMenu(nullptr);
  EXPECT_EQ(BoxTexts(), stop_refusals[0]);
  boxes_.shown.clear();
  OnStopHostingMenu(*session_);
  EXPECT_EQ(BoxTexts(), stop_refusals[1]);
  // After all the refusals, the peer has seen neither a connection nor a request.
  WaitPumping(100);
  EXPECT_EQ(peer_.ConnectionCount(), 0);
  EXPECT_EQ(peer_.RequestCount(), 0u);
}

TEST_F(HostingTest, HandedOverAccountLeavesTheGameUntilTakenBack) {
  WaitCountdownTicker ticker(50);
  AcceptHandOvers();
  OnHostingMenu(*session_);
  ASSERT_TRUE(peer_.WaitForRequests(1));
  // The two boxes are the confirmation question and the box for the accepted account.
  ASSERT_TRUE(WaitPumpingUntil([&] { return boxes_.shown.size() >= 2; }, 5000));
  EXPECT_EQ(boxes_.shown[0].text, "是否已经设置脚本？？？\r\n若未设置脚本将使用默认脚本！");
  EXPECT_EQ(boxes_.shown[0].icon, MessageIcon::kQuestion);
  EXPECT_EQ(boxes_.shown[0].buttons, MessageButtons::kOkCancel);
  EXPECT_EQ(peer_.Requests()[0].command, "login2");
  EXPECT_EQ(RowState(1), kRunStateHosted);
  // An accepted hand-over turns the hosting button off exactly once.
  EXPECT_EQ(button_, std::vector<bool>{false});
  // Once hosted, the account's game connection is closed on the game server's side.
  EXPECT_TRUE(WaitPumpingUntil([&] { return game_->OpenConnectionCount() == 0; }, 5000));

  // Neither the keep-alive nor the automation takes the account back.
  OnPulseTimer();
  OnExecuteTimer();
  RunAutomationCycle();
  WaitPumping(300);
  // The game server still counts only the first connection, so nothing logged the account in
  // again.
  EXPECT_EQ(game_->ConnectionCount(), 1);
  EXPECT_EQ(RowState(1), kRunStateHosted);

  // "重进游戏" too: a login here would put the account in the game beside the hosting server.
  HttpTestServer http;
  // The game page points at the fake game server, and the policy port is swapped to match. A
  // command that did log in would therefore show up both as an HTTP request and as a second game
  // connection.
  http.Handle("", "/game", [this](const HttpTestRequest&) {
    return HttpTestResponse::Text(QqGamePageText(game_->GamePort()));
  });
  const int old_policy_port = std::exchange(g_policy_port, game_->PolicyPort());
  session_->connection.game_url = http.Url("/game");
  // StartWork, PauseWork, StopWork and ReenterGame are each refused with "请先停止托管", and the row
  // stays hosted.
  for (void (*command)(AccountSession&) : {StartWork, PauseWork, StopWork, ReenterGame}) {
    boxes_.shown.clear();
    command(*session_);
    WaitPumping(100);
    EXPECT_EQ(BoxTexts(), Texts{"请先停止托管"});
    EXPECT_EQ(RowState(1), kRunStateHosted);
  }
  EXPECT_TRUE(http.Requests().empty());
  EXPECT_EQ(game_->ConnectionCount(), 1);
  EXPECT_FALSE(session_->connection.socket);
  // The policy port and the game URL are put back before the stop, whose "off" request must carry
  // kGameUrl.
  g_policy_port = old_policy_port;
  session_->connection.game_url = kGameUrl;

  boxes_.shown.clear();
  OnStopHostingMenu(*session_);
  ASSERT_TRUE(peer_.WaitForRequests(2));
  const HostingPeerRequest off = peer_.Requests()[1];
  EXPECT_EQ(off.command, "off");
  // "off" carries only the account and the game URL, not the cookies or a script.
  EXPECT_EQ(off.fields, (Texts{"10001", kGameUrl}));
  EXPECT_EQ(RowState(1), kRunStateStopped);
  EXPECT_TRUE(boxes_.shown.empty());
  EXPECT_EQ(peer_.ConnectionCount(), 1);  // one link for both
}


// The hand-over is done only once the server accepts the account; whatever else it answers, a
// close of the link before an answer, leaves the row and the game link as they were, and says
// so in the log and in one box.
TEST_F(HostingTest, HandOverIsDoneOnlyWhenTheServerAcceptsTheAccount) {
  // This is the confirmation question that every case answers with the default answer before the
  // reply arrives.
  const std::string question = "是否已经设置脚本？？？\r\n若未设置脚本将使用默认脚本！";
  // From the payload "10001|45|9000|在线|挖矿", the accepted box gives the action right after the
  // title, then the level, experience, state, and the action again.
  const std::string accepted_box =
      "10001：托管登录成功！\r\n挖矿\r\n等级：45\r\n经验：9000\r\n状态：在线\r\n当前操作：挖矿";
  const struct {
    const char* name;
    // An unknown command such as "busy" shows its payload whole. Known replies put the account and
    // the message on separate lines.
    const char* command;  // the reply, nullptr for none
    const char* payload;
    bool close;           // the peer closes the link after its reply
    bool hosted;
    Texts boxes;          // after the question
    const char* line;     // a line of the log
  } cases[] = {
      {"suc_login", "suc_login", "10001|45|9000|在线|挖矿", false, true, {accepted_box},
       "10001等级：45;经验：9000;状态：在线"},
      {"suc2_login", "suc2_login", "10001|45|9000|在线|挖矿", false, true,
       {"10001\r\n状态：在线\r\n当前操作：挖矿"}, "10001：状态：在线"},
      {"accepted, then the link closes", "suc_login", "10001|45|9000|在线|挖矿", true, true,
       {accepted_box}, "10001等级：45"},
      {"closed without an answer", nullptr, "", true, false,
       {"10001：托管失败\r\n托管服务器断开了连接"}, "10001：托管失败：托管服务器断开了连接"},
      {"msg_login", "msg_login", "10001|密码错误", false, false,
       {"10001：托管失败\r\n10001\r\n密码错误"}, "10001：托管失败：10001:密码错误"},
      {"msg_login, then the link closes", "msg_login", "10001|密码错误", true, false,
       {"10001：托管失败\r\n10001\r\n密码错误"}, "10001：托管失败：10001:密码错误"},
      {"another reply", "suc_jb", "10001|脚本已保存", false, false,
       {"10001：托管失败\r\n10001\r\n脚本已保存"}, "10001：托管失败：10001:脚本已保存"},
      {"a command the table does not know", "busy", "服务器已满", false, false,
       {"10001：托管失败\r\n服务器已满"}, "10001：托管失败：服务器已满"},
  };
  for (const auto& c : cases) {
    ResetHostingLink();
    SetRowState(1, kRunStateStopped);
    // A hosted case closes the game link, so the next case opens a new one first.
    if (!GameLinkOpen()) {
      ASSERT_TRUE(OpenFakeLink(*session_, *game_)) << c.name;
    }
    // The count taken before the hand-over lets a hosted case expect exactly one connection fewer.
    const int game_links = game_->OpenConnectionCount();
    boxes_.shown.clear();
    log_.text.clear();
    stop_item_.clear();
    // The answer captures the case by reference. This is valid because each case waits for its
    // boxes before the loop moves on.
    peer_.AnswerWith([this, &c](const HostingPeerRequest&) {
      HostingPeerSend send;
      if (c.command) send.bytes = peer_.ReplyFrame(c.command, c.payload);
      send.close = c.close;
      return HostingPeerAnswer{send};
    });
    OnHostingMenu(*session_);
    // The test waits for the question plus the case's boxes. The extra 100 ms pump after it lets a
    // surplus box show up in the comparison.
    ASSERT_TRUE(WaitPumpingUntil([&] { return boxes_.shown.size() >= 1 + c.boxes.size(); }, 5000))
        << c.name;
    WaitPumping(100);
    Texts boxes{question};
    boxes.insert(boxes.end(), c.boxes.begin(), c.boxes.end());
    EXPECT_EQ(BoxTexts(), boxes) << c.name;
    EXPECT_EQ(peer_.Requests().back().command, "login2") << c.name;
    EXPECT_NE(log_.text.find(c.line), std::string::npos) << c.name << ": " << log_.text;
    // When hosted, the socket is dropped and the stop item is enabled once. Otherwise the row, the
    // game link and the stop item stay as they were, and the last box is a warning.
    if (c.hosted) {
      EXPECT_EQ(RowState(1), kRunStateHosted) << c.name;
      EXPECT_FALSE(session_->connection.socket) << c.name;
      EXPECT_TRUE(WaitPumpingUntil([&] { return game_->OpenConnectionCount() == game_links - 1; },
                                   5000))
          << c.name;
      EXPECT_EQ(stop_item_, std::vector<bool>{true}) << c.name;
    } else {
      EXPECT_EQ(RowState(1), kRunStateStopped) << c.name;
      EXPECT_TRUE(GameLinkOpen()) << c.name;
      EXPECT_EQ(game_->OpenConnectionCount(), game_links) << c.name;
      EXPECT_EQ(boxes_.shown.back().icon, MessageIcon::kWarning) << c.name;
      EXPECT_TRUE(stop_item_.empty()) << c.name;
    }
  }
}

// A wait clock that moves 1 ms a reading, and jumps when told.
class JumpingWaitClock : public WaitClock {
 public:
  // Installed on construction and removed on destruction, this clock replaces the real one for the
  // whole test.
  JumpingWaitClock() { SetWaitClock(this); }
  ~JumpingWaitClock() override { SetWaitClock(nullptr); }
  // Time on this clock moves only as it is read or jumped, so the 30 s wait does not run out
  // during the test's real-time pumping.
  int64_t NowMs() override { return ++now_; }
  void Jump(int64_t ms) { now_ += ms; }

 private:
  int64_t now_ = 0;
};

// No answer the client can read within 30 s: the row and the link stay, and the log and a box
// say that the hand-over failed. Meanwhile the next hand-over waits its turn.
TEST_F(HostingTest, HandOverWithoutAnAnswerFailsAfterThirtySeconds) {
  // Each case is an answer the client cannot read: nothing at all, bytes without marks, or a frame
  // ciphered with another frame key.
  const struct {
    const char* name;
    std::string bytes;  // the peer's answer
  } cases[] = {
      {"silence", ""},
      {"garbage", "\x05\x17garbage without marks"},
      {"a frame the client cannot read", "STA" + OpenSslRc4("OtherKey", "suc_login@#$x") + "END"},
  };
  // One clock serves all the cases. Each case ends with a Jump, which lets that case's wait run
  // out.
  JumpingWaitClock clock;
  for (const auto& c : cases) {
    ResetHostingLink();
    boxes_.shown.clear();
    log_.text.clear();
    const size_t requests = peer_.RequestCount();
    peer_.AnswerWith([&c](const HostingPeerRequest&) {
      return c.bytes.empty() ? HostingPeerAnswer{} : HostingPeerAnswer{{c.bytes}};
    });
    // Shared with the fiber, which may outlive a failed case.
    auto done_flag = std::make_shared<bool>(false);
    const bool& done = *done_flag;
    // OnHostingMenu waits for the answer, so it runs on a fiber while the test keeps pumping. The
    // fiber takes its own copy of the shared session pointer.
    StartFiber([done_flag, session = session_] {
      OnHostingMenu(*session);
      *done_flag = true;
    });
    ASSERT_TRUE(peer_.WaitForRequests(requests + 1)) << c.name;
    // After a second of pumping, the fiber is still waiting. Only the question box has been shown,
    // and the row and the game link are untouched.
    WaitPumping(1000);
    EXPECT_FALSE(done) << c.name;
    EXPECT_EQ(RowState(1), kRunStateStopped) << c.name;
    EXPECT_TRUE(GameLinkOpen()) << c.name;
    EXPECT_EQ(boxes_.shown.size(), 1u) << c.name;

    // A second hand-over while the first one waits is refused with a box and sends no request.
    OnHostingMenu(*session_);
    EXPECT_EQ(BoxTexts().back(), "正在等待托管服务器回复，请稍候") << c.name;
    EXPECT_EQ(peer_.RequestCount(), requests + 1) << c.name;

    // Jumping by kHandOverAnswerMs makes the waiting hand-over give up. The fiber then finishes
    // with the "没有回复" warning and a log line.
    clock.Jump(kHandOverAnswerMs);
    ASSERT_TRUE(WaitPumpingUntil([&] { return done; }, 5000)) << c.name;
    EXPECT_EQ(BoxTexts().back(), "10001：托管失败\r\n托管服务器没有回复") << c.name;
    EXPECT_EQ(boxes_.shown.back().icon, MessageIcon::kWarning) << c.name;
    EXPECT_NE(log_.text.find("10001：托管失败：托管服务器没有回复"), std::string::npos) << c.name;
    EXPECT_EQ(RowState(1), kRunStateStopped) << c.name;
    EXPECT_TRUE(GameLinkOpen()) << c.name;
    EXPECT_EQ(game_->OpenConnectionCount(), 1) << c.name;
  }
}

// A handed-over account's link takes no requests: the first pass after 01:00 leaves the day's
// reset for later, and once the account is taken back and has re-entered the game the same day,
// the next pass sends it (not a start before that).
TEST_F(HostingTest, HostedAccountGetsTheDaysResetOnceBackInTheGame) {
  // kDay is an arbitrary game day, and at(h, m) counts seconds from its start; for example, at(1,
  // 2) is the start plus 3720.
  constexpr int64_t kDay = 20000;
  auto at = [](int hour, int minute) { return GameDayStart(kDay) + hour * 3600 + minute * 60; };
  // The routines are swapped for ones that do nothing and are restored at the end, so the passes
  // send requests only from outside them.
  const std::vector<CycleRoutine> saved = CycleRoutines();
  for (CycleRoutine& routine : CycleRoutines()) routine.run = [](AccountSession&) {};
  WaitCountdownTicker ticker(20);
  game_->SetZeroReplies(true);
  // ReenterGame's login gets this reply, and the session's player_id "812" is set to match.
  game_->Reply("Mod_Player_Base", "login", "[9,812,0,0]");
  HttpTestServer http;
  http.Handle("", "/game", [this](const HttpTestRequest&) {
    return HttpTestResponse::Text(QqGamePageText(game_->GamePort()));
  });
  const int old_policy_port = std::exchange(g_policy_port, game_->PolicyPort());
  session_->connection.game_url = http.Url("/game");
  session_->connection.player_id = "812";  // in the game, as a login leaves it
  // Both the reset day and the noon day are marked done as of 00:58, so passing 01:00 makes the
  // day's reset due.
  session_->connection.server_time = at(0, 58);
  session_->last_reset_day = ResetDayAt(at(0, 58));
  session_->last_noon_day = NoonDayAt(at(0, 58));
  // The pass starts a cycle and waits up to 20 s for it to finish. It returns false if the cycle
  // is still running.
  auto pass = [] {
    RunAutomationCycle();
    return WaitPumpingUntil([] { return !AutomationPassRunning(); }, 20000);
  };

  AcceptHandOvers();
  OnHostingMenu(*session_);
  ASSERT_TRUE(peer_.WaitForRequests(1));
  ASSERT_EQ(RowState(1), kRunStateHosted);
  session_->connection.server_time = at(1, 2);
  ASSERT_TRUE(pass());
  // At 01:02, a pass over the hosted account sends none of the reset's requests.
  EXPECT_EQ(game_->CountOf("Mod_WorldBoss_Base", "get_world_boss_list"), 0);

  OnStopHostingMenu(*session_);
  ASSERT_TRUE(peer_.WaitForRequests(2));
  ASSERT_EQ(RowState(1), kRunStateStopped);
  // Started before it re-entered the game: still no socket, so the reset waits.
  StartWork(*session_);
  ASSERT_EQ(RowState(1), kRunStateRunning);
  ASSERT_TRUE(pass());
  EXPECT_EQ(game_->CountOf("Mod_WorldBoss_Base", "get_world_boss_list"), 0);

  ReenterGame(*session_);
  ASSERT_EQ(session_->connection.link_state, "online");
  // Clearing the log of the login's requests leaves only the next pass's actions to check.
  game_->ClearRequests();
  session_->connection.server_time = at(1, 20);
  ASSERT_TRUE(pass());
  std::vector<std::string> actions;
  for (const FakeRequest& r : game_->Requests()) actions.push_back(r.action);
  // The reset opens with these three actions in this order, and the pass sends get_count exactly
  // once.
  const std::vector<std::string> reset_start = {"get_world_boss_list",
                                                "get_multiple_mission_status",
                                                "get_heroes_open_time"};
  ASSERT_GE(actions.size(), reset_start.size());
  EXPECT_EQ(std::vector<std::string>(actions.begin(), actions.begin() + 3), reset_start);
  EXPECT_EQ(std::count(actions.begin(), actions.end(), "get_count"), 1);

  g_policy_port = old_policy_port;
  CycleRoutines() = saved;
}

// The hand-over leaves the user's "掉线重连" as it is: the settings window shows it and saves it
// while the account is hosted, and "停止托管" finds it unchanged. What keeps a hosted account from
// reconnecting is its row's state: a close that still reaches it, and the passes after, leave it
// with the hosting server.
TEST_F(HostingTest, HandOverLeavesTheReconnectSettingToTheUser) {
  WaitCountdownTicker ticker(20);
  HttpTestServer http;
  http.Handle("", "/game", [this](const HttpTestRequest&) {
    return HttpTestResponse::Text(QqGamePageText(game_->GamePort()));
  });
  const int old_policy_port = std::exchange(g_policy_port, game_->PolicyPort());
  session_->connection.game_url = http.Url("/game");
  // The settings are saved to the file first, so in_file reads a value the test has seen written.
  ASSERT_EQ(SaveAccountSettings(*session_), 1);
  session_->settings_loaded = true;  // as the login leaves it
  const std::string reconnect = Gbk(u8"自动重连");
  // This reads 自动重连 in section 基本设置 of the account's own settings file. It gives "" if the key is
  // absent.
  auto in_file = [&] {
    return ReadProfileString(AccountSettingsFilePath(*session_), Gbk(u8"基本设置"), reconnect, "");
  };

  AcceptHandOvers();
  OnHostingMenu(*session_);
  ASSERT_TRUE(peer_.WaitForRequests(1));
  ASSERT_EQ(RowState(1), kRunStateHosted);
  EXPECT_EQ(session_->settings.auto_reconnect, 1);

  // Selecting row 1 makes the settings window open for this account.
  g_selected_account = 1;
  ShowSettingsWindow(nullptr);
  QPointer<SettingsWindow> window = CurrentSettingsWindow();
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->findChild<QCheckBox*>(QStringLiteral(u"重连框"))->isChecked());
  window->OnSettingsSaveButton();
  // Deletions the save may have posted are flushed, so the window's closing is complete before the
  // file is read.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(in_file(), Gbk(u8"真"));

  OnStopHostingMenu(*session_);
  ASSERT_TRUE(peer_.WaitForRequests(2));
  ASSERT_EQ(RowState(1), kRunStateStopped);
  EXPECT_EQ(session_->settings.auto_reconnect, 1);
  EXPECT_EQ(in_file(), Gbk(u8"真"));

  // Handed over again: a close of its link, and a pass, do not take the account back.
  OnHostingMenu(*session_);
  ASSERT_TRUE(peer_.WaitForRequests(3));
  ASSERT_EQ(RowState(1), kRunStateHosted);
  // A close reported for the hosted account, and the pass after it, must not reconnect it. Both
  // the HTTP server and the game server stay untouched.
  ReconnectAfterClose("10001");
  RunAutomationCycle();
  EXPECT_TRUE(WaitPumpingUntil([] { return !AutomationPassRunning(); }, 20000));
  WaitPumping(300);
  EXPECT_EQ(game_->ConnectionCount(), 1);
  EXPECT_TRUE(http.Requests().empty());
  EXPECT_EQ(session_->settings.auto_reconnect, 1);
  g_policy_port = old_policy_port;
}

TEST_F(HostingTest, ConfirmationThatOutlivesItsAccountSendsNothing) {
  const struct {
    const char* name;
    void (*meanwhile)(AccountSession&);
  } cases[] = {
      {"removed", [](AccountSession&) { RemoveAccount(1); }},
      {"started", [](AccountSession& s) { StartWork(s); }},
  };
  for (const auto& c : cases) {
    // The "removed" case takes the account away, so the next case lists a new session and links it
    // first.
    if (g_sessions.empty()) {
      session_ = ListFakeSession("10001", *game_);
      ASSERT_TRUE(OpenFakeLink(*session_, *game_));
    }
    SetRowState(1, kRunStateStopped);
    AccountSession* s = session_.get();
    // The presenter answers every box with OK. While the OK/Cancel question is open, it removes or
    // starts the account, so the confirmation returns to an account that has changed.
    MessageBox::SetPresenter([&](const MessageRequest& r) {
      boxes_.shown.push_back(r);
      if (r.buttons == MessageButtons::kOkCancel) c.meanwhile(*s);
      return MessageAnswer::kOk;
    });
    OnHostingMenu(*session_);
    MessageBox::SetPresenter(nullptr);
    WaitPumping(100);
    // Neither case connects to the peer or touches the hosting button.
    EXPECT_EQ(peer_.ConnectionCount(), 0) << c.name;
    EXPECT_TRUE(button_.empty()) << c.name;
  }
}

TEST_F(HostingTest, RefusedConnectIsReportedOncePerCommand) {
  // With the peer no longer listening, every connect is refused.
  peer_.StopListening();
  for (int round = 0; round < 2; ++round) {
    boxes_.shown.clear();
    OnHostingMenu(*session_);
    // Each command shows the question and the connect failure once, and also "发生信息失败". A second
    // round shows the same three boxes again, not an accumulated count.
    EXPECT_EQ(BoxTexts(), (Texts{"是否已经设置脚本？？？\r\n若未设置脚本将使用默认脚本！",
                                 "连接托管服务器失败", "发生信息失败"}));
    EXPECT_EQ(boxes_.shown[1].icon, MessageIcon::kWarning);
    EXPECT_EQ(RowState(1), kRunStateStopped);
    EXPECT_EQ(g_app.hosting_connected, 0);
  }
  // The row is forced to hosted so the stop menu gets past its refusal and tries to connect.
  SetRowState(1, kRunStateHosted);
  boxes_.shown.clear();
  OnStopHostingMenu(*session_);
  EXPECT_EQ(BoxTexts(), Texts{"连接托管服务器失败"});
  // A failed stop leaves the row hosted.
  EXPECT_EQ(RowState(1), kRunStateHosted);
  EXPECT_TRUE(button_.empty());
}

TEST_F(HostingTest, LinkThePeerClosedIsOpenedAnew) {
  ASSERT_EQ(SendHostingStop(*session_), 1);
  ASSERT_TRUE(peer_.WaitForRequests(1));
  EXPECT_EQ(g_app.hosting_connected, 1);
  // When the peer closes the link, hosting_connected falls to 0. The next command then opens a
  // second connection and sends its request on it.
  peer_.Close();
  ASSERT_TRUE(WaitPumpingUntil([] { return g_app.hosting_connected == 0; }, 5000));
  ASSERT_EQ(SendHostingStop(*session_), 1);
  ASSERT_TRUE(peer_.WaitForRequests(2));
  EXPECT_EQ(peer_.ConnectionCount(), 2);
  EXPECT_EQ(peer_.Requests()[1].connection, 2);
}

// ---- Replies

TEST_F(HostingTest, ReplyArrivesInAnyShape) {
  // A msg_ payload is split at '|' and shown as lines: "10001|ok" gives "10001\r\nok".
  const std::string reply = peer_.ReplyFrame("msg_login", "10001|ok");
  const std::string other = peer_.ReplyFrame("msg_jb", "10001|jb");
  const struct {
    const char* name;
    std::vector<HostingPeerSend> sends;
    Texts boxes;
  } cases[] = {
      {"whole", {{reply}}, {"10001\r\nok"}},
      {"three pieces", {{reply, 3, 40}}, {"10001\r\nok"}},
      {"cut inside the start mark", {{reply.substr(0, 2), 1, 0}, {reply.substr(2), 1, 40}},
       {"10001\r\nok"}},
      {"cut inside the end mark",
       {{reply.substr(0, reply.size() - 1), 1, 0}, {reply.substr(reply.size() - 1), 1, 40}},
       {"10001\r\nok"}},
      {"two frames in one write", {{reply + other}}, {"10001\r\nok", "10001\r\njb"}},
      {"after junk", {{"\x01junk" + reply}}, {"10001\r\nok"}},
      {"after an unfinished frame", {{other.substr(0, 8)}, {reply, 1, 40}}, {"10001\r\nok"}},
  };
  for (const auto& c : cases) {
    ResetHostingLink();
    boxes_.shown.clear();
    // The peer takes the new link on its own thread: send on it only once it has.
    const int link = peer_.ConnectionCount() + 1;
    ASSERT_TRUE(ConnectHostingServer()) << c.name;
    ASSERT_TRUE(peer_.WaitForConnections(link)) << c.name;
    for (const HostingPeerSend& send : c.sends) peer_.Push(send, link);
    EXPECT_TRUE(WaitPumpingUntil([&] { return boxes_.shown.size() >= c.boxes.size(); }, 5000))
        << c.name;
    WaitPumping(60);
    EXPECT_EQ(BoxTexts(), c.boxes) << c.name;
  }
}

TEST_F(HostingTest, LongFrameWithoutEndIsDroppedWithOneLine) {
  // The start mark is followed by 100 KiB and no end mark. It leaves exactly one log line, and the
  // buffer stays within kMaxHostingFrameBytes.
  ASSERT_TRUE(Receive({"STA" + std::string(100 * 1024, 'x')}, 0));
  EXPECT_TRUE(WaitPumpingUntil([&] { return !log_.text.empty(); }, 5000));
  WaitPumping(100);
  EXPECT_EQ(std::count(log_.text.begin(), log_.text.end(), '\n'), 1);
  EXPECT_LE(g_hosting_buffer.size(), kMaxHostingFrameBytes);
  // The link goes on.
  ASSERT_TRUE(Receive({peer_.ReplyFrame("msg_del", "a|b")}, 1));
  EXPECT_EQ(BoxTexts(), Texts{"a\r\nb"});
}

// The first reply's box stays open until the other 199 have arrived behind it.
TEST_F(HostingTest, BurstOfRepliesOpensOneBoxAtATime) {
  std::string rest;
  // Replies n|1 to n|199 follow the first, 200 in all counting n|0.
  for (int i = 1; i < 200; ++i) rest += peer_.ReplyFrame("msg_login", "n|" + std::to_string(i));
  const std::string dropped = "托管服务器的回复过多，已丢弃";
  int depth = 0;
  int deepest = 0;
  // Depth counts the boxes open at once. While still inside the first box, the presenter pushes
  // the rest and waits for the drop line, so every other reply arrives while a box is open.
  MessageBox::SetPresenter([&](const MessageRequest& r) {
    deepest = std::max(deepest, ++depth);
    boxes_.shown.push_back(r);
    if (boxes_.shown.size() == 1) {
      peer_.Push({rest});
      WaitPumpingUntil([&] { return log_.text.find(dropped) != std::string::npos; }, 5000);
    }
    WaitPumping(1);
    --depth;
    return MessageAnswer::kOk;
  });
  // The boxes shown are n|0 and the replies the queue kept. The last one being n|100 with 1 +
  // kMaxQueuedHostingReplies boxes means the queue kept n|1 to n|100.
  ASSERT_TRUE(Receive({peer_.ReplyFrame("msg_login", "n|0")}, 1 + kMaxQueuedHostingReplies));
  WaitPumping(300);
  MessageBox::SetPresenter(nullptr);
  // A depth of 1 means no box was opened from inside another.
  EXPECT_EQ(deepest, 1);
  ASSERT_EQ(boxes_.shown.size(), 1 + kMaxQueuedHostingReplies);
  EXPECT_EQ(boxes_.shown[1].text, "n\r\n1");
  EXPECT_EQ(boxes_.shown.back().text, "n\r\n100");
  // The first and last positions of the drop line coincide, so it was logged once for the whole
  // burst.
  EXPECT_EQ(log_.text.find(dropped), log_.text.rfind(dropped));
}

TEST_F(HostingTest, LinesReachTheLogFileOfNoAccountWithoutTheAccountsSecrets) {
  // Writing to file makes the lines land in the run directory. Lines of no account go to
  // "0_的挂机日志.log".
  log_.set_write_file(true);
  peer_.AnswerWith([this](const HostingPeerRequest& r) {
    return HostingPeerAnswer{{peer_.ReplyFrame("suc_login", r.fields[0] + "|45|9000|在线|挖矿")}};
  });
  OnHostingMenu(*session_);
  ASSERT_TRUE(WaitPumpingUntil([&] { return boxes_.shown.size() >= 2; }, 5000));
  EXPECT_EQ(stop_item_, std::vector<bool>{true});
  OnStopHostingMenu(*session_);
  ASSERT_TRUE(peer_.WaitForRequests(2));
  WaitPumping(100);
  QFile file(QDir(run_dir_.path()).filePath(QStringLiteral(u"0_的挂机日志.log")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::string written = file.readAll().toStdString();
  EXPECT_NE(written.find("10001等级：45"), std::string::npos);
  // Neither the cookies nor the game URL appears in the file, the recorded log or any box's text.
  for (const std::string& secret : {std::string(kCookies), std::string(kGameUrl)}) {
    EXPECT_EQ(written.find(secret), std::string::npos);
    EXPECT_EQ(log_.text.find(secret), std::string::npos);
    for (const MessageRequest& r : boxes_.shown) EXPECT_EQ(r.text.find(secret), std::string::npos);
  }
}

TEST_F(HostingTest, ReplyTextIsShownPlain) {
  // Real widget boxes are installed here, so the timer can read the modal box's format and text
  // before accepting it.
  InstallWidgetMessageBoxes();
  Qt::TextFormat format = Qt::AutoText;
  QString shown;
  // After 50 ms, the timer reads the modal box's text format and text, then accepts the box so the
  // reply handler can return.
  QTimer::singleShot(50, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    format = box->textFormat();
    shown = box->text();
    box->accept();
  });
  const std::string link = R"(<a href="file:run.sh">x</a>)";
  // A payload with no '|' is shown whole. The anchor must stay text, which the plain text format
  // ensures.
  RunHostingReplyTable("msg_login1", link);
  // The presenter that the widget boxes installed is removed before the checks.
  MessageBox::SetPresenter(nullptr);
  EXPECT_EQ(format, Qt::PlainText);
  EXPECT_EQ(shown.toStdString(), link);
}

}  // namespace
