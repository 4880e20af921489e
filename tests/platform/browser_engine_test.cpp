/*
 * Checks the flags BrowserEngineFlags builds from three inputs: running as root, a test port and
 * whether test hosts are mapped. Every combination must turn off background networking, sync,
 * component updates and breakpad, and --no-sandbox appears only for root.
 */
#include "platform/browser_engine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool Has(const std::string& flags, const std::string& flag) {
  // Padding both strings with spaces makes this a whole-flag match, so a flag that is only a
  // prefix of a longer one does not count.
  return (" " + flags + " ").find(" " + flag + " ") != std::string::npos;
}

TEST(BrowserEngineTest, ChromiumOptions) {
  struct Case {
    const char* name;
    bool root;
    int test_port;
    bool test_hosts;
    bool no_sandbox;
    const char* host_rule;  // empty: none
  };
  const Case cases[] = {
      {"user", false, 0, false, false, ""},
      {"root", true, 0, false, true, ""},
      {"test, nothing mapped", false, 0, true, false, "--host-resolver-rules=\"MAP * ~NOTFOUND\""},
      {"test on a fake", true, 4321, true, true,
       "--host-resolver-rules=\"MAP * 127.0.0.1:4321\""},
  };
  for (const Case& c : cases) {
    const std::string flags = BrowserEngineFlags(c.root, c.test_port, c.test_hosts);
    for (const char* off : {"--disable-background-networking", "--disable-sync",
                            "--disable-component-update", "--disable-breakpad"}) {
      EXPECT_TRUE(Has(flags, off)) << c.name << ": " << off;
    }
    EXPECT_EQ(Has(flags, "--no-sandbox"), c.no_sandbox) << c.name;
    EXPECT_EQ(flags.find("--host-resolver-rules") != std::string::npos, *c.host_rule != 0)
        << c.name;
    if (*c.host_rule) {
      EXPECT_TRUE(Has(flags, c.host_rule)) << c.name << ": " << flags;
    }
  }
}

}  // namespace
