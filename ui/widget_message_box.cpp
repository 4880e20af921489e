/*
 * Presents message requests as Qt message boxes with an OK or an OK/Cancel pair, and Escape counts
 * as the last button. Outside a fiber the box runs its own modal loop. Inside one, the box is
 * shown and the fiber waits, pumping events, until the finished signal records an answer.
 */
#include "ui/widget_message_box.h"

#include <QApplication>
#include <QMessageBox>

#include <climits>
#include <optional>

#include "platform/fiber.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"
#include "platform/wait_pumping.h"

namespace {

QMessageBox::Icon IconOf(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kError: return QMessageBox::Critical;
    case MessageIcon::kQuestion: return QMessageBox::Question;
    case MessageIcon::kWarning: return QMessageBox::Warning;
    case MessageIcon::kInformation: return QMessageBox::Information;
    case MessageIcon::kNone: break;
  }
  // kNone and any value outside the switch give no icon.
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
  const MessageAnswer closed = ask ? MessageAnswer::kCancel : MessageAnswer::kOk;
  if (!InFiber()) return box.exec() == QMessageBox::Ok ? MessageAnswer::kOk : closed;
  // Only this fiber waits for the answer; every other account goes on meanwhile.
  std::optional<int> answer;
  QObject::connect(&box, &QDialog::finished, &box, [&answer](int result) {
    answer = result;
    WakeWaits();
  });
  box.setWindowModality(Qt::ApplicationModal);
  box.show();
  // A wait that ends without an answer counts as closing the box: Cancel when asking, otherwise
  // OK.
  if (!WaitPumpingUntil([&answer] { return answer.has_value(); }, INT_MAX)) return closed;
  return *answer == QMessageBox::Ok ? MessageAnswer::kOk : closed;
}

}  // namespace

void InstallWidgetMessageBoxes() { MessageBox::SetPresenter(ShowWidgetBox); }
