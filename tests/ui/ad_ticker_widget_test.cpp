// The advertisement ticker at the bottom of the main window, stepped tick by tick.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <string>
#include <vector>

#include "app/program_globals.h"
#include "automation/account_commands.h"
#include "core/app_record.h"
#include "platform/text_codec.h"
#include "tests/support/test_support.h"
#include "ui/ad_ticker.h"
#include "ui/main_window.h"
#include "ui/service_client.h"

namespace {

class AdTickerTest : public ::testing::Test {
 protected:
  AdTickerTest() {
    InitGlobals();
    // Records each URL instead of opening it. The destructor clears the hook before the globals
    // are freed.
    g_open_web_page = [this](std::string_view url) { opened_.emplace_back(url); };
  }
  ~AdTickerTest() override {
    g_open_web_page = nullptr;
    FreeGlobals();
  }

  AdTicker* ticker() const { return window_.adTicker(); }
  QTimer* timer() const { return window_.adScrollTimer(); }
  int Top() const { return ticker()->y(); }
  QString Shown() const { return ticker()->document()->toPlainText(); }
  // Ticks until the next line change (the ticker jumps down); the number of ticks it took.
  int TicksToNextLine() {
    // Capped at 1000 ticks, so a ticker that never changes line fails the test instead of looping
    // forever.
    for (int ticks = 1; ticks <= 1000; ++ticks) {
      const int before = Top();
      window_.OnAdScrollTimer();
      // Scrolling only lowers the top by one pixel per tick, so any rise means a new line has
      // entered at the bottom.
      if (Top() > before) return ticks;
    }
    ADD_FAILURE() << "no line change";
    return -1;
  }

  MainWindow window_;
  std::vector<std::string> opened_;
};

TEST_F(AdTickerTest, PlacedInTheBottomPanelWithItsDesignLine) {
  QFrame* frame = window_.adTickerFrame();
  EXPECT_EQ(frame->objectName(), QStringLiteral(u"广告外形框"));
  EXPECT_EQ(frame->parentWidget(), window_.bottomPanel());
  EXPECT_EQ(frame->geometry(), QRect(21, 4, 727, 18));
  EXPECT_EQ(ticker()->objectName(), QStringLiteral(u"广告超文本框"));
  EXPECT_EQ(ticker()->parentWidget(), frame);
  EXPECT_EQ(ticker()->geometry(), QRect(5, 2, 717, 12));
  EXPECT_TRUE(Shown().contains(QStringLiteral("Velmora")));
  EXPECT_FALSE(timer()->isActive());
  EXPECT_TRUE(window_.adTimer()->isActive());
  // 7200000 ms is two hours.
  EXPECT_EQ(window_.adTimer()->interval(), 7200000);
  // The built-in lines are plain text naming the program.
  for (const char* line : {kFallbackAdLine, kAdTickerDesignLine}) {
    EXPECT_FALSE(Qt::mightBeRichText(TextToQString(line))) << line;
    EXPECT_TRUE(TextToQString(line).contains(QStringLiteral("Velmora"))) << line;
  }
}

TEST_F(AdTickerTest, LinesScrollInRestAndComeRoundAgain) {
  g_ad_lines = {"one", "two", "three"};
  // The design line at top 2 leaves first: 13 pixels up, then line 1 enters at the bottom.
  EXPECT_EQ(TicksToNextLine(), 13);
  EXPECT_EQ(Top(), 16);
  EXPECT_EQ(g_ad_index, 1);
  EXPECT_EQ(Shown(), QStringLiteral("one"));
  EXPECT_EQ(timer()->interval(), 10);

  // 14 ticks up to the top, where it rests 8 seconds; the next tick scrolls on.
  for (int i = 0; i < 13; ++i) window_.OnAdScrollTimer();
  EXPECT_EQ(Top(), 3);
  EXPECT_EQ(timer()->interval(), 10);
  window_.OnAdScrollTimer();
  EXPECT_EQ(Top(), 2);
  EXPECT_TRUE(timer()->isActive());
  EXPECT_EQ(timer()->interval(), 8000);
  // The tick that ends the rest moves the line on to 1 and restores the 10 ms step.
  window_.OnAdScrollTimer();
  EXPECT_EQ(Top(), 1);
  EXPECT_EQ(timer()->interval(), 10);

  // From top 1 the line needs 12 ticks to leave, as 2 needed 13. A full cycle is then 14 ticks up,
  // 1 rest tick and 12 out, which makes 27.
  EXPECT_EQ(TicksToNextLine(), 12);
  EXPECT_EQ(Shown(), QStringLiteral("two"));
  EXPECT_EQ(TicksToNextLine(), 27);
  EXPECT_EQ(Shown(), QStringLiteral("three"));
  EXPECT_EQ(TicksToNextLine(), 27);
  // After the third line the index comes round to 1 again.
  EXPECT_EQ(g_ad_index, 1);
  EXPECT_EQ(Shown(), QStringLiteral("one"));
}

TEST_F(AdTickerTest, ARefreshEndsTheRestAtOnce) {
  g_ad_lines = {"one"};
  TicksToNextLine();
  while (timer()->interval() != 8000) window_.OnAdScrollTimer();
  ASSERT_EQ(Top(), 2);
  // No service address: the refresh asks nobody and the ticker scrolls again.
  FetchAds(window_);
  EXPECT_TRUE(timer()->isActive());
  EXPECT_EQ(timer()->interval(), 10);
  // The line list is replaced by the fallback line alone.
  EXPECT_EQ(g_ad_lines, std::vector<std::string>{kFallbackAdLine});
  // The index stays: the next line comes from the new list.
  EXPECT_EQ(g_ad_index, 1);
}

TEST_F(AdTickerTest, LineChangesStayInsideTheList) {
  g_ad_lines = {"1", "2", "3", "4", "5"};
  // The next line change raises the index to 5 and shows the last of the five lines.
  g_ad_index = 4;
  TicksToNextLine();
  EXPECT_EQ(Shown(), QStringLiteral("5"));
  // A refresh brought a shorter list.
  g_ad_lines = {"A", "B"};
  TicksToNextLine();
  // Index 6 lies outside the two-line list, so it starts again at 1.
  EXPECT_EQ(g_ad_index, 1);
  EXPECT_EQ(Shown(), QStringLiteral("A"));

  // An empty list: the line moves back down, index and content stay.
  g_ad_lines.clear();
  // Even with nothing to show the cycle takes the same 27 ticks.
  EXPECT_EQ(TicksToNextLine(), 27);
  EXPECT_EQ(Top(), 16);
  EXPECT_EQ(g_ad_index, 1);
  EXPECT_EQ(Shown(), QStringLiteral("A"));

  // An empty line scrolls through as an empty strip.
  g_ad_lines = {""};
  TicksToNextLine();
  EXPECT_EQ(Shown(), QString());
}

TEST_F(AdTickerTest, AFourPixelFrameRestsAtOnce) {
  // A 4-pixel frame leaves nothing to scroll through: the new line rests at top 2 right after it
  // enters.
  window_.adTickerFrame()->resize(727, 4);
  g_ad_lines = {"one"};
  TicksToNextLine();
  EXPECT_EQ(Top(), 2);
  EXPECT_EQ(timer()->interval(), 8000);
}

TEST_F(AdTickerTest, OnlyWebLinksOpen) {
  const struct {
    const char* href;
    bool opens;
  } cases[] = {
      {"http://ads.example/a?b=1", true},
      {"HTTPS://ads.example/", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://ads.example/", false},
      {"data:text/html,x", false},
      {"page.html", false},
      {"http:///no-host", false},
  };
  for (const auto& c : cases) {
    opened_.clear();
    OpenAdLink(QString::fromUtf8(c.href));
    EXPECT_EQ(opened_.size(), c.opens ? 1u : 0u) << c.href;
  }
}

// A click through the widget: press and release on the link.
void Click(QWidget* widget, QPoint at) {
  const QPointF local(at);
  const QPointF global(widget->mapToGlobal(at));
  // The press has the left button held. The release reports no buttons, since none is held after
  // it.
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

QTextCharFormat FormatOfFirstLink(QTextDocument* document) {
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      // Returns the format of the first anchor fragment, or a default format when the text has no
      // link.
      if (it.fragment().charFormat().isAnchor()) return it.fragment().charFormat();
    }
  }
  return {};
}

TEST_F(AdTickerTest, LinksAreGreenRedUnderTheMouseAndOpenWhenClicked) {
  window_.show();
  ticker()->SetLine("<a href=\"http://ads.example/\">VelmoraVelmora</a>");
  QTextCharFormat link = FormatOfFirstLink(ticker()->document());
  // Green and not underlined at rest. Moving the mouse over a point of the link text makes it red
  // and underlined.
  EXPECT_EQ(link.foreground().color(), QColor(0, 128, 0));
  EXPECT_FALSE(link.fontUnderline());

  QMouseEvent move(QEvent::MouseMove, QPointF(4, 6), ticker()->mapToGlobal(QPointF(4, 6)),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(ticker(), &move);
  link = FormatOfFirstLink(ticker()->document());
  EXPECT_EQ(link.foreground().color(), QColor(255, 0, 0));
  EXPECT_TRUE(link.fontUnderline());

  Click(ticker(), QPoint(4, 6));
  EXPECT_EQ(opened_, std::vector<std::string>{"http://ads.example/"});

  opened_.clear();
  // A click on a link that is not a web address opens nothing.
  ticker()->SetLine("<a href=\"file:///etc/passwd\">VelmoraVelmora</a>");
  Click(ticker(), QPoint(4, 6));
  EXPECT_TRUE(opened_.empty());
}

bool HasRed(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // Only near-pure red passes, like the test picture, so dark text or a green link never
      // counts.
      if (c.red() > 200 && c.green() < 60 && c.blue() < 60) return true;
    }
  }
  return false;
}

QImage Rendered(QTextDocument& document) {
  // A 200 x 12 white canvas, about as tall as the ticker's line.
  QImage image(200, 12, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  document.drawContents(&painter);
  return image;
}

TEST_F(AdTickerTest, ImagesInALineLoadNothing) {
  QTemporaryDir dir;
  QImage red(40, 12, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(dir.filePath(QStringLiteral("red.png"))));
  const QString old_current = QDir::currentPath();
  // The temporary folder becomes the current directory, so the bare "red.png" form resolves to the
  // picture as well.
  QDir::setCurrent(dir.path());
  const QString path = dir.filePath(QStringLiteral("red.png"));
  const QString shapes[] = {
      QStringLiteral("<img src=\"%1\" width=\"40\" height=\"12\">x"),
      QStringLiteral("<table background=\"%1\" width=\"40\"><tr><td>&nbsp;</td></tr></table>"),
      QStringLiteral("<span style=\"background-image: url(%1)\">xxxxxxxxxxxxxxx</span>"),
  };
  // Each shape is tried with an absolute path, a file URL and a relative name.
  const QString sources[] = {path, QUrl::fromLocalFile(path).toString(), QStringLiteral("red.png")};
  for (const QString& shape : shapes) {
    for (const QString& source : sources) {
      const QString html = shape.arg(source);
      // A plain document would show the picture: the check below can see it.
      QTextDocument plain;
      plain.setHtml(html);
      // The control shows the red check works for this markup. Without it, a false result below
      // would prove nothing.
      EXPECT_TRUE(HasRed(Rendered(plain))) << "control " << html.toStdString();

      ticker()->SetLine(QStringToText(html));
      // The ticker's document drawn on its own and the widget as grabbed must both show no red.
      EXPECT_FALSE(HasRed(Rendered(*ticker()->document()))) << html.toStdString();
      EXPECT_FALSE(HasRed(ticker()->grab().toImage())) << html.toStdString();
    }
  }
  QDir::setCurrent(old_current);
}

}  // namespace
