#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>

#include "link/game_link.h"
#include "platform/browser_engine.h"
#include "platform/fiber.h"
#include "platform/http_client.h"
#include "platform/wait_pumping.h"
#include "replies/reply_routes.h"

#if VELMORA_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

namespace {

// A fiber that a test left waiting must not resume inside the next test: it is woken as at
// the program's exit and unwinds before that test starts.
class EndFibersAfterEachTest : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    if (LiveFiberCount() == 0) return;
    const bool quitting = IsQuitting();
    SetQuitting(true);
    WaitForFibersToEnd(5000);
    SetQuitting(quitting);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Windows never reach a real screen, and nothing a test writes lands in a user's folder.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QTemporaryDir home;
  setenv("VELMORA_HOME", home.path().toUtf8().constData(), 1);
  // No HTTP request of a test leaves loopback; host names resolve only where a test maps them.
  SetHttpTestHosts({});
#if VELMORA_TEST_GUI
  // The same for the login browser, until a test maps its host names to a fake.
  PrepareBrowserEngine();
  MapBrowserHostsToLoopback(0);
#endif
  RegisterReplyDispatchers();
  InstallGameLinkCloseHandler();
  TestApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new EndFibersAfterEachTest);
  return RUN_ALL_TESTS();
}
