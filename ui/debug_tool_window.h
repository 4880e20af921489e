#pragma once
// The developer's window "调试": a raw HTTP GET or POST with its response read in a chosen
// character set, one raw game request on the selected account's link, and the decoders of
// escaped texts. Modeless, one at a time; everything it works on is in its four edit boxes.
#include <QString>
#include <QWidget>

#include <cstddef>
#include <string>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class DebugToolWindow : public QWidget {
 public:
  static constexpr int kDesignWidth = 803;
  static constexpr int kDesignHeight = 549;
  // Responses beyond this are shown cut, with kCutLine after them.
  static constexpr size_t kResponseLimit = 8u << 20;
  static constexpr char kCutLine[] = "（响应过长，已截断）";
  // Qt lays out each line of the box whole, in a time that grows faster than the line's length
  // when it has no place to wrap (one of 1 MB held the program over a minute), and each line
  // costs besides; all accounts wait meanwhile. So the box shows a long line in pieces of
  // kShownLineLength characters, and at most kShownLines lines, then kRestLine in place of the
  // rest; the buttons still work on the whole text.
  static constexpr qsizetype kShownLineLength = 1024;
  static constexpr int kShownLines = 50000;
  static constexpr char kRestLine[] = "（以下过长，未显示；解码和删换行符仍处理全文）";

  explicit DebugToolWindow(QWidget* owner = nullptr);

  // Fills the address box with the selected account's base address.
  void OnDebugWindowCreated();
  void OnDebugWindowSizeChanged();
  // Both wait for the response while events go on; the window may be closed meanwhile. A
  // request that got no answer shows "发送失败" with the reason on the line after it.
  void OnDebugGetButton();
  void OnDebugPostButton();
  // Module, action and argument text from the first three boxes, sent without waiting for the
  // reply. "发送成功", or "发送失败" with the reason on the line after it.
  void OnDebugRequestButton();
  void OnDebugDecodeButton();
  // Drops every CR LF of the output and keeps a lone CR or LF.
  void OnDebugDeleteLineBreaksButton();

  // The output as a text, line breaks as they came: what the window put into the box, as long
  // as the box still shows it. Once edited, each line break of the box counts as CR LF, except
  // those between the pieces of a long line, and kRestLine brings back the rest it stood for.
  std::string OutputText() const;
  void ShowOutput(std::string text);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void RunHttp(const char* verb);
  void ShowRequestFailed(const std::string& reason);

  QGroupBox* group_ = nullptr;
  QLineEdit* address_box_ = nullptr;
  QLineEdit* body_box_ = nullptr;
  QPlainTextEdit* header_box_ = nullptr;
  QPlainTextEdit* output_box_ = nullptr;
  QComboBox* charset_combo_ = nullptr;
  QComboBox* decode_combo_ = nullptr;
  QWidget* column_[8] = {};
  int column_width_ = 74;  // the design's, or what its longest choice needs
  // The text last put into the output box, and what the box made of it.
  std::string output_text_;
  QString shown_text_;
  QString hidden_rest_;  // what kRestLine stands for
};

// Shows the window, or raises the one that is open.
void ShowDebugWindow(QWidget* owner);
// The open window, or null.
DebugToolWindow* CurrentDebugWindow();
// The main window's "测试" opens this window.
void InstallDebugWindow();
