/*
 * Draws one line of HTML from a non-wrapping QTextDocument that never loads resources. It also
 * tracks which link the mouse is over and which one a left press started on. Restyle rebuilds the
 * document from html_ on every change and then paints the fragments of the hovered link red and
 * underlined. linkActivated fires only when a left press and its release land on the same
 * non-empty link. OpenAdLink passes only http or https addresses that have a host to
 * g_open_web_page.
 */
#include "ui/ad_ticker.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextObjectInterface>
#include <QTextOption>
#include <QUrl>

#include "automation/account_commands.h"
#include "platform/text_codec.h"

namespace {

// A document that fetches nothing: an <img>, a style sheet or any other resource a line names
// stays empty, wherever it points.
class NoResourceDocument : public QTextDocument {
 public:
  using QTextDocument::QTextDocument;

 protected:
  // A null QVariant comes back for every resource type and URL.
  QVariant loadResource(int, const QUrl&) override { return {}; }
};

// Takes the place of the layout's image handler, which would read a file named by an <img> by
// itself when the document gives it nothing: an image of a line takes no room and draws nothing.
class NoImageHandler : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)

 public:
  using QObject::QObject;
  // A zero size lets an image take no room in the layout.
  QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat&) override { return {}; }
  void drawObject(QPainter*, const QRectF&, QTextDocument*, int, const QTextFormat&) override {}
};

const QColor kLinkColor(0, 128, 0);
const QColor kHoveredLinkColor(255, 0, 0);

}  // namespace

AdTicker::AdTicker(QWidget* parent)
    : QWidget(parent), document_(std::make_unique<NoResourceDocument>()) {
  document_->setDocumentMargin(0);
  document_->documentLayout()->registerHandler(QTextFormat::ImageObject,
                                               new NoImageHandler(document_.get()));
  document_->setDefaultFont(QFont(QStringLiteral(u"宋体"), 9));
  QTextOption option = document_->defaultTextOption();
  option.setWrapMode(QTextOption::NoWrap);
  document_->setDefaultTextOption(option);
  // The default style sheet applies at each setHtml, so un-hovered links get kLinkColor without
  // underline. SetLine comes last because it needs the document already set up.
  document_->setDefaultStyleSheet(QStringLiteral("body { color: black; } a { color: %1; "
                                                 "text-decoration: none; }")
                                      .arg(kLinkColor.name()));
  // Without tracking, moves with no button held would not reach mouseMoveEvent, and hovering would
  // not work.
  setMouseTracking(true);
  SetLine(kAdTickerDesignLine);
}

AdTicker::~AdTicker() = default;

void AdTicker::SetLine(std::string_view html) {
  html_ = TextToQString(html);
  // Clearing both states keeps a link of the old line from staying highlighted or from being
  // activated by a release on the new line.
  hovered_.clear();
  pressed_.clear();
  unsetCursor();
  Restyle();
}

QTextDocument* AdTicker::document() const { return document_.get(); }

QString AdTicker::LinkAt(QPointF pos) const { return document_->documentLayout()->anchorAt(pos); }

void AdTicker::Restyle() {
  // setHtml drops all earlier character formats, so leaving a link only needs this rebuild with
  // hovered_ empty.
  document_->setHtml(html_);
  if (!hovered_.isEmpty()) {
    QTextCharFormat hovered;
    hovered.setForeground(kHoveredLinkColor);
    hovered.setFontUnderline(true);
    for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        // Every fragment carrying the hovered href is highlighted, so a link split into fragments,
        // or repeated, lights up in all its parts.
        if (!fragment.charFormat().isAnchor() || fragment.charFormat().anchorHref() != hovered_) {
          continue;
        }
        QTextCursor cursor(document_.get());
        cursor.setPosition(fragment.position());
        cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(hovered);
      }
    }
  }
  update();
}

void AdTicker::Hover(const QString& href) {
  // The early return keeps a move within the same link from rebuilding the document.
  if (href == hovered_) return;
  hovered_ = href;
  if (href.isEmpty()) {
    unsetCursor();
  } else {
    setCursor(Qt::PointingHandCursor);
  }
  Restyle();
}

void AdTicker::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QAbstractTextDocumentLayout::PaintContext context;
  context.clip = rect();
  context.palette.setColor(QPalette::Text, Qt::black);
  document_->documentLayout()->draw(&painter, context);
}

void AdTicker::mouseMoveEvent(QMouseEvent* event) {
  Hover(LinkAt(event->position()));
  QWidget::mouseMoveEvent(event);
}

void AdTicker::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressed_ = LinkAt(event->position());
  QWidget::mousePressEvent(event);
}

void AdTicker::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    const QString href = LinkAt(event->position());
    // An empty href never fires, and a press on one link with a release on another does nothing.
    const bool same = !href.isEmpty() && href == pressed_;
    pressed_.clear();
    if (same) emit linkActivated(href);
  }
  QWidget::mouseReleaseEvent(event);
}

void AdTicker::leaveEvent(QEvent* event) {
  Hover({});
  QWidget::leaveEvent(event);
}

void OpenAdLink(const QString& href) {
  const QUrl url(href.trimmed());
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty()) return;
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return;
  // g_open_web_page may be empty; it is copied to a local and called only when it is set.
  if (auto open = g_open_web_page) open(QStringToText(url.toString(QUrl::FullyEncoded)));
}

#include "ad_ticker.moc"
