#pragma once
// The HTML document of a page shown in an embedded browser view, read and changed through the
// document's own properties and methods called by name. Every call runs as a script in an
// isolated world of the page (the page's scripts neither see nor replace our helpers) and waits,
// processing events, for its answer under a bound. A call that cannot reach the document, times
// out or fails yields the empty result (empty text, 0, false, empty reference) and reports nothing.
#include <QDateTime>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class QWebEnginePage;

// Bound of one property read or method call on the page.
constexpr int kPageCallTimeoutMs = 5000;
// Bound of reaching the document of a browser view.
constexpr int kDocumentFromWindowTimeoutMs = 1000;

// A reference to one loaded document of a page. It refers to that document only: once the page
// shows another document, or the page is gone, every call through it yields the empty result.
struct DocumentRef {
  QPointer<QWebEnginePage> page;
  // Marks the document in our isolated world; a new document does not carry it.
  QString token;

  bool IsEmpty() const { return page.isNull() || token.isEmpty(); }
};

// An element, a collection, a popup or any other object of a document, kept alive by the
// document's registry of our objects for the document's life. id 0: the empty reference.
struct PageObject {
  DocumentRef document;
  int32_t id = 0;

  bool IsEmpty() const { return id == 0 || document.IsEmpty(); }
};
Q_DECLARE_METATYPE(PageObject)

class PageDocument {
 public:
  PageDocument();
  PageDocument(const PageDocument&) = delete;
  PageDocument& operator=(const PageDocument&) = delete;

  // The operations in their table order; the destructor is declared after them.
  virtual void Destroy();
  virtual std::unique_ptr<PageDocument> Copy();
  virtual int32_t AttachToWindow(QWidget* window);
  virtual void AttachToDocument(const DocumentRef& document);
  virtual int32_t DocumentFromWindow(QWidget* window, DocumentRef& document);
  virtual std::string ColorToHex(int32_t colour);
  virtual QWidget* FindBrowserWindow(QWidget* window);
  virtual int32_t FindBrowserWindows(QWidget* window, std::vector<QWidget*>& windows);
  virtual void TouchBodyElements();
  virtual void WaitUntilComplete(QWidget* window, int32_t timeout_ms, bool use_timeout);
  virtual void Release();
  virtual bool FireElementEvent(const PageObject& element, const std::string& event_name);
  virtual void WriteDocument(const std::string& html);
  virtual void NavigateWindow(const std::string& address);
  virtual DocumentRef GetDocument();
  virtual std::string AllItemOuterHtml();
  virtual std::string BodyOuterHtml();
  virtual std::string AllItemOuterText();
  virtual std::string BodyOuterText();
  virtual std::string Title();
  virtual std::string Cookie();
  virtual std::string TextProperty(const std::string& name);
  virtual int32_t NumberProperty(const std::string& name);
  // Strings come as QString, numbers and booleans as they are, objects as a PageObject.
  virtual QVariant VariantProperty(const std::string& name);
  virtual std::string SelectionText(int32_t html);
  virtual void SuppressDialogs();
  virtual std::string Domain();
  virtual std::string Url();
  virtual std::string SelectionHtml();
  virtual std::string SelectionPlainText();
  virtual void PasteHtml(const std::string& html);
  virtual PageObject ElementsByTagName(const std::string& tag);
  virtual void ElementListByTagName(const std::string& tag, std::vector<PageObject>& elements);
  virtual PageObject ElementFromPoint(int32_t x, int32_t y);
  virtual PageObject FindElement(const std::string& text, int32_t mode);
  virtual std::string ElementInnerHtml(const PageObject& element);
  virtual std::string ElementInnerText(const PageObject& element);
  virtual std::string ElementOuterHtml(const PageObject& element);
  virtual std::string ElementOuterText(const PageObject& element);
  // Chromium has no popup windows: the popup is a layer over the document, placed relative to
  // the view's top left corner, or to the anchor element's when one is given.
  virtual PageObject ShowPopup(int32_t x, int32_t y, int32_t width, int32_t height,
                               const std::string& html, int32_t background_colour = 0xFFFFFF,
                               int32_t border_width = 1, int32_t border_colour = 0xC0C0C0,
                               const PageObject& anchor = {});
  virtual void HidePopup(const PageObject& popup);
  // Language 1: JavaScript, run in the page's own world; any other language cannot run here.
  virtual void RunScript(const std::string& script, int32_t language = 1);
  virtual void FocusElement(const PageObject& element);
  virtual void ShowElement(const PageObject& element, bool visible);
  virtual bool SetTextProperty(const std::string& name, const std::string& text);
  virtual bool SetNumberProperty(const std::string& name, int32_t number);
  virtual bool SetVariantProperty(const std::string& name, const QVariant& value);
  virtual bool SetElementInnerHtml(const PageObject& element, const std::string& text);
  virtual bool SetElementInnerText(const PageObject& element, const std::string& text);
  virtual bool SetElementProperty(const PageObject& element, const std::string& name,
                                  const QVariant& value);
  virtual bool SetElementTextProperty(const PageObject& element, const std::string& name,
                                      const std::string& text);
  virtual bool SetElementNumberProperty(const PageObject& element, const std::string& name,
                                        int32_t number);
  virtual std::string ElementTextProperty(const PageObject& element, const std::string& name);
  virtual PageObject ElementObjectProperty(const PageObject& element, const std::string& name);
  virtual bool ElementBoolProperty(const PageObject& element, const std::string& name);
  // A Date, or a text that reads as a date; invalid otherwise. In UTC.
  virtual QDateTime ElementDateProperty(const PageObject& element, const std::string& name);
  virtual int32_t ElementNumberProperty(const PageObject& element, const std::string& name);
  virtual QVariant ElementProperty(const PageObject& element, const std::string& name);
  virtual bool SetElementOuterHtml(const PageObject& element, const std::string& text);
  virtual bool SetElementOuterText(const PageObject& element, const std::string& text);

  virtual ~PageDocument();

 private:
  DocumentRef document_;
};
