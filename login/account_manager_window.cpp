/*
 * Builds the "游戏登陆" window and wires its buttons and boxes to handlers that change the accounts
 * through CommitAccountPanel and DeleteAccountRecord or hand work to the portal login. The check
 * list mirrors g_account_records row for row: item i shows record i + 1. Each handler changes the
 * list widget only after the account call reports success. The add/modify panel and the captcha
 * panel are frames laid over the list and the log and shown or hidden as needed. The commit
 * button's caption decides whether a commit adds or modifies. Server-list updates and captcha
 * refreshes are queued to the event loop and run in fibers, and they reach the window only through
 * a QPointer.
 */
#include "login/account_manager_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

#include "login/account_file.h"
#include "login/account_manager.h"
#include "login/server_list.h"
#include "platform/fiber.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"

namespace {

constexpr char kAddMode[] = "添加帐号";
constexpr char kModifyMode[] = "修改帐号";

// Raised when a wait is posted and lowered only when its work returns, so a wait whose work never
// returns stays counted.
int g_portal_waits_pending = 0;

// Every widget is created as a child of its parent, so Qt deletes it with the window.
template <typename Widget>
Widget* Place(QWidget* parent, const char16_t* name, int left, int top, int width, int height) {
  auto* widget = new Widget(parent);
  widget->setObjectName(QString::fromUtf16(name));
  widget->setGeometry(left, top, width, height);
  return widget;
}

// Captions are written with CR LF line ends like every text of the program.
QString Caption(std::string_view text) {
  QString caption = TextToQString(text);
  // Turns each CR LF into the single LF on which Qt widgets break lines.
  caption.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return caption;
}

QPushButton* Button(QWidget* parent, const char16_t* name, int left, int top, int width, int height,
                    std::string_view caption) {
  auto* button = Place<QPushButton>(parent, name, left, top, width, height);
  button->setText(Caption(caption));
  button->setAutoDefault(false);
  return button;
}

// The width that shows the longest item whole beside the arrow.
int WidthForItems(const QComboBox& box) {
  const QFontMetrics metrics = box.fontMetrics();
  int widest = 0;
  for (int i = 0; i < box.count(); ++i)
    widest = std::max(widest, metrics.horizontalAdvance(box.itemText(i)));
  QStyleOptionComboBox option;
  option.initFrom(&box);
  option.editable = box.isEditable();
  option.frame = box.hasFrame();
  // The style adds the frame and the arrow to the size of the widest item's text. With an empty
  // box, widest is 0 and the result is the frame and arrow alone.
  return box.style()
      ->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(widest, metrics.height()), &box)
      .width();
}

// Runs work from the event loop in a fiber of its own, counted as pending until it ends.
template <typename Work>
void PostPortalWait(Work work) {
  // Counted before the post, so a caller that checks right after posting already sees the wait
  // pending.
  ++g_portal_waits_pending;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [work] {
        // work is held by value in both lambdas because the caller's frame is gone by the time the
        // queued call runs.
        StartFiber([work] {
          work();
          --g_portal_waits_pending;
        });
      },
      Qt::QueuedConnection);
}

}  // namespace

AccountManagerWindow::AccountManagerWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(Caption("游戏登陆"));
  // This is the design size; FitAccountPanel sets a larger fixed size when the panel outgrows it.
  setFixedSize(507, 271);

  account_list_ = Place<QListWidget>(this, u"帐号列表框", 8, 8, 240, 184);
  log_box_ = Place<QPlainTextEdit>(this, u"日志编辑框", 256, 8, 240, 184);
  log_box_->setReadOnly(true);
  auto* add = Button(this, u"添加按钮", 8, 200, 40, 32, "添加");
  auto* modify = Button(this, u"修改按钮", 53, 200, 40, 32, "修改");
  auto* remove = Button(this, u"删除按钮", 98, 200, 40, 32, "删除");
  auto* invert = Button(this, u"反选按钮", 144, 200, 40, 32, "反选");
  auto* hint = Place<QLabel>(this, u"透明标签1", 256, 202, 232, 32);
  hint->setText(Caption("双击列表框帐号登录；\r\n有验证码时，输入后回车。"));

  account_panel_ = Place<QFrame>(this, u"帐号管理框", 113, 16, 271, 184);
  account_panel_->setFrameShape(QFrame::Box);
  account_panel_->setAutoFillBackground(true);
  // Inside the panel's frame.
  title_ = Place<QLabel>(account_panel_, u"透明标签2", 96, 1, 72, 32);
  title_->setText(Caption("帐号管理"));
  close_label_ = Place<QLabel>(account_panel_, u"关闭", 250, 4, 15, 15);
  close_label_->setText(Caption("×"));
  close_label_->setCursor(Qt::PointingHandCursor);
  close_label_->installEventFilter(this);
  captions_ = Place<QLabel>(account_panel_, u"加载标签", 16, 44, 50, 100);
  captions_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  captions_->setText(Caption("运营商：\r\n\r\n服务器：\r\n\r\n帐  号：\r\n\r\n密  码："));
  // These are design places; FitAccountPanel moves and widens the boxes each time LoadServers
  // refills the server list.
  operator_box_ = Place<QComboBox>(account_panel_, u"运营商组合框", 64, 38, 135, 20);
  update_button_ = Button(account_panel_, u"更新服务器按钮", 209, 39, 52, 41, "更新");
  server_box_ = Place<QComboBox>(account_panel_, u"服务器组合框", 64, 62, 135, 20);
  account_box_ = Place<QLineEdit>(account_panel_, u"帐号编辑框", 64, 87, 199, 20);
  password_box_ = Place<QLineEdit>(account_panel_, u"密码编辑框", 64, 113, 199, 20);
  password_box_->setEchoMode(QLineEdit::Password);
  commit_button_ = Button(account_panel_, u"添加按钮1", 80, 144, 96, 32, kAddMode);
  account_panel_->hide();

  captcha_panel_ = Place<QFrame>(this, u"验证码外形框", 130, 72, 240, 55);
  captcha_panel_->setFrameShape(QFrame::Box);
  captcha_panel_->setAutoFillBackground(true);
  captcha_picture_ = Place<QLabel>(captcha_panel_, u"验证码图片框", 1, 1, 130, 53);
  captcha_picture_->setCursor(Qt::PointingHandCursor);
  captcha_picture_->installEventFilter(this);
  captcha_box_ = Place<QLineEdit>(captcha_panel_, u"验证码框", 134, 8, 98, 40);
  captcha_panel_->hide();

  // Choosing another operator or server in the boxes drops the held place, so a later modify
  // commits what the boxes show.
  connect(operator_box_, &QComboBox::currentIndexChanged, this, [this] {
    place_as_held_.reset();
    OnOperatorSelected();
  });
  connect(server_box_, &QComboBox::currentIndexChanged, this, [this] { place_as_held_.reset(); });
  connect(update_button_, &QPushButton::clicked, this, &AccountManagerWindow::UpdateServerList);
  connect(commit_button_, &QPushButton::clicked, this, &AccountManagerWindow::OnCommitAccount);
  connect(invert, &QPushButton::clicked, this, &AccountManagerWindow::OnInvertChecks);
  connect(account_list_, &QListWidget::itemDoubleClicked, this,
          [this] { OnAccountListDoubleClick(); });
  connect(add, &QPushButton::clicked, this, &AccountManagerWindow::OnAddAccount);
  connect(modify, &QPushButton::clicked, this, &AccountManagerWindow::OnModifyAccount);
  connect(remove, &QPushButton::clicked, this, &AccountManagerWindow::OnDeleteAccount);
  // Return is passed as 13, the only key OnCaptchaKey acts on.
  connect(captcha_box_, &QLineEdit::returnPressed, this, [this] { OnCaptchaKey(13); });

  OnAccountManagerCreated();
}

AccountManagerWindow::~AccountManagerWindow() { ForgetPortalLoginView(this); }

int AccountManagerWindow::PortalWaitsPending() { return g_portal_waits_pending; }

void AccountManagerWindow::OnAccountManagerCreated() {
  // Server.ini must exist before the operators are read from it. The list is filled in record
  // order, which keeps item i matched to record i + 1. When the file cannot be read, the list is
  // left empty.
  EnsureServerFile();
  LoadOperators();
  LoadServers();
  LoadAccountFile();
  account_list_->clear();
  for (const AccountRecord& record : g_account_records) AddListItem(AccountListItemText(record));
}

void AccountManagerWindow::AddListItem(const std::string& text) {
  auto* item = new QListWidgetItem(TextToQString(text), account_list_);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(Qt::Unchecked);
}

void AccountManagerWindow::LoadOperators() {
  // Without this blocker, clearing and refilling the box would emit currentIndexChanged, resetting
  // place_as_held_ and reloading the servers each time; the block lasts until this function
  // returns.
  const QSignalBlocker quiet(operator_box_);
  operator_box_->clear();
  int position = 0;
  for (const std::string& name : ReadOperators())
    operator_box_->addItem(TextToQString(name), ++position);
  // No operator is chosen, so a commit asks for one until the user picks.
  operator_box_->setCurrentIndex(-1);
}

void AccountManagerWindow::LoadServers() {
  // The server box is not blocked, so clearing it and resetting its index also drop
  // place_as_held_. With no operator chosen, the box stays empty.
  server_box_->clear();
  if (operator_box_->currentIndex() >= 0) {
    for (const ServerEntry& server : ReadServers(QStringToText(operator_box_->currentText()))) {
      server_box_->addItem(TextToQString(server.name), server.id);
    }
  }
  server_box_->setCurrentIndex(-1);
  FitAccountPanel();
}

void AccountManagerWindow::FitAccountPanel() {
  // Each box on the line of its caption ("运营商：", blank, "服务器：", ...), at its design place
  // when that is on the line, else in the middle of the line, however tall the font writes it.
  const QStringList lines = captions_->text().split(QLatin1Char('\n'));
  QStringList measured = lines;
  for (QString& line : measured) {
    // A blank line is given a space so that it is measured as a line of text.
    if (line.isEmpty()) line = QStringLiteral(" ");
  }
  const QFontMetrics metrics(captions_->font());
  const auto height_of = [&](qsizetype count) {
    if (count == 0) return 0;
    return metrics.boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignLeft | Qt::AlignTop,
                                measured.first(count).join(QLatin1Char('\n')))
        .height();
  };
  const QSize text = captions_->sizeHint();
  captions_->resize(text.width(), std::max(100, text.height()));
  // The boxes start 2 px right of the caption label, never left of the design x 64.
  const int left = std::max(64, captions_->geometry().right() + 2);
  constexpr int kDesignTops[] = {38, 62, 87, 113};
  constexpr int kBoxHeight = 20;
  int tops[4];
  for (int k = 0; k < 4; ++k) {
    const int from = captions_->y() + height_of(2 * k);
    const int to = captions_->y() + height_of(2 * k + 1);
    const int middle = kDesignTops[k] + kBoxHeight / 2;
    // With captions at y 44 and 12-pixel lines, every design top falls inside its band and is
    // kept. With 16-pixel lines, the last band is 140..156, the design middle 123 is outside it,
    // and the top becomes 148 - 10 = 138.
    tops[k] = middle >= from && middle < to ? kDesignTops[k] : (from + to) / 2 - kBoxHeight / 2;
  }
  // The combo boxes as wide as their longest item; the button right of them.
  const int combo_width =
      std::max({135, WidthForItems(*operator_box_), WidthForItems(*server_box_)});
  operator_box_->setGeometry(left, tops[0], combo_width, kBoxHeight);
  server_box_->setGeometry(left, tops[1], combo_width, kBoxHeight);
  const int button_left = left + combo_width + 10;
  // The button spans from just below the top of the first box to just above the bottom of the
  // second. With tops 38 and 62 that is 62 + 20 - 38 - 2 = 42 px, and never less than 41.
  update_button_->setGeometry(button_left, tops[0] + 1,
                              std::max(52, update_button_->sizeHint().width()),
                              std::max(41, tops[1] + kBoxHeight - tops[0] - 2));
  // The edit boxes end 3 px past the button's right edge. With left 64, combo width 135 and button
  // width 52, the button's right edge is 260 and the width is 199, the design width.
  const int edit_width = std::max(199, update_button_->geometry().right() + 3 - left);
  account_box_->setGeometry(left, tops[2], edit_width, kBoxHeight);
  password_box_->setGeometry(left, tops[3], edit_width, kBoxHeight);

  constexpr int kDesignWidth = 271;
  const int width = std::max(kDesignWidth, left + edit_width + 8);
  // The panel moves left by half of what it grows, so it widens on both sides, and the title and
  // commit button move right by the same amount.
  const int grown = (width - kDesignWidth) / 2;
  commit_button_->move(80 + grown, std::max(144, tops[3] + kBoxHeight + 11));
  const int height = std::max({184, captions_->geometry().bottom() + 9,
                               commit_button_->geometry().bottom() + 9});
  title_->move(96 + grown, title_->y());
  close_label_->move(width - 21, close_label_->y());
  // Over the list and the log, above the row of buttons while it can.
  account_panel_->setGeometry(std::max(8, 113 - grown), std::max(0, std::min(16, 200 - height)),
                              width, height);
  // The window keeps a 9 px margin right of and below the panel, and never shrinks below its
  // design size.
  setFixedSize(std::max(507, account_panel_->geometry().right() + 9),
               std::max(271, account_panel_->geometry().bottom() + 9));
}

void AccountManagerWindow::OnOperatorSelected() { LoadServers(); }

void AccountManagerWindow::UpdateServerList() {
  const std::string op =
      operator_box_->currentIndex() >= 0 ? QStringToText(operator_box_->currentText()) : "";
  QPointer<AccountManagerWindow> self(this);
  PostPortalWait([self, op] {
    // The server box is refilled only when the update succeeded and the window still exists; self
    // is null once the window has been deleted.
    if (::UpdateServerList(op) && self) self->LoadServers();
  });
}

void AccountManagerWindow::OnClosePanel() { account_panel_->hide(); }

void AccountManagerWindow::OnCommitAccount() {
  AccountPanelInput input;
  input.operator_chosen = operator_box_->currentIndex() >= 0;
  input.operator_name = QStringToText(operator_box_->currentText());
  input.server_chosen = server_box_->currentIndex() >= 0;
  input.server_text = QStringToText(server_box_->currentText());
  input.server_id = server_box_->currentData().toInt();
  input.account = QStringToText(account_box_->text());
  input.password = QStringToText(password_box_->text());
  // The mode comes from the caption that OnAddAccount or OnModifyAccount last set.
  const bool modify_mode = QStringToText(commit_button_->text()) == kModifyMode;
  // The held place is empty once the user has picked another operator or server, and then the
  // boxes' values are stored.
  if (modify_mode) input.place_as_held = place_as_held_;

  const CommitOutcome outcome = CommitAccountPanel(input, modify_mode);
  if (outcome.committed) {
    const std::string text =
        AccountListItemText(g_account_records[static_cast<size_t>(outcome.index - 1)]);
    if (modify_mode) {
      // The list item shares its row with the record, so row outcome.index - 1 is the edited
      // record.
      if (QListWidgetItem* item = account_list_->item(outcome.index - 1)) {
        item->setText(TextToQString(text));
      }
    } else {
      AddListItem(text);
    }
  }
  // A refused commit shows its reason here; a failed save leaves the message empty because it has
  // shown its own box.
  if (!outcome.message.empty()) {
    MessageBox::Show(outcome.message, "提示", MessageIcon::kInformation);
  }
  // The panel is closed and cleared only after a commit, so refused input stays in place for
  // correction.
  if (outcome.committed) {
    account_panel_->hide();
    account_box_->clear();
    password_box_->clear();
  }
}

void AccountManagerWindow::OnInvertChecks() {
  for (int i = 0; i < account_list_->count(); ++i) {
    QListWidgetItem* item = account_list_->item(i);
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  }
}

void AccountManagerWindow::OnAccountListDoubleClick() {
  ::OnAccountListDoubleClick(*this, account_list_->currentRow());
}

// The boxes keep whatever they last showed; an add commit ignores any held place.
void AccountManagerWindow::OnAddAccount() {
  account_panel_->show();
  account_panel_->raise();
  commit_button_->setText(Caption(kAddMode));
}

void AccountManagerWindow::OnModifyAccount() {
  const int row = account_list_->currentRow();
  // Nothing happens when no row is selected or the row has no record.
  if (row < 0 || static_cast<size_t>(row) + 1 > g_account_records.size()) return;
  account_panel_->show();
  account_panel_->raise();
  commit_button_->setText(Caption(kModifyMode));
  g_edited_account = row + 1;
  const AccountRecord record = g_account_records[static_cast<size_t>(row)];

  // An operator or server the lists lack is the account's all the same (a hand edit, a portal
  // Server.ini no longer lists): it gets an item of its own, so that the boxes never show an
  // earlier account's and a commit never moves this one there.
  int op = operator_box_->findText(TextToQString(record.operator_name), Qt::MatchExactly);
  if (op < 0) {
    // The new item continues LoadOperators' 1-based item data.
    operator_box_->addItem(TextToQString(record.operator_name), operator_box_->count() + 1);
    op = operator_box_->count() - 1;
  }
  operator_box_->setCurrentIndex(op);
  // Called directly because setCurrentIndex emits no signal when op is already the current index.
  LoadServers();
  // Account.txt keeps a server's name as the commit stored it, without its "(New)".
  int server = -1;
  for (int i = 0; i < server_box_->count() && server < 0; ++i) {
    const std::string item = QStringToText(server_box_->itemText(i));
    // A list item "一区(New)" matches a stored "一区".
    if (item == record.server_name || StoredServerName(item) == record.server_name) server = i;
  }
  if (server < 0) {
    server_box_->addItem(TextToQString(record.server_name), record.server_id);
    server = server_box_->count() - 1;
    // The fit is redone because the added name may be wider than every item in the list.
    FitAccountPanel();
  }
  server_box_->setCurrentIndex(server);
  // Set last: the setCurrentIndex calls above emit currentIndexChanged, whose handlers reset
  // place_as_held_.
  place_as_held_ = record;
  account_box_->setText(TextToQString(record.account));
  password_box_->setText(TextToQString(record.password));
}

void AccountManagerWindow::OnDeleteAccount() {
  const int row = account_list_->currentRow();
  if (row < 0 || static_cast<size_t>(row) + 1 > g_account_records.size()) return;
  // takeItem hands the item back to the caller, so it is deleted here, and only after the delete
  // has been saved.
  if (DeleteAccountRecord(row + 1)) delete account_list_->takeItem(row);
}

void AccountManagerWindow::OnCaptchaKey(int key) {
  if (key != 13) return;
  captcha_panel_->hide();
  SubmitCaptchaText(QStringToText(captcha_box_->text()));
}

void AccountManagerWindow::RefreshCaptcha() {
  QPointer<AccountManagerWindow> self(this);
  PostPortalWait([self] {
    // The portal code gets the window only while it still exists.
    if (self) ::RefreshCaptcha(*self);
  });
}

void AccountManagerWindow::AppendLoginLog(std::string_view text) {
  log_box_->moveCursor(QTextCursor::End);
  log_box_->insertPlainText(Caption(text));
  // Scrolls to the end so that the newest log line is in view.
  log_box_->verticalScrollBar()->setValue(log_box_->verticalScrollBar()->maximum());
}

void AccountManagerWindow::ClearLoginLog() { log_box_->clear(); }

void AccountManagerWindow::ClearCaptchaBox() { captcha_box_->clear(); }

void AccountManagerWindow::ShowCaptcha(const DecodedImage& picture) {
  // The QImage wraps the buffer without copying it, with 3 bytes per pixel per row (a 130-pixel
  // row is 390 bytes), so rgb must hold width * height * 3 bytes. copy() gives the pixmap pixels
  // of its own.
  const QImage image(reinterpret_cast<const uchar*>(picture.rgb.data()), picture.width,
                     picture.height, picture.width * 3, QImage::Format_RGB888);
  captcha_picture_->setPixmap(QPixmap::fromImage(image.copy()));
  captcha_panel_->show();
  captcha_panel_->raise();
  captcha_box_->setFocus();
}

void AccountManagerWindow::HideCaptcha() { captcha_panel_->hide(); }

void AccountManagerWindow::CloseAfterLogin() { close(); }

void AccountManagerWindow::closeEvent(QCloseEvent* event) {
  // Called on close as well as in the destructor, because with WA_DeleteOnClose the window is
  // deleted only some time after it closes.
  ForgetPortalLoginView(this);
  event->accept();
}

bool AccountManagerWindow::eventFilter(QObject* watched, QEvent* event) {
  // A release on the close label or the captcha picture counts as a click; returning true keeps
  // the label from handling the event further.
  if (event->type() == QEvent::MouseButtonRelease) {
    if (watched == close_label_) {
      OnClosePanel();
      return true;
    }
    if (watched == captcha_picture_) {
      RefreshCaptcha();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
