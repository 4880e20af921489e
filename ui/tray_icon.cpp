#include "ui/tray_icon.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace {

// The program's icon in the three sizes a tray asks for.
QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {48, 32, 16}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x2E, 0x6B, 0xB8));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(size * 2 / 3);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("V"));
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace

SystemTrayIcon::SystemTrayIcon() : icon_(std::make_unique<QSystemTrayIcon>(ProgramIcon())) {
  connect(icon_.get(), &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick &&
                reason != QSystemTrayIcon::Context) {
              return;
            }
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
