#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include "ui/main_window.h"

TEST(MainWindow, StartsAndClosesCleanly) {
  QPointer<MainWindow> window = new MainWindow;
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->show();
  QTimer::singleShot(0, window, [&] { window->close(); });
  QTimer::singleShot(5000, qApp, [] { qApp->exit(1); });
  QApplication::setQuitOnLastWindowClosed(true);
  EXPECT_EQ(QApplication::exec(), 0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
}
