/*
 * Wraps a QSystemTrayIcon that shows the program icon and passes its activations to on_click; Set
 * and Remove show and hide it.
 */
#include "ui/tray_icon.h"

#include <QSystemTrayIcon>

#include "ui/program_icon.h"

SystemTrayIcon::SystemTrayIcon() : icon_(std::make_unique<QSystemTrayIcon>(ProgramIcon())) {
  connect(icon_.get(), &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            // Any other activation reason is ignored.
            if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick &&
                reason != QSystemTrayIcon::Context) {
              return;
            }
            // The copy keeps the callable alive even if the callback replaces on_click.
            if (auto click = on_click) click();
          });
}

SystemTrayIcon::~SystemTrayIcon() = default;

bool SystemTrayIcon::Available() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

void SystemTrayIcon::Set(const QString& tooltip) {
  icon_->setToolTip(tooltip);
  icon_->show();
}

void SystemTrayIcon::Remove() { icon_->hide(); }

bool SystemTrayIcon::IsSet() const { return icon_->isVisible(); }
