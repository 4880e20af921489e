#include "ui/debug_tool_window.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/account_list.h"
#include "core/escaped_text.h"
#include "core/http_client.h"
#include "core/protocol.h"
#include "core/request_encoding.h"
#include "core/request_routine.h"
#include "platform/fiber.h"
#include "platform/json.h"
#include "platform/text_codec.h"
#include "ui/main_window.h"
#include "ui/text_width.h"

namespace {

QString Q(const char16_t* text) { return QString::fromUtf16(text); }

QPointer<DebugToolWindow> g_debug_window;

constexpr int kGroupLeft = 8;
constexpr int kGroupTop = 8;
constexpr int kBoxLeft = 8;
constexpr int kColumnTop = 16;
constexpr int kColumnStep = 32;
constexpr int kColumnHeight = 24;

// The states of the output box's blocks that the window itself put there.
constexpr int kContinuedLine = 1;  // a piece of a long line, after its first
constexpr int kRestOfText = 2;     // the line kRestLine

template <typename T>
T* Named(QWidget* parent, const char16_t* name) {
  auto* child = new T(parent);
  child->setObjectName(Q(name));
  return child;
}

void AddItems(QComboBox* combo, std::initializer_list<const char16_t*> items) {
  for (const char16_t* item : items) combo->addItem(Q(item));
}

// Whether an integer field of these bounds gives the number back, read signed or unsigned.
bool IntegerFits(json_object* v, int64_t low, uint64_t high) {
  if (json_object_is_type(v, json_type_int)) {
    const int64_t n = json_object_get_int64(v);
    // json-c keeps a value above INT64_MAX as unsigned and answers INT64_MAX for it.
    if (n == INT64_MAX) return json_object_get_uint64(v) <= high;
    return n < 0 ? n >= low : static_cast<uint64_t>(n) <= high;
  }
  const double d = json_object_get_double(v);
  if (!std::isfinite(d) || d != std::trunc(d)) return false;
  const long double exact = d;  // holds every bound exactly
  return exact >= static_cast<long double>(low) && exact <= static_cast<long double>(high);
}

bool NumberFits(const std::string& type, json_object* v, std::string* why) {
  struct Bounds {
    const char* type;
    int64_t low;
    uint64_t high;
  };
  static const Bounds kIntegers[] = {
      {"ByteUtil", -128, 255},
      {"ShortUtil", -32768, 65535},
      {"IntUtil", INT32_MIN, UINT32_MAX},
      {"LongUtil", INT64_MIN, INT64_MAX},
  };
  for (const Bounds& b : kIntegers) {
    if (type != b.type) continue;
    if (IntegerFits(v, b.low, b.high)) return true;
    *why = type + "字段只能放" + std::to_string(b.low) + "到" + std::to_string(b.high) + "的整数";
    return false;
  }
  const double d = json_object_get_double(v);
  bool fits = true;
  if (type == "DoubleUtil")
    fits = std::isfinite(d);
  else if (type == "FloatUtil")
    fits = std::isfinite(d) && std::fabs(d) <= FLT_MAX &&
           (d == 0 || static_cast<float>(d) != 0);
  if (!fits) *why = type + "字段放不下这个数";
  return fits;
}

// Walks the values along the field types as the encoder does; what does not match in shape is
// the encoder's to refuse.
bool NumbersFit(const Json& values, const Json& types, std::string* why) {
  if (!values.IsArray() || !types.IsArray()) return true;
  for (size_t i = 0; i < std::min(values.Size(), types.Size()); ++i) {
    const Json type = types.At(i);
    const Json value = values.At(i);
    if (type.IsArray()) {
      for (size_t e = 0; e < value.Size(); ++e) {
        if (!NumbersFit(value.At(e), type, why)) return false;
      }
    } else if (json_object_is_type(value.get(), json_type_int) ||
               json_object_is_type(value.get(), json_type_double)) {
      if (!NumberFits(JsonToText(type.get()), value.get(), why)) return false;
    }
  }
  return true;
}

}  // namespace

DebugToolWindow::DebugToolWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName(QStringLiteral("DebugToolWindow"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(Q(u"调试"));

  group_ = Named<QGroupBox>(this, u"测试分组框");
  address_box_ = Named<QLineEdit>(group_, u"编辑框1");
  body_box_ = Named<QLineEdit>(group_, u"编辑框2");
  // A debugging address or body may be long; the line edit's own bound is 32767.
  for (QLineEdit* box : {address_box_, body_box_}) box->setMaxLength(INT_MAX);
  header_box_ = Named<QPlainTextEdit>(group_, u"编辑框3");
  output_box_ = Named<QPlainTextEdit>(group_, u"编辑框4");

  auto button = [this](const char16_t* name, const char16_t* caption) {
    auto* b = Named<QPushButton>(group_, name);
    b->setText(Q(caption));
    return b;
  };
  QPushButton* get = button(u"按钮1", u"GET");
  QPushButton* post = button(u"按钮2", u"POST");
  charset_combo_ = Named<QComboBox>(group_, u"组合框1");
  AddItems(charset_combo_, {u"UTF8", u"GBK", u"UTF8-USC2", u"GBK-USC2", u"UNICODE"});
  QPushButton* request = button(u"按钮5", u"request");
  decode_combo_ = Named<QComboBox>(group_, u"组合框2");
  AddItems(decode_combo_, {u"UTF8", u"GBK", u"USC2"});
  QPushButton* decode = button(u"按钮3", u"解码");
  QPushButton* errcode = button(u"按钮4", u"ERRCODE");
  QPushButton* line_breaks = button(u"按钮6", u"删换行符");
  QWidget* const column[] = {get, post, charset_combo_, request, decode_combo_, decode, errcode,
                             line_breaks};
  std::copy(std::begin(column), std::end(column), column_);
  // The column is as wide as its longest choice needs.
  for (QWidget* control : column_) column_width_ = std::max(column_width_, TextWidthFor(*control));

  // The requests wait, so they run in fibers; the window may be gone when they return.
  auto in_fiber = [this](void (DebugToolWindow::*handler)()) {
    return [self = QPointer<DebugToolWindow>(this), handler] {
      StartFiber([self, handler] {
        if (self) (self->*handler)();
      });
    };
  };
  connect(get, &QPushButton::clicked, this, in_fiber(&DebugToolWindow::OnDebugGetButton));
  connect(post, &QPushButton::clicked, this, in_fiber(&DebugToolWindow::OnDebugPostButton));
  connect(request, &QPushButton::clicked, this, in_fiber(&DebugToolWindow::OnDebugRequestButton));
  connect(decode, &QPushButton::clicked, this, [this] { OnDebugDecodeButton(); });
  connect(line_breaks, &QPushButton::clicked, this, [this] { OnDebugDeleteLineBreaksButton(); });

  resize(kDesignWidth, kDesignHeight);
  OnDebugWindowSizeChanged();
}

void DebugToolWindow::OnDebugWindowCreated() {
  const AccountSession* session = SessionAt(g_selected_account);
  if (!session) return;
  address_box_->setText(TextToQString(session->connection.base_url));
}

void DebugToolWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  OnDebugWindowSizeChanged();
}

void DebugToolWindow::OnDebugWindowSizeChanged() {
  const int group_width = std::max(0, width() - 25);
  const int group_height = std::max(0, height() - 42);
  group_->setGeometry(kGroupLeft, kGroupTop, group_width, group_height);
  const int column_left = group_width - 8 - column_width_;
  const int box_width = std::max(0, column_left - 6 - kBoxLeft);
  address_box_->setGeometry(kBoxLeft, 16, box_width, 21);
  body_box_->setGeometry(kBoxLeft, 44, box_width, 21);
  header_box_->setGeometry(kBoxLeft, 72, box_width, 64);
  output_box_->setGeometry(kBoxLeft, 144, box_width, std::max(0, group_height - 160));
  for (int i = 0; i < 8; ++i) {
    column_[i]->setGeometry(column_left, kColumnTop + i * kColumnStep, column_width_,
                            kColumnHeight);
  }
}

void DebugToolWindow::OnDebugGetButton() { RunHttp("GET"); }
void DebugToolWindow::OnDebugPostButton() { RunHttp("POST"); }

void DebugToolWindow::RunHttp(const char* verb) {
  const std::string url = QStringToText(address_box_->text());
  const std::string body = std::string(verb) == "POST" ? QStringToText(body_box_->text()) : "";
  const std::string headers = QStringToText(header_box_->toPlainText());
  if (url.find_first_not_of(" \t") == std::string::npos) {
    ShowRequestFailed("地址为空");
    return;
  }
  QPointer<DebugToolWindow> self(this);
  // Direct whatever the proxy setting says, and without the store's cookies.
  BoundedHttpResult response =
      RunBoundedHttpRequest(url, verb, headers, body, ProxySetting{}, kResponseLimit);
  if (!self) return;
  // An empty answer shows as an empty box; a request that got none says so.
  if (!response.ok()) {
    ShowRequestFailed(response.error);
    return;
  }
  std::string text =
      DecodeResponseBytes(response.body, QStringToText(charset_combo_->currentText()));
  if (response.cut) {
    if (!text.empty() && text.back() != '\n' && text.back() != '\r') text += "\r\n";
    text += kCutLine;
  }
  ShowOutput(std::move(text));
}

void DebugToolWindow::ShowRequestFailed(const std::string& reason) {
  ShowOutput("发送失败\r\n" + reason);
}

void DebugToolWindow::OnDebugRequestButton() {
  const std::shared_ptr<AccountSession> session = SharedSessionAt(g_selected_account);
  if (!session || session->removed) {
    ShowRequestFailed("没有选中的帐号");
    return;
  }
  if (session->connection.host.empty()) {
    ShowRequestFailed("帐号没有游戏服务器地址");
    return;
  }
  // A character the text cannot hold (a lone surrogate) would go out as "?" in its place.
  const QString typed = header_box_->toPlainText();
  const std::string arguments = QStringToText(typed);
  if (TextToQString(arguments) != typed) {
    ShowRequestFailed("参数列表含有GBK没有的字符");
    return;
  }
  const std::string module = QStringToText(address_box_->text());
  const std::string action = QStringToText(body_box_->text());
  const EncodedRequest request = BuildRequest(module, action, arguments);
  if (!request.ok()) {
    ShowRequestFailed(request.error);
    return;
  }
  // The encoder keeps a number's low bits, as the request routines want; a typed number that
  // its field cannot hold would go out as another.
  std::string why;
  if (!NumbersFit(ParseArgumentText(arguments), LookupAction(module, action).request, &why)) {
    ShowRequestFailed(action + "：" + why);
    return;
  }
  QPointer<DebugToolWindow> self(this);
  const int32_t sent = SendRequest(*session, request.frame);
  if (!self) return;
  if (sent)
    ShowOutput("发送成功");
  else
    ShowRequestFailed("游戏连接没有接受这个请求");
}

void DebugToolWindow::OnDebugDecodeButton() {
  ShowOutput(DecodeEscapedText(OutputText(), QStringToText(decode_combo_->currentText())));
}

void DebugToolWindow::OnDebugDeleteLineBreaksButton() {
  const std::string text = OutputText();
  std::string joined;
  joined.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      continue;
    }
    joined.push_back(text[i]);
  }
  ShowOutput(std::move(joined));
}

std::string DebugToolWindow::OutputText() const {
  const QString now = output_box_->toPlainText();
  if (now == shown_text_) return output_text_;
  QString joined;
  joined.reserve(now.size() + hidden_rest_.size());
  const QTextBlock first = output_box_->document()->begin();
  for (QTextBlock block = first; block.isValid(); block = block.next()) {
    // The line that stands for the rest brings the rest back, its line break included.
    if (block.userState() == kRestOfText) {
      joined += hidden_rest_;
      continue;
    }
    if (block != first && block.userState() != kContinuedLine) joined += QStringLiteral("\r\n");
    joined += block.text();
  }
  return QStringToText(joined);
}

void DebugToolWindow::ShowOutput(std::string text) {
  const QString whole = TextToQString(text);
  // The box gets one line break for each of the text's, and one wherever a line runs long; the
  // lines past kShownLines make way for the line kRestLine.
  QString shown;
  shown.reserve(whole.size() + whole.size() / kShownLineLength + 1);
  std::vector<std::pair<int, int>> marks;  // line numbers and the state their blocks get
  int line = 0;
  qsizetype rest_from = -1;
  const auto is_break = [](QChar c) {
    // Where a document may start a new block; the box gets a plain line break for each.
    return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar::ParagraphSeparator ||
           c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1;
  };
  for (qsizetype i = 0; i < whole.size() && rest_from < 0;) {
    qsizetype end = i;
    while (end < whole.size() && !is_break(whole[end])) ++end;
    for (qsizetype piece = i;;) {
      qsizetype piece_end = std::min(end, piece + kShownLineLength);
      if (piece_end < end && whole[piece_end].isLowSurrogate()) ++piece_end;
      shown += QStringView(whole).sliced(piece, piece_end - piece);
      if (piece_end == end) break;
      if (line + 1 == kShownLines) {
        rest_from = piece_end;
        break;
      }
      shown += QLatin1Char('\n');
      marks.emplace_back(++line, kContinuedLine);
      piece = piece_end;
    }
    if (rest_from >= 0 || end == whole.size()) break;
    if (line + 1 == kShownLines) {
      rest_from = end;
      break;
    }
    if (whole[end] == QLatin1Char('\r') && end + 1 < whole.size() &&
        whole[end + 1] == QLatin1Char('\n'))
      ++end;
    shown += QLatin1Char('\n');
    ++line;
    i = end + 1;
  }
  hidden_rest_.clear();
  if (rest_from >= 0) {
    hidden_rest_ = whole.sliced(rest_from);
    shown += QLatin1Char('\n') + TextToQString(kRestLine);
    marks.emplace_back(++line, kRestOfText);
  }
  output_box_->setPlainText(shown);
  QTextBlock block = output_box_->document()->begin();
  int number = 0;
  for (const auto& [wanted, state] : marks) {
    for (; block.isValid() && number < wanted; ++number) block = block.next();
    if (block.isValid()) block.setUserState(state);
  }
  shown_text_ = output_box_->toPlainText();
  output_text_ = std::move(text);
}

void ShowDebugWindow(QWidget* owner) {
  if (g_debug_window) {
    // The address follows the account selected now.
    g_debug_window->OnDebugWindowCreated();
    g_debug_window->show();
    g_debug_window->raise();
    g_debug_window->activateWindow();
    return;
  }
  auto* window = new DebugToolWindow(owner);
  g_debug_window = window;
  window->OnDebugWindowCreated();
  window->show();
}

DebugToolWindow* CurrentDebugWindow() { return g_debug_window; }

void InstallDebugWindow() {
  g_open_debug_window = [](MainWindow& owner) { ShowDebugWindow(&owner); };
}
