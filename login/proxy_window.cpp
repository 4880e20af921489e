/*
 * Builds a fixed-size dialog for the run's HTTP proxy, with four labelled line edits and a button,
 * and lays the boxes out from the caption label's font. The dialog fills the boxes from g_proxy
 * when it is created and writes them back into g_proxy when the button is clicked. The address is
 * kept as one "ip:port" text, split for display and joined again when stored.
 */
#include "login/proxy_window.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <string>
#include <vector>

#include "core/proxy_setting.h"
#include "platform/text_codec.h"

namespace {

template <typename Widget>
Widget* Place(QWidget* parent, const char16_t* name, int left, int top, int width, int height) {
  // Each widget is parented to the dialog, so Qt deletes it along with the dialog.
  auto* widget = new Widget(parent);
  widget->setObjectName(QString::fromUtf16(name));
  widget->setGeometry(left, top, width, height);
  return widget;
}

// Split at ":" with an empty last piece dropped.
std::vector<std::string> SplitAddress(const std::string& address) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    size_t colon = address.find(':', start);
    pieces.push_back(address.substr(start, colon == std::string::npos ? colon : colon - start));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  if (!pieces.empty() && pieces.back().empty()) pieces.pop_back();
  return pieces;
}

}  // namespace

ProxyWindow::ProxyWindow(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral(u"代理设置"));
  captions_ = Place<QLabel>(this, u"透明标签4", 32, 50, 44, 100);
  captions_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  captions_->setText(TextToQString("IP地址：\r\n\r\n端  口：\r\n\r\n用户名：\r\n\r\n密  码："));
  // The boxes right of the captions, however wide the font makes them, and each on the line of
  // its caption, however tall (the design's 12-pixel lines put them 24 pixels apart); the window
  // grows along.
  const int line = QFontMetrics(captions_->font()).lineSpacing();
  // With a 15-pixel line spacing the step is 30, which puts the boxes at tops 48, 78, 108 and 138
  // and the button at 170 or lower.
  const int step = std::max(24, 2 * line);
  captions_->resize(std::max(captions_->width(), captions_->sizeHint().width()),
                    std::max(captions_->height(), captions_->sizeHint().height()));
  const int left = std::max(80, captions_->geometry().right() + 5);
  ip_box_ = Place<QLineEdit>(this, u"IP地址编辑框", left, 48, 144, 20);
  port_box_ = Place<QLineEdit>(this, u"端口号编辑框", left, 48 + step, 56, 20);
  user_box_ = Place<QLineEdit>(this, u"代理用户名编辑框", left, 48 + 2 * step, 144, 20);
  password_box_ = Place<QLineEdit>(this, u"代理密码编辑框", left, 48 + 3 * step, 144, 20);
  password_box_->setEchoMode(QLineEdit::Password);
  const int button_top = std::max(48 + 3 * step + 32, captions_->geometry().bottom() + 8);
  set_button_ = Place<QPushButton>(this, u"修改代理按钮", left + 72, button_top, 71, 22);
  setFixedSize(left + 180, button_top + 48);
  set_button_->setText(TextToQString("确定"));
  set_button_->setAutoDefault(false);
  connect(set_button_, &QPushButton::clicked, this, &ProxyWindow::SetProxy);
  OnProxyWindowCreated();
}

void ProxyWindow::OnProxyWindowCreated() {
  std::vector<std::string> pieces = SplitAddress(g_proxy.Get().address);
  // An address without a colon, or an empty one, leaves both boxes as they are.
  if (pieces.size() >= 2) {
    ip_box_->setText(TextToQString(pieces[0]));
    port_box_->setText(TextToQString(pieces[1]));
  }
  user_box_->clear();
  password_box_->clear();
}

void ProxyWindow::SetProxy() {
  ProxySetting setting = g_proxy.Get();
  const std::string ip = QStringToText(ip_box_->text());
  // An empty IP box clears the proxy address whatever the port box holds; otherwise the port box
  // is joined as typed, even when it is empty.
  setting.address = ip.empty() ? std::string() : ip + ":" + QStringToText(port_box_->text());
  const std::string user = QStringToText(user_box_->text());
  // An empty user box keeps the stored user and password, so the password box alone can neither
  // change nor clear them.
  if (!user.empty()) {
    setting.user = user;
    setting.password = QStringToText(password_box_->text());
  }
  g_proxy.Set(setting);

  std::string message = "代理已经设置！\r\n代理地址：" + setting.address;
  if (!setting.user.empty()) message += "\r\n代理用户名：" + setting.user;
  QMessageBox::information(this, TextToQString("提示"), TextToQString(message));
}
