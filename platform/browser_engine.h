#pragma once
// The login browser's Chromium: started once per process, with the options set here before it
// starts (it reads them when the first browser view is made).
#include <string>

// Background networking, sync, component updates and crash reports off; the sandbox off only
// when the program runs as root (Chromium refuses to start there otherwise). Call before the
// QApplication exists.
void PrepareBrowserEngine();

// Tests: every host name the browser looks up resolves to 127.0.0.1 at `port` (0: to nothing, so
// no page load leaves the machine). Takes effect only before the first browser view is made.
void MapBrowserHostsToLoopback(int port);

// The option text handed to Chromium.
std::string BrowserEngineFlags(bool running_as_root, int test_port, bool test_hosts);
