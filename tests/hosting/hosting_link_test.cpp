// Cutting hosting frames out of the byte stream and reading the reply bodies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_record.h"
#include "hosting/hosting_link.h"
#include "platform/rc4.h"

namespace {

using Bodies = std::vector<std::string>;

// Each case feeds its arrivals one at a time into a fresh buffer. Its bodies list holds, for each
// arrival, the frames CutHostingFrames returns for it, and left is what the buffer holds after the
// last arrival. The cases show that STA starts a frame and junk before it is dropped. A new STA
// replaces an unfinished frame. END closes a frame only at the end of the data or before STA, as
// "aENDb" shows.
TEST(CutHostingFrames, EveryFrameOfTheStreamInOrder) {
  const struct {
    const char* name;
    std::vector<std::string> arrivals;
    std::vector<Bodies> bodies;  // per arrival
    std::string left;            // the buffer afterwards
  } cases[] = {
      {"whole", {"STAbodyEND"}, {{"body"}}, ""},
      {"three pieces", {"STAbo", "d", "yEND"}, {{}, {}, {"body"}}, ""},
      {"cut inside the start mark", {"ST", "AbodyEND"}, {{}, {"body"}}, ""},
      {"cut after its first byte", {"xS", "TAbodyEND"}, {{}, {"body"}}, ""},
      {"cut inside the end mark", {"STAbodyE", "ND"}, {{}, {"body"}}, ""},
      {"two frames in one arrival", {"STAoneENDSTAtwoEND"}, {{"one", "two"}}, ""},
      {"a frame and the start of the next", {"STAoneENDSTAtw", "oEND"}, {{"one"}, {"two"}}, ""},
      {"the next start cut after the end",
       {"STAoneENDS", "TAtwoEND"}, {{}, {"one", "two"}}, ""},
      {"the next frame arrives on its own after a cut start",
       {"STAoneENDS", "STAtwoEND"}, {{}, {"one", "two"}}, ""},
      {"junk before the frame", {"junkSTAbodyEND"}, {{"body"}}, ""},
      {"junk on its own, then the frame", {"junk", "STAbodyEND"}, {{}, {"body"}}, ""},
      {"an unfinished frame is replaced", {"STAlost", "STAbodyEND"}, {{}, {"body"}}, ""},
      {"an end mark inside the body", {"STAaENDbEND"}, {{"aENDb"}}, ""},
      {"an end mark alone is junk", {"END"}, {{}}, ""},
      {"an unfinished frame waits", {"STAabc"}, {{}}, "STAabc"},
      {"a frame ended by the start of an unfinished one", {"STAoneENDSTAx"}, {{"one"}}, "STAx"},
  };
  for (const auto& c : cases) {
    std::string buffer;
    for (size_t i = 0; i < c.arrivals.size(); ++i) {
      // oversize starts true, so the check after the call proves CutHostingFrames clears it when
      // nothing is dropped, rather than leaving it as it was.
      bool oversize = true;
      EXPECT_EQ(CutHostingFrames(buffer, c.arrivals[i], &oversize), c.bodies[i])
          << c.name << ", arrival " << i;
      EXPECT_FALSE(oversize) << c.name;
    }
    EXPECT_EQ(buffer, c.left) << c.name;
  }
}

// The first arrival of 40,003 bytes is kept whole with no drop. The second pushes the unfinished
// frame past the limit, so it is dropped, oversize is set and the buffer is emptied.
TEST(CutHostingFrames, LongUnfinishedFrameIsDroppedOnce) {
  std::string buffer;
  bool oversize = false;
  EXPECT_TRUE(CutHostingFrames(buffer, "STA" + std::string(40000, 'x'), &oversize).empty());
  EXPECT_FALSE(oversize);
  EXPECT_TRUE(CutHostingFrames(buffer, std::string(40000, 'x'), &oversize).empty());
  EXPECT_TRUE(oversize);
  EXPECT_TRUE(buffer.empty());
  // What follows of it is junk without a start mark: no second drop, nothing kept.
  EXPECT_TRUE(CutHostingFrames(buffer, std::string(30000, 'x'), &oversize).empty());
  EXPECT_FALSE(oversize);
  EXPECT_TRUE(buffer.empty());
  // A complete frame after the drop is cut as usual, so the drop leaves no state behind.
  EXPECT_EQ(CutHostingFrames(buffer, "STAbodyEND", &oversize), Bodies{"body"});
}

// Bodies are enciphered with Rc4 under the frame key. The plain text is the command, the separator
// "@#$", then the payload enciphered again under g_app.game_code. The cases show that exactly two
// parts are needed, that each part ends at its first zero byte, and that a body under another
// frame key is refused.
TEST(DecodeHostingReply, CommandAndPayloadOfTwoParts) {
  // The payload is deciphered with this global, which must match the key used by the inner Rc4
  // calls in the cases below.
  g_app.game_code = "Vuze";
  const std::string key = "HornPaz";
  auto body = [&](const std::string& plain) { return Rc4(key, plain); };
  const struct {
    const char* name;
    std::string enciphered;
    bool ok;
    std::string command;
    std::string payload;
  } cases[] = {
      {"two parts", body("msg@#$" + Rc4("Vuze", "a|b")), true, "msg", "a|b"},
      {"empty payload", body("msg@#$"), true, "msg", ""},
      {"texts end at a zero byte", body(std::string("msg\0x@#$", 8) + Rc4("Vuze", std::string("ab\0c", 4))),
       true, "msg", "ab"},
      {"three parts", body("msg@#$a@#$b"), false, "", ""},
      {"no separator", body("msg"), false, "", ""},
      {"another frame key", Rc4("Other", "msg@#$" + Rc4("Vuze", "a")), false, "", ""},
  };
  for (const auto& c : cases) {
    std::string command;
    std::string payload;
    ASSERT_EQ(DecodeHostingReply(c.enciphered, key, &command, &payload), c.ok) << c.name;
    // After a false return the outputs are not looked at, so this test leaves their contents
    // unspecified.
    if (!c.ok) continue;
    EXPECT_EQ(command, c.command) << c.name;
    EXPECT_EQ(payload, c.payload) << c.name;
  }
}

}  // namespace
