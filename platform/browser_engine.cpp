#include "platform/browser_engine.h"

#include <QCoreApplication>
#include <cstdlib>
#include <unistd.h>

namespace {

constexpr char kFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";

// What the environment held before we added ours, so a later call never stacks them twice.
std::string& UserFlags() {
  static std::string flags = [] {
    const char* given = std::getenv(kFlagsVariable);
    return std::string(given ? given : "");
  }();
  return flags;
}

void ApplyFlags(int test_port, bool test_hosts) {
  std::string flags = UserFlags();
  if (!flags.empty()) flags += ' ';
  flags += BrowserEngineFlags(geteuid() == 0, test_port, test_hosts);
  setenv(kFlagsVariable, flags.c_str(), 1);
}

}  // namespace

std::string BrowserEngineFlags(bool running_as_root, int test_port, bool test_hosts) {
  std::string flags =
      "--disable-background-networking --disable-sync --disable-component-update "
      "--disable-breakpad --disable-domain-reliability --no-pings";
  if (running_as_root) flags += " --no-sandbox";
  if (test_hosts) {
    // Test machines are often containers with a small /dev/shm.
    flags += " --disable-dev-shm-usage";
    // Chromium splits the variable at blanks unless a value is quoted.
    flags += test_port > 0 ? " --host-resolver-rules=\"MAP * 127.0.0.1:" +
                                 std::to_string(test_port) + "\""
                           : std::string(" --host-resolver-rules=\"MAP * ~NOTFOUND\"");
  }
  return flags;
}

void PrepareBrowserEngine() {
  // The browser's compositor shares its GL contexts with the widgets.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  ApplyFlags(0, false);
}

void MapBrowserHostsToLoopback(int port) { ApplyFlags(port, true); }
