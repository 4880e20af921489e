#include "login/page_document.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWidget>

#include <cstdio>
#include <optional>

#include "platform/text_codec.h"
#include "platform/wait_pumping.h"

namespace {

// Our helpers live in the page's isolated world under this name, one set per loaded document:
// the registry of the objects handed out, and property access by name that, like the document's
// automation interface, finds a name in any letter case.
constexpr char kHelpers[] = "__pageDocument";

constexpr char kInstallScript[] = R"JS(
(function (name, token) {
  'use strict';
  if (!window[name]) {
    const objects = new Map();
    let next = 1;
    const keyOf = (o, key) => {
      if (o === null || o === undefined) throw new TypeError('no object');
      const box = Object(o);
      key = String(key);
      if (key in box) return key;
      const lower = key.toLowerCase();
      for (let p = box; p; p = Object.getPrototypeOf(p)) {
        for (const k of Object.getOwnPropertyNames(p)) {
          if (k.toLowerCase() === lower) return k;
        }
      }
      return key;
    };
    const isObject = (v) => (typeof v === 'object' && v !== null) || typeof v === 'function';
    const put = (o) => {
      const id = next++;
      objects.set(id, o);
      return id;
    };
    window[name] = Object.freeze({
      token: token,
      get(id) {
        if (!objects.has(id)) throw new Error('unknown object');
        return objects.get(id);
      },
      put: put,
      read(o, key) { return Object(o)[keyOf(o, key)]; },
      write(o, key, value) {
        if (!isObject(o)) throw new TypeError('no object');
        o[keyOf(o, key)] = value;
        return true;
      },
      call(o, key, ...args) { return Object(o)[keyOf(o, key)](...args); },
      as(kind, v) {
        switch (kind) {
          case 'text':
            return v === null || v === undefined || isObject(v) ? '' : String(v);
          case 'number':
            return isObject(v) ? 0 : Number(v) | 0;
          case 'bool':
            if (typeof v === 'string') {
              const t = v.trim();
              const n = Number(t);
              return t.toLowerCase() === 'true' || (t !== '' && n !== 0 && !isNaN(n));
            }
            return !!v;
          case 'object':
            return isObject(v) ? put(v) : 0;
          case 'variant':
            if (isObject(v)) return { object: put(v) };
            if (typeof v === 'bigint') return Number(v);
            return typeof v === 'symbol' || v === undefined ? null : v;
          case 'date': {
            let ms = NaN;
            if (Object.prototype.toString.call(v) === '[object Date]') ms = v.getTime();
            else if (typeof v === 'string') ms = Date.parse(v);
            return isNaN(ms) ? null : ms;
          }
          case 'nothing':
            return null;
          default:
            return v;
        }
      },
    });
  }
  return window[name].token;
})
)JS";

// How a call's raw value is handed back; the names of the cases of the helpers' as().
enum class As { kNothing, kText, kNumber, kBool, kObject, kVariant, kDate, kAsIs };

QString KindName(As as) {
  switch (as) {
    case As::kNothing:
      return QStringLiteral("nothing");
    case As::kText:
      return QStringLiteral("text");
    case As::kNumber:
      return QStringLiteral("number");
    case As::kBool:
      return QStringLiteral("bool");
    case As::kObject:
      return QStringLiteral("object");
    case As::kVariant:
      return QStringLiteral("variant");
    case As::kDate:
      return QStringLiteral("date");
    case As::kAsIs:
      return QStringLiteral("as-is");
  }
  return {};
}

// Values reach a script only as JSON literals, so no text of a page or a caller becomes code.
QString Literal(const QJsonArray& values) {
  return QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact));
}
QString Literal(const QString& value) {
  const QString array = Literal(QJsonArray{value});
  return array.mid(1, array.size() - 2);
}

QString Q(const std::string& text) { return TextToQString(text); }

// Runs a script in one world of the page and waits for its value. The page can go away during
// the wait (its view closed): that, a time-out and a failed script give nothing.
std::optional<QVariant> RunInWorld(QWebEnginePage* page, const QString& script, quint32 world,
                                   int timeout_ms) {
  if (!page) return std::nullopt;
  QPointer<QWebEnginePage> guard(page);
  // The answer can come after we stopped waiting; it then lands here and nowhere else.
  auto answer = std::make_shared<std::optional<QVariant>>();
  page->runJavaScript(script, world, [answer](const QVariant& value) { *answer = value; });
  WaitPumpingUntil([&] { return answer->has_value() || guard.isNull(); }, timeout_ms);
  if (guard.isNull() || !answer->has_value()) return std::nullopt;
  return **answer;
}

// Runs `body` (a function body; it sees P, our helpers, and A, the arguments) on the document
// that `doc` refers to, and hands its value back converted as `as` says. Nothing when the
// reference is empty, the page shows another document by now, or the body throws.
std::optional<QVariant> CallDocument(const DocumentRef& doc, As as, const char* body,
                                     const QJsonArray& args = {}) {
  if (doc.IsEmpty()) return std::nullopt;
  const QString script = QStringLiteral(
                             "(function (name, token, kind, A) {'use strict';"
                             "const P = window[name];"
                             "if (!P || P.token !== token) return null;"
                             "try { return [1, P.as(kind, (function () {") +
                         QString::fromLatin1(body) +
                         QStringLiteral("})())]; } catch (e) { return null; }})(") +
                         Literal(QString::fromLatin1(kHelpers)) + QLatin1Char(',') +
                         Literal(doc.token) + QLatin1Char(',') + Literal(KindName(as)) +
                         QLatin1Char(',') + Literal(args) + QLatin1Char(')');
  std::optional<QVariant> answer =
      RunInWorld(doc.page.data(), script, QWebEngineScript::ApplicationWorld, kPageCallTimeoutMs);
  if (!answer) return std::nullopt;
  const QVariantList tagged = answer->toList();
  if (tagged.size() != 2 || tagged[0].toInt() != 1) return std::nullopt;
  return tagged[1];
}

std::string TextOf(const std::optional<QVariant>& value) {
  return value ? QStringToText(value->toString()) : std::string();
}
int32_t NumberOf(const std::optional<QVariant>& value) {
  return value ? static_cast<int32_t>(value->toDouble()) : 0;
}
bool BoolOf(const std::optional<QVariant>& value) { return value && value->toBool(); }
PageObject ObjectOf(const DocumentRef& doc, const std::optional<QVariant>& value) {
  const int32_t id = NumberOf(value);
  if (id <= 0) return {};
  return PageObject{doc, id};
}
QVariant VariantOf(const DocumentRef& doc, const std::optional<QVariant>& value) {
  if (!value || value->isNull()) return {};
  if (value->typeId() == QMetaType::QVariantMap) {
    const int32_t id = value->toMap().value(QStringLiteral("object")).toInt();
    return id > 0 ? QVariant::fromValue(PageObject{doc, id}) : QVariant();
  }
  return *value;
}
QDateTime DateOf(const std::optional<QVariant>& value) {
  if (!value || value->isNull()) return {};
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(value->toDouble()), Qt::UTC);
}

// One property of an element, by name.
std::optional<QVariant> ReadElement(const PageObject& element, As as, const std::string& name) {
  return CallDocument(element.document, as, "return P.read(P.get(A[0]), A[1]);",
                      QJsonArray{element.id, TextToQString(name)});
}

bool SameDocument(const DocumentRef& a, const DocumentRef& b) {
  return !a.IsEmpty() && a.page == b.page && a.token == b.token;
}

// A value to write: an object of the same document goes by its id, anything else as JSON.
// Nothing when the object belongs to another document.
std::optional<QJsonArray> ValueArgument(const DocumentRef& doc, const QVariant& value) {
  if (value.metaType() == QMetaType::fromType<PageObject>()) {
    const PageObject object = value.value<PageObject>();
    if (object.IsEmpty() || !SameDocument(object.document, doc)) return std::nullopt;
    return QJsonArray{object.id, true};
  }
  return QJsonArray{QJsonValue::fromVariant(value), false};
}

// Main-world scripts: what the page itself would run, with its own functions in reach. `doc` is
// a copy: the holder may let go of its reference during the first wait.
void RunInPage(const DocumentRef doc, const QString& script) {
  // Only on the document the reference names, not on whatever the page shows by now.
  if (!CallDocument(doc, As::kNothing, "return null;")) return;
  RunInWorld(doc.page.data(), script, QWebEngineScript::MainWorld, kPageCallTimeoutMs);
}

int g_token_count = 0;

}  // namespace

PageDocument::PageDocument() = default;

PageDocument::~PageDocument() { document_ = {}; }

void PageDocument::Destroy() { Release(); }

std::unique_ptr<PageDocument> PageDocument::Copy() {
  auto copy = std::make_unique<PageDocument>();
  copy->document_ = document_;
  return copy;
}

int32_t PageDocument::AttachToWindow(QWidget* window) {
  QWidget* browser = FindBrowserWindow(window);
  DocumentRef found;
  if (!DocumentFromWindow(browser, found)) return 0;
  Release();
  document_ = found;
  TouchBodyElements();
  return 1;
}

void PageDocument::AttachToDocument(const DocumentRef& document) {
  Release();
  document_ = document;
  TouchBodyElements();
}

int32_t PageDocument::DocumentFromWindow(QWidget* window, DocumentRef& document) {
  auto* view = qobject_cast<QWebEngineView*>(window);
  if (!view) return 0;
  QWebEnginePage* page = view->page();
  if (!page) return 0;
  const QString candidate = QStringLiteral("document-%1").arg(++g_token_count);
  const QString script = QString::fromLatin1(kInstallScript) + QLatin1Char('(') +
                         Literal(QString::fromLatin1(kHelpers)) + QLatin1Char(',') +
                         Literal(candidate) + QLatin1Char(')');
  const std::optional<QVariant> token =
      RunInWorld(page, script, QWebEngineScript::ApplicationWorld, kDocumentFromWindowTimeoutMs);
  if (!token || token->typeId() != QMetaType::QString || token->toString().isEmpty()) return 0;
  document = DocumentRef{page, token->toString()};
  return document.IsEmpty() ? 0 : 1;
}

std::string PageDocument::ColorToHex(int32_t colour) {
  const auto bits = static_cast<uint32_t>(colour);
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02X%02X%02X", bits & 0xFF, (bits >> 8) & 0xFF,
                (bits >> 16) & 0xFF);
  return hex;
}

QWidget* PageDocument::FindBrowserWindow(QWidget* window) {
  if (!window) return nullptr;
  if (qobject_cast<QWebEngineView*>(window)) return window;
  for (QObject* child : window->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    // Windows of their own (dialogs) are owned, not contained.
    if (!widget || widget->isWindow()) continue;
    if (qobject_cast<QWebEngineView*>(widget)) return widget;
    if (QWidget* found = FindBrowserWindow(widget)) return found;
  }
  return nullptr;
}

int32_t PageDocument::FindBrowserWindows(QWidget* window, std::vector<QWidget*>& windows) {
  if (window) {
    for (QObject* child : window->children()) {
      auto* widget = qobject_cast<QWidget*>(child);
      if (!widget || widget->isWindow()) continue;
      if (qobject_cast<QWebEngineView*>(widget)) windows.push_back(widget);
      FindBrowserWindows(widget, windows);
    }
  }
  return windows.empty() ? 0 : 1;
}

void PageDocument::TouchBodyElements() {
  CallDocument(document_, As::kNothing,
               "const body = P.read(document, 'body'); P.read(body, 'all');");
}

void PageDocument::WaitUntilComplete(QWidget* window, int32_t timeout_ms, bool use_timeout) {
  DocumentRef document;
  if (!DocumentFromWindow(FindBrowserWindow(window), document)) return;
  int32_t elapsed = 0;
  while (true) {
    if (!WaitPumping(10)) return;
    const std::optional<QVariant> state =
        CallDocument(document, As::kText, "return document.readyState;");
    // The document waited on is gone (view closed, another page shown): nothing to wait for.
    if (!state) return;
    elapsed += 10;
    if (state->toString() == QLatin1String("complete")) return;
    if (use_timeout && elapsed >= timeout_ms) return;
  }
}

void PageDocument::Release() { document_ = {}; }

bool PageDocument::FireElementEvent(const PageObject& element, const std::string& event_name) {
  if (element.IsEmpty()) return false;
  // The handler property names the event ("onclick"); the event itself goes without "on".
  return BoolOf(CallDocument(element.document, As::kBool, R"JS(
    const target = P.get(A[0]);
    const name = String(A[1]);
    if (!/^on./i.test(name)) throw new TypeError('not an event handler name');
    const type = name.slice(2).toLowerCase();
    const init = { bubbles: true, cancelable: true };
    const mouse = /^(click|dblclick|contextmenu|mouse[a-z]+)$/.test(type);
    return target.dispatchEvent(mouse ? new MouseEvent(type, Object.assign({ view: window }, init))
                                      : new Event(type, init));
  )JS",
                             QJsonArray{element.id, Q(event_name)}));
}

void PageDocument::WriteDocument(const std::string& html) {
  CallDocument(document_, As::kNothing, "document.open(); document.write(A[0]); document.close();",
               QJsonArray{Q(html)});
}

void PageDocument::NavigateWindow(const std::string& address) {
  // Web addresses only: nothing here may open a local file or start a program.
  const QUrl url(Q(address));
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
                         scheme != QLatin1String("about")))
    return;
  const DocumentRef document = document_;
  if (!CallDocument(document, As::kNothing, "return null;")) return;
  if (document.page) document.page->setUrl(url);
}

DocumentRef PageDocument::GetDocument() { return document_; }

std::string PageDocument::AllItemOuterHtml() {
  return TextOf(CallDocument(document_, As::kText, "return document.documentElement.outerHTML;"));
}

std::string PageDocument::BodyOuterHtml() {
  return TextOf(CallDocument(document_, As::kText, "return document.body.outerHTML;"));
}

std::string PageDocument::AllItemOuterText() {
  return TextOf(CallDocument(document_, As::kText, "return document.documentElement.outerText;"));
}

std::string PageDocument::BodyOuterText() {
  return TextOf(CallDocument(document_, As::kText, "return document.body.outerText;"));
}

std::string PageDocument::Title() {
  return TextOf(CallDocument(document_, As::kText, "return document.title;"));
}

std::string PageDocument::Cookie() {
  return TextOf(CallDocument(document_, As::kText, "return document.cookie;"));
}

std::string PageDocument::TextProperty(const std::string& name) {
  return TextOf(
      CallDocument(document_, As::kText, "return P.read(document, A[0]);", QJsonArray{Q(name)}));
}

int32_t PageDocument::NumberProperty(const std::string& name) {
  return NumberOf(
      CallDocument(document_, As::kNumber, "return P.read(document, A[0]);", QJsonArray{Q(name)}));
}

QVariant PageDocument::VariantProperty(const std::string& name) {
  const DocumentRef document = document_;
  return VariantOf(document, CallDocument(document, As::kVariant, "return P.read(document, A[0]);",
                                          QJsonArray{Q(name)}));
}

std::string PageDocument::SelectionText(int32_t html) {
  return TextOf(CallDocument(document_, As::kText, R"JS(
    const selection = window.getSelection();
    if (!selection || selection.rangeCount === 0) return '';
    const range = selection.getRangeAt(0);
    if (!A[0]) return range.toString();
    const holder = document.createElement('div');
    holder.appendChild(range.cloneContents());
    return holder.innerHTML;
  )JS",
                             QJsonArray{html > 0}));
}

void PageDocument::SuppressDialogs() {
  const DocumentRef document = document_;
  for (const char* script : {"function alert(){return;}", "function confirm(){return;}",
                             "function prompt(){return;}", "function showModalDialog(){return;}"})
    RunInPage(document, QString::fromLatin1(script));
}

std::string PageDocument::Domain() {
  return TextOf(CallDocument(document_, As::kText, "return document.domain;"));
}

std::string PageDocument::Url() {
  return TextOf(CallDocument(document_, As::kText, "return document.URL;"));
}

std::string PageDocument::SelectionHtml() { return SelectionText(1); }

std::string PageDocument::SelectionPlainText() { return SelectionText(0); }

void PageDocument::PasteHtml(const std::string& html) {
  // Parsed in a template, so scripts in the pasted HTML stay inert as pasted markup does.
  CallDocument(document_, As::kNothing, R"JS(
    const selection = window.getSelection();
    if (!selection || selection.rangeCount === 0) return null;
    const range = selection.getRangeAt(0);
    const parsed = document.createElement('template');
    parsed.innerHTML = A[0];
    range.deleteContents();
    range.insertNode(parsed.content);
    return null;
  )JS",
               QJsonArray{Q(html)});
}

PageObject PageDocument::ElementsByTagName(const std::string& tag) {
  const DocumentRef document = document_;
  return ObjectOf(document,
                  CallDocument(document, As::kObject, "return document.getElementsByTagName(A[0]);",
                               QJsonArray{Q(tag)}));
}

void PageDocument::ElementListByTagName(const std::string& tag, std::vector<PageObject>& elements) {
  elements.clear();
  const DocumentRef document = document_;
  const std::optional<QVariant> ids = CallDocument(document, As::kAsIs, R"JS(
    const all = document.getElementsByTagName(A[0]);
    const ids = [];
    for (let i = 0; i < all.length; i++) ids.push(P.put(all.item(i)));
    return ids;
  )JS",
                                                   QJsonArray{Q(tag)});
  if (!ids) return;
  for (const QVariant& id : ids->toList()) elements.push_back(ObjectOf(document, id));
}

PageObject PageDocument::ElementFromPoint(int32_t x, int32_t y) {
  const DocumentRef document = document_;
  return ObjectOf(
      document, CallDocument(document, As::kObject, "return document.elementFromPoint(A[0], A[1]);",
                             QJsonArray{x, y}));
}

PageObject PageDocument::FindElement(const std::string& text, int32_t mode) {
  const DocumentRef document = document_;
  // By name: the first element of that name.
  return ObjectOf(document,
                  CallDocument(document, As::kObject,
                               mode == 1 ? "return document.getElementsByName(A[0]).item(0);"
                                         : "return document.getElementById(A[0]);",
                               QJsonArray{Q(text)}));
}

std::string PageDocument::ElementInnerHtml(const PageObject& element) {
  if (element.IsEmpty()) return {};
  return TextOf(CallDocument(element.document, As::kText, "return P.get(A[0]).innerHTML;",
                             QJsonArray{element.id}));
}

std::string PageDocument::ElementInnerText(const PageObject& element) {
  if (element.IsEmpty()) return {};
  return TextOf(CallDocument(element.document, As::kText, "return P.get(A[0]).innerText;",
                             QJsonArray{element.id}));
}

std::string PageDocument::ElementOuterHtml(const PageObject& element) {
  if (element.IsEmpty()) return {};
  return TextOf(CallDocument(element.document, As::kText, "return P.get(A[0]).outerHTML;",
                             QJsonArray{element.id}));
}

std::string PageDocument::ElementOuterText(const PageObject& element) {
  if (element.IsEmpty()) return {};
  return TextOf(CallDocument(element.document, As::kText, "return P.get(A[0]).outerText;",
                             QJsonArray{element.id}));
}

PageObject PageDocument::ShowPopup(int32_t x, int32_t y, int32_t width, int32_t height,
                                   const std::string& html, int32_t background_colour,
                                   int32_t border_width, int32_t border_colour,
                                   const PageObject& anchor) {
  const DocumentRef document = document_;
  if (!anchor.IsEmpty() && !SameDocument(anchor.document, document)) return {};
  const QString background =
      QLatin1Char('#') + QString::fromStdString(ColorToHex(background_colour));
  const QString border = QStringLiteral("solid #") +
                         QString::fromStdString(ColorToHex(border_colour)) + QLatin1Char(' ') +
                         QString::number(border_width) + QStringLiteral("px");
  // A layer above everything else of the page; "hide" takes it out of the document again.
  return ObjectOf(document, CallDocument(document, As::kObject, R"JS(
    const [x, y, width, height, html, background, border, anchor] = A;
    let left = x, top = y;
    if (anchor) {
      const box = P.get(anchor).getBoundingClientRect();
      left += box.left;
      top += box.top;
    }
    const layer = document.createElement('div');
    const style = layer.style;
    style.position = 'fixed';
    style.left = left + 'px';
    style.top = top + 'px';
    style.width = width + 'px';
    style.height = height + 'px';
    style.boxSizing = 'border-box';
    style.margin = '0';
    style.overflow = 'hidden';
    style.zIndex = '2147483647';
    style.backgroundColor = background;
    style.border = border;
    layer.innerHTML = html;
    layer.hide = function () { this.remove(); };
    (document.body || document.documentElement).appendChild(layer);
    return layer;
  )JS",
                                         QJsonArray{x, y, width, height, Q(html), background,
                                                    border, anchor.IsEmpty() ? 0 : anchor.id}));
}

void PageDocument::HidePopup(const PageObject& popup) {
  if (popup.IsEmpty()) return;
  CallDocument(popup.document, As::kNothing, "P.call(P.get(A[0]), 'hide');", QJsonArray{popup.id});
}

void PageDocument::RunScript(const std::string& script, int32_t language) {
  if (language != 1) return;
  RunInPage(document_, Q(script));
}

void PageDocument::FocusElement(const PageObject& element) {
  if (element.IsEmpty()) return;
  CallDocument(element.document, As::kNothing, "P.get(A[0]).focus();", QJsonArray{element.id});
}

void PageDocument::ShowElement(const PageObject& element, bool visible) {
  if (element.IsEmpty()) return;
  CallDocument(element.document, As::kNothing, R"JS(
    const element = P.get(A[0]);
    if (String(element.tagName).toLowerCase() === 'input') element.type = A[1] ? 'text' : 'hidden';
    else element.style.display = A[1] ? 'block' : 'none';
  )JS",
               QJsonArray{element.id, visible});
}

bool PageDocument::SetTextProperty(const std::string& name, const std::string& text) {
  return BoolOf(CallDocument(document_, As::kBool, "return P.write(document, A[0], A[1]);",
                             QJsonArray{Q(name), Q(text)}));
}

bool PageDocument::SetNumberProperty(const std::string& name, int32_t number) {
  return BoolOf(CallDocument(document_, As::kBool, "return P.write(document, A[0], A[1]);",
                             QJsonArray{Q(name), number}));
}

bool PageDocument::SetVariantProperty(const std::string& name, const QVariant& value) {
  const DocumentRef document = document_;
  const std::optional<QJsonArray> given = ValueArgument(document, value);
  if (!given) return false;
  return BoolOf(CallDocument(document, As::kBool,
                             "return P.write(document, A[0], A[2] ? P.get(A[1]) : A[1]);",
                             QJsonArray{Q(name), (*given)[0], (*given)[1]}));
}

bool PageDocument::SetElementInnerHtml(const PageObject& element, const std::string& text) {
  if (element.IsEmpty()) return false;
  return BoolOf(CallDocument(element.document, As::kBool,
                             "P.get(A[0]).innerHTML = A[1]; return true;",
                             QJsonArray{element.id, Q(text)}));
}

bool PageDocument::SetElementInnerText(const PageObject& element, const std::string& text) {
  if (element.IsEmpty()) return false;
  return BoolOf(CallDocument(element.document, As::kBool,
                             "P.get(A[0]).innerText = A[1]; return true;",
                             QJsonArray{element.id, Q(text)}));
}

bool PageDocument::SetElementProperty(const PageObject& element, const std::string& name,
                                      const QVariant& value) {
  if (element.IsEmpty()) return false;
  const std::optional<QJsonArray> given = ValueArgument(element.document, value);
  if (!given) return false;
  return BoolOf(CallDocument(element.document, As::kBool,
                             "return P.write(P.get(A[0]), A[1], A[3] ? P.get(A[2]) : A[2]);",
                             QJsonArray{element.id, Q(name), (*given)[0], (*given)[1]}));
}

bool PageDocument::SetElementTextProperty(const PageObject& element, const std::string& name,
                                          const std::string& text) {
  if (element.IsEmpty()) return false;
  return BoolOf(CallDocument(element.document, As::kBool,
                             "return P.write(P.get(A[0]), A[1], A[2]);",
                             QJsonArray{element.id, Q(name), Q(text)}));
}

bool PageDocument::SetElementNumberProperty(const PageObject& element, const std::string& name,
                                            int32_t number) {
  if (element.IsEmpty()) return false;
  return BoolOf(CallDocument(element.document, As::kBool,
                             "return P.write(P.get(A[0]), A[1], A[2]);",
                             QJsonArray{element.id, Q(name), number}));
}

std::string PageDocument::ElementTextProperty(const PageObject& element, const std::string& name) {
  if (element.IsEmpty()) return {};
  return TextOf(ReadElement(element, As::kText, name));
}

PageObject PageDocument::ElementObjectProperty(const PageObject& element, const std::string& name) {
  if (element.IsEmpty()) return {};
  return ObjectOf(element.document, ReadElement(element, As::kObject, name));
}

bool PageDocument::ElementBoolProperty(const PageObject& element, const std::string& name) {
  if (element.IsEmpty()) return false;
  return BoolOf(ReadElement(element, As::kBool, name));
}

QDateTime PageDocument::ElementDateProperty(const PageObject& element, const std::string& name) {
  if (element.IsEmpty()) return {};
  return DateOf(ReadElement(element, As::kDate, name));
}

int32_t PageDocument::ElementNumberProperty(const PageObject& element, const std::string& name) {
  if (element.IsEmpty()) return 0;
  return NumberOf(ReadElement(element, As::kNumber, name));
}

QVariant PageDocument::ElementProperty(const PageObject& element, const std::string& name) {
  if (element.IsEmpty()) return {};
  return VariantOf(element.document, ReadElement(element, As::kVariant, name));
}

bool PageDocument::SetElementOuterHtml(const PageObject& element, const std::string& text) {
  if (element.IsEmpty()) return false;
  return BoolOf(CallDocument(element.document, As::kBool,
                             "P.get(A[0]).outerHTML = A[1]; return true;",
                             QJsonArray{element.id, Q(text)}));
}

bool PageDocument::SetElementOuterText(const PageObject& element, const std::string& text) {
  if (element.IsEmpty()) return false;
  return BoolOf(CallDocument(element.document, As::kBool,
                             "P.get(A[0]).outerText = A[1]; return true;",
                             QJsonArray{element.id, Q(text)}));
}
