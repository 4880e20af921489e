#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>

#if VELMORA_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
  // Windows never reach a real screen, and nothing a test writes lands in a user's folder.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QTemporaryDir home;
  setenv("VELMORA_HOME", home.path().toUtf8().constData(), 1);
  TestApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
