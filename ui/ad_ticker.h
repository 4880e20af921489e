#pragma once
// The advertisement ticker at the bottom of the main window: one line of simple HTML at a time,
// scrolled up into its frame by the main window's timer. Lines come from the maker's service,
// so the box loads nothing a line names (no image, no style sheet, no local file), and a click
// on a link opens only an http or https address in the user's browser.
#include <QString>
#include <QWidget>

#include <memory>
#include <string_view>

class QTextDocument;

// The scroll timer's step, the rest of a line at the top and the refresh of the lines.
inline constexpr int kAdScrollTickMs = 10;
inline constexpr int kAdRestMs = 8000;
inline constexpr int kAdRefreshMs = 7200000;
// The top at which a line rests.
inline constexpr int kAdRestTop = 2;
// What the ticker shows until the first line comes.
inline constexpr char kAdTickerDesignLine[] = "Velmora-[大话神仙]辅助";

class AdTicker : public QWidget {
  Q_OBJECT

 public:
  explicit AdTicker(QWidget* parent = nullptr);
  ~AdTicker() override;

  // A GBK text of simple HTML.
  void SetLine(std::string_view html);
  QString Line() const { return html_; }
  QTextDocument* document() const;
  // The address of the link at `pos`, empty where there is none.
  QString LinkAt(QPointF pos) const;

 signals:
  void linkActivated(const QString& href);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  // Lays the line out again, the link under the mouse drawn red and underlined.
  void Restyle();
  void Hover(const QString& href);

  std::unique_ptr<QTextDocument> document_;
  QString html_;
  QString hovered_;
  QString pressed_;
};

// Opens `href` through g_open_web_page when it is an http or https address with a host; any
// other address does nothing.
void OpenAdLink(const QString& href);
