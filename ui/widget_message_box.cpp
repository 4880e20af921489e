#include "ui/widget_message_box.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/message_box.h"
#include "platform/text_codec.h"

namespace {

QMessageBox::Icon IconOf(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kError: return QMessageBox::Critical;
    case MessageIcon::kQuestion: return QMessageBox::Question;
    case MessageIcon::kWarning: return QMessageBox::Warning;
    case MessageIcon::kInformation: return QMessageBox::Information;
    case MessageIcon::kNone: break;
  }
  return QMessageBox::NoIcon;
}

MessageAnswer ShowWidgetBox(const MessageRequest& request) {
  const bool ask = request.buttons == MessageButtons::kOkCancel;
  QMessageBox box(IconOf(request.icon), TextToQString(request.title), TextToQString(request.text),
                  ask ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok,
                  QApplication::activeWindow());
  // Texts from peers must never turn into links or load anything.
  box.setTextFormat(Qt::PlainText);
  box.setEscapeButton(ask ? QMessageBox::Cancel : QMessageBox::Ok);
  return box.exec() == QMessageBox::Ok ? MessageAnswer::kOk : MessageAnswer::kCancel;
}

}  // namespace

void InstallWidgetMessageBoxes() { MessageBox::SetPresenter(ShowWidgetBox); }
