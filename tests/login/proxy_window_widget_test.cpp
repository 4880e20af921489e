/*
 * Drives the proxy window through its named widgets: a test fills the four edit boxes, clicks the
 * change button, answers the information box that opens with a polling timer, and then compares
 * g_proxy with the box's text. Other tests check which parts of a stored setting are put back into
 * the boxes when the window opens, and where the widgets sit relative to the caption label's line
 * spacing. The fixture empties g_proxy before and after each test because the window both reads
 * and writes that shared setting.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "core/proxy_setting.h"
#include "login/proxy_window.h"
#include "platform/text_codec.h"

namespace {

// Holds what the answered box showed; seen stays false if no modal box came up, and the caller
// asserts on it.
struct SeenBox {
  bool seen = false;
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Answers the message box that the next action opens and reports what it said.
void AnswerNextBox(SeenBox& box) {
  // The timer is parented to qApp so it outlives this function; it polls every 10 ms because
  // click() stays inside the box's modal loop until the box is accepted.
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [timer, &box] {
    auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Ticks that come before the box opens find no modal widget and just wait for the next tick.
    if (!shown) return;
    box.seen = true;
    box.title = shown->windowTitle();
    box.text = shown->text();
    box.icon = shown->icon();
    shown->accept();
    // Stopping and deleting the timer after one answer keeps it from accepting a box that a later
    // step opens.
    timer->stop();
    timer->deleteLater();
  });
  timer->start(10);
}

// Finds an edit box by its object name and returns null when no child has that name.
QLineEdit* Box(ProxyWindow& window, const char16_t* name) {
  return window.findChild<QLineEdit*>(QString::fromUtf16(name));
}

class ProxyWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { g_proxy.Set({}); }
  void TearDown() override { g_proxy.Set({}); }
};

// One click of the change button: what is typed into the four boxes, what g_proxy must hold
// afterwards, and the text of the confirmation.
struct Step {
  const char* name;
  const char* ip;
  const char* port;
  const char* user;
  const char* password;
  const char* address;  // stored
  const char* stored_user;
  const char* stored_password;
  const char* message;
};

TEST_F(ProxyWindowTest, StoresTheBoxesAndConfirms) {
  // The steps run in order on one window and build on each other: the user and password stored in
  // the third step survive the later steps whose user box is left empty.
  const Step steps[] = {
      {"all empty on a fresh start", "", "", "", "", "", "", "", "代理已经设置！\r\n代理地址："},
      {"address without port", "10.0.0.1", "", "", "", "10.0.0.1:", "", "",
       "代理已经设置！\r\n代理地址：10.0.0.1:"},
      {"address, port and user", "10.0.0.1", "8080", "bob", "s3cret", "10.0.0.1:8080", "bob",
       "s3cret", "代理已经设置！\r\n代理地址：10.0.0.1:8080\r\n代理用户名：bob"},
      {"empty user box keeps the user", "10.0.0.2", "3128", "", "other", "10.0.0.2:3128", "bob",
       "s3cret", "代理已经设置！\r\n代理地址：10.0.0.2:3128\r\n代理用户名：bob"},
      {"empty address means direct, user kept", "", "3128", "", "", "", "bob", "s3cret",
       "代理已经设置！\r\n代理地址：\r\n代理用户名：bob"},
  };
  ProxyWindow window;
  window.show();
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    Box(window, u"IP地址编辑框")->setText(QString::fromUtf8(s.ip));
    Box(window, u"端口号编辑框")->setText(QString::fromUtf8(s.port));
    Box(window, u"代理用户名编辑框")->setText(QString::fromUtf8(s.user));
    Box(window, u"代理密码编辑框")->setText(QString::fromUtf8(s.password));
    SeenBox box;
    AnswerNextBox(box);
    window.findChild<QPushButton*>(QStringLiteral(u"修改代理按钮"))->click();
    ASSERT_TRUE(box.seen);
    ProxySetting stored = g_proxy.Get();
    EXPECT_EQ(stored.address, s.address);
    EXPECT_EQ(stored.user, s.stored_user);
    EXPECT_EQ(stored.password, s.stored_password);
    EXPECT_EQ(box.title, QStringLiteral(u"提示"));
    EXPECT_EQ(box.icon, QMessageBox::Information);
    EXPECT_EQ(QStringToText(box.text), s.message);
    // The confirmation names the user but must never contain the stored password.
    if (*s.stored_password) {
      EXPECT_FALSE(box.text.contains(QString::fromUtf8(s.stored_password)));
    }
  }
}

TEST_F(ProxyWindowTest, OpensWithTheStoredAddressAndNoSecrets) {
  struct Case {
    const char* address;
    const char* ip;
    const char* port;
  };
  // The stored address is split at the colon; two pieces fill the ip and port boxes, and an empty
  // ip piece still lets the port fill its box.
  const Case cases[] = {
      {"192.168.1.9:3128", "192.168.1.9", "3128"},
      {"192.168.1.9:", "", ""},  // the empty port piece is dropped: one piece fills nothing
      {"", "", ""},
      {":8080", "", "8080"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    g_proxy.Set({c.address, "bob", "s3cret"});
    ProxyWindow window;
    EXPECT_EQ(Box(window, u"IP地址编辑框")->text(), QString::fromUtf8(c.ip));
    EXPECT_EQ(Box(window, u"端口号编辑框")->text(), QString::fromUtf8(c.port));
    // The user and password boxes open empty even though g_proxy holds both.
    EXPECT_TRUE(Box(window, u"代理用户名编辑框")->text().isEmpty());
    EXPECT_TRUE(Box(window, u"代理密码编辑框")->text().isEmpty());
  }
}

TEST_F(ProxyWindowTest, PasswordIsNeverDisplayed) {
  ProxyWindow window;
  QLineEdit* password = Box(window, u"代理密码编辑框");
  ASSERT_NE(password, nullptr);
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  const QRect places[] = {
      window.findChild<QLabel*>(QStringLiteral(u"透明标签4"))->geometry(),
      Box(window, u"IP地址编辑框")->geometry(),
      Box(window, u"端口号编辑框")->geometry(),
      Box(window, u"代理用户名编辑框")->geometry(),
      password->geometry(),
      window.findChild<QPushButton*>(QStringLiteral(u"修改代理按钮"))->geometry(),
  };
  // The design's places: the boxes in one column right of the captions (further right when the
  // captions need it), each on the line of its caption ("IP地址：", blank, "端  口：", ...), the
  // button under the right end of the address box; the captions' label holds its seven lines.
  const QLabel* captions = window.findChild<QLabel*>(QStringLiteral(u"透明标签4"));
  // Positions are measured in the caption font's line spacing rather than fixed pixels, so the
  // checks hold at any font size.
  const int line = QFontMetrics(captions->font()).lineSpacing();
  EXPECT_EQ(places[0].topLeft(), QPoint(32, 50));
  EXPECT_GE(places[0].height(), 7 * line);
  const int left = places[1].x();
  EXPECT_GE(left, 80);
  EXPECT_GT(left, places[0].right());
  // Sizes of the ip, port, user and password boxes in that order; the port box is the narrow one.
  const QSize sizes[] = {{144, 20}, {56, 20}, {144, 20}, {144, 20}};
  for (size_t i = 1; i <= 4; ++i) {
    EXPECT_EQ(places[i].x(), left) << i;
    EXPECT_EQ(places[i].size(), sizes[i - 1]) << i;
    const int caption_top = places[0].y() + static_cast<int>(2 * (i - 1)) * line;
    const int middle = places[i].center().y();
    EXPECT_GE(middle, caption_top) << i;
    EXPECT_LE(middle, caption_top + line + 2) << i;  // at the design's 12-pixel lines: 2 below
  }
  // The button sits 72 right of the box column and 32 below the password box's top, and it must
  // still fit inside the window's width.
  EXPECT_EQ(places[5].topLeft(), QPoint(left + 72, places[4].y() + 32));
  EXPECT_EQ(places[5].size(), QSize(71, 22));
  EXPECT_LE(places[5].right() + 1, window.width());
  EXPECT_EQ(QStringToText(window.findChild<QPushButton*>(QStringLiteral(u"修改代理按钮"))->text()),
            "确定");
}

}  // namespace
