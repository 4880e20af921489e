/*
 * Runs PageDocument against a real browser view in a plain widget tree. Each test loads a fixed
 * page with a known base address. PageDocument is then attached to the window and reads, writes
 * and reads back titles, properties, elements, events, selection, scripts, popups and document
 * references. The table cases share one PageDocument and one page, so they run in order and each
 * sees what earlier ones left, such as the title "New", then "clicked", then "dialogs off". The
 * other tests cover finding views, results when nothing is held, colour byte order, waiting for a
 * complete document, and references that stop reading after a navigation.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "login/page_document.h"
#include "platform/wait_pumping.h"
#include "tests/support/test_support.h"

namespace {

// Only the page's own parts: nothing it names is fetched.
const char16_t kPage[] = uR"HTML(<!DOCTYPE html>
<html><head><title>Start</title></head><body>
<div id="box">Hello <b>world</b></div>
<p id="cn">中文</p>
<input type="checkbox" id="tick" checked>
<input type="text" name="user" id="user" value="bob" tabindex="7">
<input type="text" name="user" id="user2" value="second">
<input type="date" id="when" value="2011-05-06">
<a id="go" href="#" onclick="document.title = 'clicked'; return false;">go</a>
<span id="plain" onclick="this.setAttribute('data-hit', event.type)">plain</span>
<p id="sel">pick <i>this</i> text</p>
<p id="gone">old</p>
<script>
  // The page's own scripts can neither forge our helpers nor break what they use.
  window.__pageDocument = { token: 'forged' };
  document.getElementById = function () { return null; };
</script>
</body></html>)HTML";

// The URL and domain cases expect this address and its host page.test.
const QUrl kBase(QStringLiteral("http://page.test/"));
constexpr int kLoadBoundMs = 30000;

// Connects before setHtml so an early loadFinished is not missed. It waits at most kLoadBoundMs
// and disconnects before returning, because the lambda refers to locals. A time-out returns false,
// since ok stays false.
bool Load(QWebEngineView& view, const QString& html) {
  bool finished = false;
  bool ok = false;
  const QMetaObject::Connection c =
      QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool result) {
        finished = true;
        ok = result;
      });
  view.setHtml(html, kBase);
  WaitPumpingUntil([&] { return finished; }, kLoadBoundMs);
  QObject::disconnect(c);
  return ok;
}

// A window with the browser view two levels down, after a widget that holds no view.
class PageDocumentTest : public ::testing::Test {
 protected:
  // A label comes first, then a frame holding the view, so attaching has to look past a widget
  // with no view and go two levels down.
  void SetUp() override {
    window_ = std::make_unique<QWidget>();
    window_->resize(800, 600);
    auto* layout = new QVBoxLayout(window_.get());
    layout->addWidget(new QLabel(QStringLiteral("no browser here")));
    auto* frame = new QWidget;
    auto* frame_layout = new QVBoxLayout(frame);
    view_ = new QWebEngineView;
    frame_layout->addWidget(view_);
    layout->addWidget(frame, 1);
    window_->show();
    ASSERT_TRUE(Load(*view_, QString::fromUtf16(kPage)));
  }

  // Looks an element up by id; the by-name case passes 1 instead and gets the first element with
  // that name.
  PageObject Element(PageDocument& d, const char* id) { return d.FindElement(id, 0); }

  std::unique_ptr<QWidget> window_;
  // The view is owned by the layout inside window_, so it is held by a QPointer and not owned
  // here.
  QPointer<QWebEngineView> view_;
};

struct Case {
  const char* name;
  // Writes (when the case writes) and reads back; the text sums up what was seen.
  std::function<std::string(PageDocument&)> run;
  std::string expected;
};

TEST_F(PageDocumentTest, ReadsWritesAndReadsBack) {
  // Holds both quote kinds, a backslash and a closing script tag. If the write pasted this text
  // into script source, it would break or run the inner script and set the title to "hacked"; the
  // expected title "New" shows it did not.
  const std::string hostile = "a\"b'c\\d</script><script>document.title='hacked'</script>');//";
  const Case cases[] = {
      {"title", [](PageDocument& d) { return d.Title(); }, "Start"},
      {"document property written, read under any letter case",
       [](PageDocument& d) {
         // The title "New" written here is what later cases read back.
         const bool written = d.SetTextProperty("title", "New");
         return std::to_string(written) + "|" + d.TextProperty("TITLE");
       },
       "1|New"},
      {"read-only document property refuses the write",
       [](PageDocument& d) {
         // URL is read-only, so the write returns 0 and the address stays the base one.
         const bool written = d.SetTextProperty("URL", "http://other.test/");
         return std::to_string(written) + "|" + d.Url();
       },
       "0|http://page.test/"},
      {"domain and number property",
       [](PageDocument& d) {
         // nodeType 9 is the DOM node type of a document.
         return d.Domain() + "|" + std::to_string(d.NumberProperty("nodeType"));
       },
       "page.test|9"},
      {"cookie",
       [](PageDocument& d) {
         d.SetTextProperty("cookie", "k=v");
         return d.Cookie();
       },
       "k=v"},
      {"element by id despite the page replacing getElementById",
       [this](PageDocument& d) { return d.ElementInnerHtml(Element(d, "box")); },
       "Hello <b>world</b>"},
      {"by name: the first element of that name",
       [](PageDocument& d) { return d.ElementTextProperty(d.FindElement("user", 1), "id"); },
       "user"},
      {"GBK text read, written and read back",
       [this](PageDocument& d) {
         // The page's text comes back as GBK bytes, and a GBK string written in lands as the same
         // characters, so the whole expected line is the GBK form.
         const PageObject cn = Element(d, "cn");
         const std::string before = d.ElementInnerText(cn);
         d.SetElementInnerText(cn, Gbk(u8"汉字"));
         return before + "|" + d.ElementOuterHtml(cn);
       },
       Gbk(u8"中文|<p id=\"cn\">汉字</p>")},
      {"quotes, backslash and </script> stay data",
       [this, hostile](PageDocument& d) {
         const PageObject user = Element(d, "user");
         const bool written = d.SetElementTextProperty(user, "value", hostile);
         return std::to_string(written) + "|" + d.ElementTextProperty(user, "value") + "|" +
                d.Title();
       },
       "1|" + hostile + "|New"},
      {"numbers",
       [this](PageDocument& d) {
         const PageObject user = Element(d, "user");
         // The write uses the lowercase name "tabindex" and still reaches tabIndex: 7 before, 9
         // after.
         const int32_t before = d.ElementNumberProperty(user, "tabIndex");
         d.SetElementNumberProperty(user, "tabindex", 9);
         return std::to_string(before) + "|" +
                std::to_string(d.ElementNumberProperty(user, "tabIndex"));
       },
       "7|9"},
      {"booleans through a variant write",
       [this](PageDocument& d) {
         const PageObject tick = Element(d, "tick");
         const bool before = d.ElementBoolProperty(tick, "checked");
         // A QVariant(false) unchecks the box: 1 before, 0 after.
         d.SetElementProperty(tick, "checked", QVariant(false));
         return std::to_string(before) + "|" +
                std::to_string(d.ElementBoolProperty(tick, "checked"));
       },
       "1|0"},
      {"date",
       [this](PageDocument& d) {
         // valueAsDate of 2011-05-06 is midnight UTC, hence the Z suffix.
         return d.ElementDateProperty(Element(d, "when"), "valueAsDate")
             .toString(Qt::ISODate)
             .toStdString();
       },
       "2011-05-06T00:00:00Z"},
      {"variants: a text, an object, an object written as a value",
       [this](PageDocument& d) {
         // The body comes back as a variant holding a PageObject; written as a property of the
         // checkbox, it reads back as the same BODY element.
         const QVariant value = d.ElementProperty(Element(d, "user2"), "value");
         const QVariant body = d.VariantProperty("body");
         const PageObject b = body.value<PageObject>();
         d.SetElementProperty(Element(d, "tick"), "linked", body);
         const PageObject linked = d.ElementObjectProperty(Element(d, "tick"), "linked");
         return value.toString().toStdString() + "|" + d.ElementTextProperty(b, "tagName") + "|" +
                d.ElementTextProperty(linked, "tagName");
       },
       "second|BODY|BODY"},
      {"tag list and object property",
       [](PageDocument& d) {
         std::vector<PageObject> inputs;
         // The four inputs in page order are tick, user, user2 and when, so index 3 is "when"; the
         // only b sits in box, and the collection's length is also 4.
         d.ElementListByTagName("input", inputs);
         std::vector<PageObject> bold;
         d.ElementListByTagName("b", bold);
         const PageObject collection = d.ElementsByTagName("input");
         return std::to_string(inputs.size()) + "|" + d.ElementTextProperty(inputs[3], "id") + "|" +
                d.ElementTextProperty(d.ElementObjectProperty(bold.at(0), "parentNode"), "id") +
                "|" + std::to_string(d.ElementNumberProperty(collection, "length"));
       },
       "4|when|box|4"},
      {"outer html and outer text written",
       [this](PageDocument& d) {
         // Replacing the outer HTML swaps "gone" for "fresh". Setting its outer text then leaves
         // only text, so the id "fresh" is no longer found and IsEmpty gives 1.
         const bool html = d.SetElementOuterHtml(Element(d, "gone"), "<p id=\"fresh\">new</p>");
         const PageObject fresh = Element(d, "fresh");
         const std::string before = d.ElementOuterText(fresh);
         const bool text = d.SetElementOuterText(fresh, "plain text");
         return std::to_string(html) + std::to_string(text) + "|" + before + "|" +
                std::to_string(Element(d, "fresh").IsEmpty());
       },
       "11|new|1"},
      {"event handled and cancelled by the page",
       [this](PageDocument& d) {
         // Results 0, 1, 0: go's handler returns false and cancels, plain's returns nothing, and
         // the bare name "click" gives 0. data-hit shows the handler saw an event of type click.
         const bool go = d.FireElementEvent(Element(d, "go"), "onclick");
         const bool plain = d.FireElementEvent(Element(d, "plain"), "onclick");
         const bool bare = d.FireElementEvent(Element(d, "plain"), "click");
         return std::to_string(go) + std::to_string(plain) + std::to_string(bare) + "|" +
                d.Title() + "|" + d.ElementTextProperty(Element(d, "plain"), "outerHTML");
       },
       "010|clicked|<span id=\"plain\" onclick=\"this.setAttribute('data-hit', event.type)\" "
       "data-hit=\"click\">plain</span>"},
      {"show and hide elements",
       [this](PageDocument& d) {
         // Hiding an input makes its type "hidden" and hiding a div makes its display "none";
         // showing them again gives "text" and "block".
         d.ShowElement(Element(d, "user2"), false);
         d.ShowElement(Element(d, "box"), false);
         const std::string hidden =
             d.ElementTextProperty(Element(d, "user2"), "type") + "," +
             d.ElementTextProperty(d.ElementObjectProperty(Element(d, "box"), "style"), "display");
         d.ShowElement(Element(d, "user2"), true);
         d.ShowElement(Element(d, "box"), true);
         return hidden + "|" + d.ElementTextProperty(Element(d, "user2"), "type") + "," +
                d.ElementTextProperty(d.ElementObjectProperty(Element(d, "box"), "style"),
                                      "display");
       },
       "hidden,none|text,block"},
      {"focus",
       [this](PageDocument& d) {
         d.FocusElement(Element(d, "user2"));
         return d.ElementTextProperty(d.VariantProperty("activeElement").value<PageObject>(), "id");
       },
       "user2"},
      {"selection read and pasted over",
       [this](PageDocument& d) {
         // Selects the whole #sel paragraph so the selection reads back its HTML and plain text
         // before the paste replaces it.
         d.RunScript(
             "const r = document.createRange();"
             "r.selectNodeContents(document.querySelector('#sel'));"
             "getSelection().removeAllRanges(); getSelection().addRange(r);");
         const std::string html = d.SelectionHtml();
         const std::string text = d.SelectionPlainText();
         // The pasted script stays as markup in the paragraph but never runs: the title is still
         // "clicked".
         d.PasteHtml("<b>pasted</b><script>document.title = 'ran'</script>");
         return html + "|" + text + "|" + d.ElementInnerHtml(Element(d, "sel")) + "|" + d.Title();
       },
       "pick <i>this</i> text|pick this text|<b>pasted</b><script>document.title = "
       "'ran'</script>|clicked"},
      {"scripts: the page's world runs JavaScript only, dialogs suppressed",
       [](PageDocument& d) {
         // With the second argument 2 the script does not run, and the title stays "clicked".
         d.RunScript("document.title = 'vb'", 2);
         const std::string after_vb = d.Title();
         // Once dialogs are suppressed, alert returns undefined and its source reads as an empty
         // function.
         d.SuppressDialogs();
         d.RunScript("document.title = String(alert('x')) + ':' + alert.toString()");
         const std::string after_alert = d.Title();
         // "dialogs off" is the title that the copy case reads later.
         d.SetTextProperty("title", "dialogs off");
         return after_vb + "|" + after_alert;
       },
       "clicked|undefined:function alert(){return;}"},
      {"popup layer shown at its place with its colours, then hidden",
       [](PageDocument& d) {
         // The colour's low byte is red, as in the colour test, so 0x0000FF gives a red
         // background. Point (90, 60) lies inside the layer's 10 to 110 by 20 to 70, and after
         // hiding the layer is no longer connected.
         const PageObject popup = d.ShowPopup(10, 20, 100, 50, "<i>pop</i>", 0x0000FF, 2);
         d.SetElementTextProperty(popup, "id", "layer");
         const PageObject style = d.ElementObjectProperty(popup, "style");
         const std::string seen = d.ElementInnerHtml(popup) + "|" +
                                  d.ElementTextProperty(style, "backgroundColor") + "|" +
                                  d.ElementTextProperty(style, "border") + "|" +
                                  d.ElementTextProperty(d.ElementFromPoint(90, 60), "id");
         d.HidePopup(popup);
         return seen + "|" + std::to_string(d.ElementBoolProperty(popup, "isConnected"));
       },
       "<i>pop</i>|rgb(255, 0, 0)|2px solid rgb(192, 192, 192)|layer|0"},
      {"copies and handed-over references read the same document",
       [](PageDocument& d) {
         // The copy and the document attached through GetDocument both read the same page. Once
         // released, d reads "" until it attaches again from the other's reference.
         std::unique_ptr<PageDocument> copy = d.Copy();
         PageDocument other;
         other.AttachToDocument(d.GetDocument());
         d.Release();
         const std::string released = d.Title();
         d.AttachToDocument(other.GetDocument());
         return released + "|" + copy->Title() + "|" + other.Title() + "|" + d.Title();
       },
       "|dialogs off|dialogs off|dialogs off"},
      {"written document replaces the page, reference kept",
       [](PageDocument& d) {
         // The written markup replaces the body, and the same reference reads the new body.
         d.WriteDocument("<html><body><p id=\"w\">written</p></body></html>");
         return d.BodyOuterHtml() + "|" + d.AllItemOuterText();
       },
       "<body><p id=\"w\">written</p></body>|written"},
  };
  // One document serves all the cases, so their order matters.
  PageDocument d;
  ASSERT_EQ(d.AttachToWindow(window_.get()), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.run(d), c.expected);
  }
}

// This second view is a direct child of the window, outside the layout.
TEST_F(PageDocumentTest, AttachFindsTheViewBelowAndAFailedAttachKeepsTheDocument) {
  auto* second = new QWebEngineView(window_.get());
  PageDocument d;
  // The search returns view_, the view inside the layout, both from the window and from the view
  // itself.
  EXPECT_EQ(d.FindBrowserWindow(window_.get()), view_.data());
  EXPECT_EQ(d.FindBrowserWindow(view_), view_.data());
  std::vector<QWidget*> views;
  // The call returns 1 and lists both views, view_ first.
  EXPECT_EQ(d.FindBrowserWindows(window_.get(), views), 1);
  EXPECT_EQ(views, (std::vector<QWidget*>{view_.data(), second}));

  EXPECT_EQ(d.BodyOuterHtml(), "");
  ASSERT_EQ(d.AttachToWindow(window_.get()), 1);
  QLabel no_browser;
  // An attach that finds no view returns 0 and keeps the document already held, as the body read
  // below shows.
  EXPECT_EQ(d.AttachToWindow(&no_browser), 0);
  EXPECT_EQ(d.AttachToWindow(nullptr), 0);
  EXPECT_NE(d.BodyOuterHtml().find("<div id=\"box\">Hello <b>world</b></div>"), std::string::npos);

  // A second Release changes nothing; the body reads "".
  d.Release();
  d.Release();
  EXPECT_EQ(d.BodyOuterHtml(), "");
  d.Destroy();
}

TEST_F(PageDocumentTest, NothingHeldGivesEmptyResults) {
  PageDocument d;
  EXPECT_EQ(d.Title(), "");
  EXPECT_EQ(d.NumberProperty("nodeType"), 0);
  EXPECT_FALSE(d.VariantProperty("body").isValid());
  EXPECT_FALSE(d.SetTextProperty("title", "x"));
  EXPECT_TRUE(d.FindElement("box", 0).IsEmpty());
  EXPECT_TRUE(d.ShowPopup(0, 0, 10, 10, "x").IsEmpty());
  EXPECT_EQ(d.ElementInnerHtml(PageObject{}), "");
  EXPECT_TRUE(d.GetDocument().IsEmpty());
  QLabel no_browser;
  // With no view below and a time-out of 0 the wait returns, and the loaded page is untouched.
  d.WaitUntilComplete(&no_browser, 0, false);
  EXPECT_EQ(view_->title(), QStringLiteral("Start"));
}

// The colour's bytes are written low byte first, and only the low three are used: 0x00123456 gives
// 56, 34, 12, so "563412". In the same way -1 gives FFFFFF and 0x7F00FF00 gives 00FF00.
TEST(PageDocumentColour, HexDigitsStartWithTheLowByte) {
  const struct {
    int32_t colour;
    const char* hex;
  } cases[] = {
      {0x00C0C0C0, "C0C0C0"}, {0x000000FF, "FF0000"}, {0x00123456, "563412"},
      {0, "000000"},          {-1, "FFFFFF"},         {0x7F00FF00, "00FF00"},
  };
  PageDocument d;
  for (const auto& c : cases) EXPECT_EQ(d.ColorToHex(c.colour), c.hex) << c.colour;
}

// The page's parser stays open, so the document stays "loading" until the page closes it.
void KeepLoading(QWebEngineView& view) {
  // document.open with no close keeps readyState at "loading".
  bool done = false;
  view.page()->runJavaScript(QStringLiteral("document.open(); document.write('<p>streaming</p>');"),
                             [&](const QVariant&) { done = true; });
  WaitPumpingUntil([&] { return done; }, kLoadBoundMs);
}

TEST_F(PageDocumentTest, WaitUntilCompleteEndsOnCompleteOnTimeOutOrWhenThePageGoes) {
  PageDocument d;
  d.WaitUntilComplete(window_.get(), 0, false);  // already complete

  KeepLoading(*view_);
  ASSERT_EQ(d.AttachToWindow(window_.get()), 1);
  ASSERT_EQ(d.TextProperty("readyState"), "loading");
  // With the last argument true the wait gives up after 100 ms while the page is still loading.
  d.WaitUntilComplete(window_.get(), 100, true);
  EXPECT_EQ(d.TextProperty("readyState"), "loading");

  // Without the time-out it waits for the page itself to finish.
  view_->page()->runJavaScript(QStringLiteral("setTimeout(() => document.close(), 50);"));
  // With false it waits past the 100 ms until the page's own close about 50 ms later.
  d.WaitUntilComplete(window_.get(), 100, false);
  EXPECT_EQ(d.TextProperty("readyState"), "complete");

  // Or for the view to go away.
  KeepLoading(*view_);
  ASSERT_EQ(d.AttachToWindow(window_.get()), 1);
  // The collection is taken before the view goes, so the later read shows it stays empty.
  const PageObject streaming = d.ElementsByTagName("p");
  // The window is destroyed while the wait below is running, which ends the wait.
  QTimer::singleShot(50, [this] { window_.reset(); });
  d.WaitUntilComplete(window_.get(), 100, false);
  EXPECT_EQ(window_, nullptr);
  // With the view gone, every read is empty and every write or lookup fails.
  EXPECT_EQ(d.BodyOuterHtml(), "");
  EXPECT_EQ(d.ElementNumberProperty(streaming, "length"), 0);
  EXPECT_FALSE(d.SetTextProperty("title", "x"));
  EXPECT_TRUE(d.FindElement("box", 0).IsEmpty());
}

TEST_F(PageDocumentTest, AReferenceHeldAcrossANavigationReadsNothing) {
  PageDocument d;
  ASSERT_EQ(d.AttachToWindow(window_.get()), 1);
  const PageObject box = d.FindElement("box", 0);
  ASSERT_EQ(d.ElementInnerText(box), "Hello world");

  // Only web addresses are opened.
  for (const char* refused :
       {"file:///etc/hostname", "javascript:document.title='x'", "data:text/html,x"}) {
    // Only web addresses are opened, so the view stays at the base address.
    d.NavigateWindow(refused);
    EXPECT_EQ(view_->url(), kBase) << refused;
  }
  bool finished = false;
  // Connected before navigating so the about:blank load is not missed.
  QObject::connect(view_, &QWebEngineView::loadFinished, [&] { finished = true; });
  d.NavigateWindow("about:blank");
  ASSERT_TRUE(WaitPumpingUntil([&] { return finished; }, kLoadBoundMs));
  EXPECT_EQ(view_->url(), QUrl(QStringLiteral("about:blank")));
  // After the navigation both the document and the element held from the old page read "".
  EXPECT_EQ(d.BodyOuterHtml(), "");
  EXPECT_EQ(d.ElementInnerText(box), "");

  // The same page again is still another document.
  ASSERT_EQ(d.AttachToWindow(window_.get()), 1);
  const DocumentRef blank = d.GetDocument();
  ASSERT_EQ(d.BodyOuterHtml(), "<body></body>");
  // Loading the same HTML again makes a new document, so the blank one's reference reads "" and a
  // fresh attach gets a different token.
  ASSERT_TRUE(Load(*view_, QString::fromUtf16(kPage)));
  EXPECT_EQ(d.BodyOuterHtml(), "");
  ASSERT_EQ(d.AttachToWindow(window_.get()), 1);
  EXPECT_NE(d.GetDocument().token, blank.token);
  EXPECT_EQ(d.ElementInnerText(d.FindElement("box", 0)), "Hello world");
  EXPECT_EQ(d.ElementInnerText(box), "");
}

}  // namespace
