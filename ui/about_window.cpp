/*
 * Builds the modal about dialog: a painted gradient banner, a read-only text box inside a group
 * box, and a button that closes it. The constructor first fills the box with BuiltInAboutText. It
 * then calls OnAboutWindowCreated, which replaces that text with the run directory's read-me only
 * when ReadmeText accepts the file. ShowAboutWindow builds a fresh dialog on each call, marks it
 * to delete itself on close and blocks in exec(). InstallAboutWindow hands that function to the
 * start-up window table.
 */
#include "ui/about_window.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

#include "core/app_record.h"
#include "platform/gbk_text.h"
#include "platform/run_directory.h"
#include "platform/text_codec.h"
#include "ui/main_window.h"
#include "ui/start_up.h"

namespace {

// The banner (600 wide) and the group box (596 wide at x 2) both fit inside this fixed width.
constexpr int kWidth = 605;
constexpr int kHeight = 462;

// fillRect covers every pixel, so the pixmap's unset starting content never shows. The title rect
// spans rows 0 to 56 and the subtitle rect starts at row 50, so the two overlap by 6 rows;
// vertical centring within each rect keeps the texts apart.
QPixmap Banner() {
  QPixmap banner(600, 80);
  QPainter painter(&banner);
  QLinearGradient sky(0, 0, 600, 80);
  sky.setColorAt(0, QColor(0x1E, 0x4E, 0x8C));
  sky.setColorAt(1, QColor(0x6F, 0xA8, 0xDC));
  painter.fillRect(banner.rect(), sky);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(34);
  painter.setFont(font);
  painter.drawText(QRect(24, 0, 576, 56), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Velmora"));
  font.setBold(false);
  font.setPixelSize(14);
  painter.setFont(font);
  painter.drawText(QRect(26, 50, 574, 24), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral(u"大话神仙多帐号辅助"));
  return banner;
}

}  // namespace

std::string BuiltInAboutText() {
  std::string text =
      "Velmora-[大话神仙]辅助\r\n"
      "版本：" + std::string(kVersionText) + "\r\n"
      "发布日期：2012年12月2日\r\n";
  // The download line appears only when the settings give a non-empty download address.
  if (!g_app.download_url.empty()) text += "新版本下载：" + g_app.download_url + "\r\n";
  text +=
      "\r\n"
      "新手须知：\r\n"
      "1. 点\"游戏登录\"添加并登录游戏帐号，或点\"网页登录\"在网页中登录；可同时登录多个帐号。\r\n"
      "2. 在帐号列表中右击帐号，选\"设置\"修改挂机设置，设置保存在\"脚本\"文件夹中。\r\n"
      "3. 帐号登录后自动开始挂机，右键菜单可开始、暂停或停止工作。\r\n"
      "4. 勾选\"写日志文件\"后，每个帐号的日志另存为文件。\r\n"
      "5. 最小化后窗口隐藏到托盘，可在设置中指定热键显示或隐藏窗口。\r\n";
  return text;
}

std::optional<std::string> ReadmeText(const QString& path) {
  QFile file(path);
  // On any failure the caller gets nothing and the built-in text stays in the box.
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // One byte past the limit tells a file that is too big, whatever size it claims.
  const QByteArray bytes = file.read(static_cast<qint64>(kReadmeLimit) + 1);
  // A file of exactly kReadmeLimit bytes passes; with 1048577 bytes read, it is rejected.
  if (bytes.size() > static_cast<qsizetype>(kReadmeLimit)) return std::nullopt;
  // The bytes are kept undecoded, so the marker search runs on the raw text and TextToQString
  // converts it only when it is shown.
  std::string text(bytes.constData(), static_cast<size_t>(bytes.size()));
  // An empty or unmarked file gives nothing, the same as an unreadable one.
  if (GbkFind(text, kReadmeMarker) == std::string::npos) return std::nullopt;
  return text;
}

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral(u"关于"));
  setFixedSize(kWidth, kHeight);

  auto* banner = new QLabel(this);
  banner->setObjectName(QStringLiteral(u"图片框1"));
  banner->setGeometry(0, 0, 600, 80);
  banner->setPixmap(Banner());

  auto* group = new QGroupBox(QStringLiteral(u"使用说明"), this);
  group->setObjectName(QStringLiteral(u"分组框1"));
  group->setGeometry(2, 87, 596, 296);
  text_box_ = new QPlainTextEdit(group);
  text_box_->setObjectName(QStringLiteral(u"编辑框1"));
  // Below the group's title, whatever the font's height.
  const QRect inside = group->contentsRect();
  // The top is never above 16, and the height is capped at 272, so the box ends at or before row
  // 288 of the 296-high group.
  const int top = std::max(16, inside.top());
  text_box_->setGeometry(8, top, 580, std::min(272, inside.bottom() + 1 - top));
  text_box_->setReadOnly(true);
  text_box_->setPlainText(TextToQString(BuiltInAboutText()));

  auto* ok = new QPushButton(QStringLiteral(u"确定"), this);
  ok->setObjectName(QStringLiteral(u"按钮1"));
  ok->setGeometry(232, 388, 104, 42);
  connect(ok, &QPushButton::clicked, this, [this] { OnAboutOkClicked(); });

  // This must run after text_box_ is created, because it writes into the box.
  OnAboutWindowCreated();
}

void AboutWindow::OnAboutWindowCreated() {
  if (std::optional<std::string> readme = ReadmeText(RunDirPath({kReadmeFileName}))) {
    text_box_->setPlainText(TextToQString(*readme));
  }
}

void AboutWindow::OnAboutOkClicked() { close(); }

void ShowAboutWindow(MainWindow& owner) {
  // Gone when closed; exec() knows it may be.
  auto* about = new AboutWindow(&owner);
  // The owner is also the parent, so a dialog that is still open goes away with the main window.
  about->setAttribute(Qt::WA_DeleteOnClose);
  about->exec();
}

void InstallAboutWindow() { g_start_up_windows.about = ShowAboutWindow; }
