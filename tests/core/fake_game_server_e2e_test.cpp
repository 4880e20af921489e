// The loopback game server that the end-to-end tests play against: its own codec against
// bytes written by hand, then the program's socket and codec against it.
#include "tests/fakes/fake_game_server.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/protocol.h"
#include "core/reply_decoding.h"
#include "core/request_encoding.h"
#include "platform/game_socket.h"
#include "platform/wait_pumping.h"
#include "tests/support/test_support.h"

namespace {

// The protocol tables are loaded once for the suite because both the fake's codec and the
// program's look up modules and actions in them; each test gets a fresh server, so scripts,
// request lists and connection numbers start over, with the first link numbered 1.
class FakeGameServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProtocolTables(); }
  void SetUp() override { server_ = std::make_unique<FakeGameServer>(); }

  std::unique_ptr<FakeGameServer> server_;
};

// One account's end of the link, as the session will drive it: the policy exchange on a socket
// of its own, the opening line, then frames cut from what arrives.
struct Client {
  // The game link; its handlers are set in the constructor and feed the fields below.
  GameSocket socket{"acct"};
  // Bytes gathered across every data callback until TakeReplies cuts whole frames out of them.
  Bytes received;
  // Counts data callbacks, so a test can tell a reply that came in pieces from one that came in a
  // single write.
  int bursts = 0;
  int closes = 0;

  // The handlers capture this, so a Client must stay where it was built; the many-link test keeps
  // its clients behind unique_ptr for that reason.
  Client() {
    socket.SetDataHandler([this](GameSocket&, std::string bytes) {
      ++bursts;
      received += bytes;
    });
    socket.SetCloseHandler([this](GameSocket&) { ++closes; });
  }

  // Returns the policy answer.
  static std::string AskPolicy(int wait_ms = 5000) {
    // A socket of its own that ends with this call, so the server sees the policy connection close
    // once the answer is in.
    GameSocket policy("acct");
    std::string answer;
    policy.SetDataHandler([&](GameSocket&, std::string bytes) { answer += bytes; });
    // "no connect" holds no XML header, so Open treats it as a failed policy step.
    if (!policy.Connect(FakeGameServer::Host(), g_policy_port)) return "no connect";
    // The request goes out with its trailing zero byte: 22 characters plus the zero make 23, and
    // the length argument keeps the zero that a plain C string would drop.
    EXPECT_TRUE(policy.Send(std::string("<policy-file-request/>\0", 23)));
    // Waits until an XML header shows up or wait_ms runs out; a silent server leaves the answer
    // empty.
    WaitPumpingUntil([&] { return answer.find("<?xml") != std::string::npos; }, wait_ms);
    return answer;
  }

  // The order matters: the policy exchange first, then the game connection, the opening line, and
  // the single byte "\x01" as the server's first data.
  bool Open(const FakeGameServer& server, int wait_ms = 5000) {
    if (AskPolicy().find("<?xml") == std::string::npos) return false;
    if (!socket.Connect(FakeGameServer::Host(), server.GamePort())) return false;
    std::string line = "GET / HTTP/1.1\r\nHost: " + FakeGameServer::Host() + ":" +
                       std::to_string(server.GamePort()) + "\r\n\r\n";
    if (!socket.Send(line)) return false;
    bool answered = WaitPumpingUntil([&] { return !received.empty(); }, wait_ms);
    // The first data must be that byte alone; anything more in the same burst fails the handshake.
    bool ok = answered && received == "\x01";
    // Cleared so later frame cutting and burst counting start from the handshake's end.
    received.clear();
    bursts = 0;
    return ok;
  }

  bool Send(std::string_view module, std::string_view action, const char* values) {
    // Built by the program's own encoder from argument text, which accepts single-quoted texts; an
    // encoding error fails the test, yet whatever frame came out is still sent.
    EncodedRequest request = BuildRequestFromValues(module, action, ParseArgumentText(values));
    EXPECT_TRUE(request.ok()) << request.error;
    return socket.Send(request.frame);
  }

  // Whole frames received so far, taken out of the buffer.
  std::vector<DecodedMessage> TakeReplies() {
    std::vector<DecodedMessage> out;
    while (received.size() >= 4) {
      // Each byte goes through unsigned char first, so bytes of 0x80 and above are not
      // sign-extended into the length.
      size_t length = (static_cast<unsigned char>(received[0]) << 24) |
                      (static_cast<unsigned char>(received[1]) << 16) |
                      (static_cast<unsigned char>(received[2]) << 8) |
                      static_cast<unsigned char>(received[3]);
      if (received.size() < 4 + length) break;
      out.push_back(DecodeReply(std::string_view(received).substr(4, length)));
      // Removing the frame lets the loop read the next one from the front of the buffer.
      received.erase(0, 4 + length);
    }
    return out;
  }

  // Pumps events and collects frames until count is reached or wait_ms passes; it can return
  // fewer, or more when one take brings several, so callers check the size.
  std::vector<DecodedMessage> WaitReplies(size_t count, int wait_ms = 5000) {
    std::vector<DecodedMessage> got;
    WaitPumpingUntil(
        [&] {
          for (DecodedMessage& m : TakeReplies()) got.push_back(std::move(m));
          return got.size() >= count;
        },
        wait_ms);
    return got;
  }
};

// Inflates a zlib stream into a 64 KiB buffer; uncompress takes the buffer size in size and writes
// back the inflated length, used to trim the result.
std::string Inflate(std::string_view z) {
  std::string out(1 << 16, '\0');
  uLongf size = out.size();
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                       reinterpret_cast<const Bytef*>(z.data()), z.size()),
            Z_OK);
  out.resize(size);
  return out;
}

}  // namespace

// Frames written as hex against the names and values the fake's decoder must report, values as
// JSON text.
TEST_F(FakeGameServerTest, DecoderReadsFramesWrittenByHand) {
  struct Case {
    const char* name;
    const char* hex;
    const char* module;
    const char* action;
    std::string values;
    bool ok;
  };
  const Case cases[] = {
      {"no fields", "00 00 00 02 00 02", "Mod_Player_Base", "get_player_info", "[]", true},
      {"int", "00 00 00 06 05 02 00 00 30 39", "Mod_Role_Base", "get_role_list", "[12345]", true},
      {"int and text", "00 00 00 0B 00 01 00 00 00 03 00 03 61 62 63", "Mod_Player_Base",
       "player_first_init", "[3,\"abc\"]", true},
      {"UTF-8 text reads as GBK", "00 00 00 0B 00 01 00 00 00 03 00 03 E4 B8 AD",
       "Mod_Player_Base", "player_first_init", "[3,\"中\"]", true},
      {"signed int and short, unsigned byte", "00 00 00 09 19 01 FF FF FF FF FF FE FF",
       "Mod_MissionPractice_Base", "start_practice", "[-1,-2,255]", true},
      {"group", "00 00 00 0C 16 03 00 02 00 00 00 05 00 00 00 06", "Mod_Fate_Base",
       "sale_temp_fate", "[[[5],[6]]]", true},
      {"variant row by its body",
       "00 00 00 15 00 00 00 01 61 00 01 62 00 01 63 00 01 64 00 00 00 05 00 01 65",
       "Mod_Player_Base", "login_short", "[\"a\",\"b\",\"c\",\"d\",5,\"e\"]", true},
      {"body too short", "00 00 00 04 05 02 00 00", "Mod_Role_Base", "get_role_list", "", false},
      {"bytes left over", "00 00 00 03 00 02 00", "Mod_Player_Base", "get_player_info", "[]",
       false},
      {"unknown module", "00 00 00 02 11 00", "", "", "", false},
      {"length differs from the frame", "00 00 00 05 00 02", "", "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRequest r = server_->Decode(FromHex(c.hex));
    EXPECT_EQ(r.module, c.module);
    EXPECT_EQ(r.action, c.action);
    // Values are checked for good frames and for bad ones that still expect a partial reading; bad
    // frames with no expected values skip the check.
    if (c.ok || !c.values.empty()) {
      EXPECT_EQ(r.values, c.values);
    }
    EXPECT_EQ(r.error.empty(), c.ok) << r.error;
    // The raw frame is kept whole whatever the outcome.
    EXPECT_EQ(r.frame, FromHex(c.hex));
  }
}

// Each case is encoded twice, from JSON text and from parsed values, and both must give the same
// bytes.
TEST_F(FakeGameServerTest, EncoderWritesFramesAsWrittenByHand) {
  struct Case {
    const char* name;
    const char* module;
    const char* action;
    const char* values;
    const char* hex;
  };
  const Case cases[] = {
      {"int", "Mod_Player_Base", "server_time", "[12345]", "00 00 00 06 00 16 00 00 30 39"},
      {"byte, int and short cut to their bits", "Mod_MissionPractice_Base", "start_practice",
       "[300,-2,-2]", "00 00 00 09 19 01 2C FF FF FF FE FF FE"},
      {"longs: high half first", "Mod_Player_Base", "update_player_data",
       "[[[1,-2],[2,4294967296]]]",
       "00 00 00 16 00 67 00 02 01 FF FF FF FF FF FF FF FE 02 00 00 00 01 00 00 00 00"},
      {"GBK texts go out as UTF-8, groups with counts", "Mod_TravelEvent_Base",
       "get_event_and_answer", "[7,\"中\",[[1,\"a\",\"\"]],200]",
       "00 00 00 17 15 01 00 00 00 07 00 03 E4 B8 AD 00 01 00 00 00 01 00 01 61 00 00 C8"},
      {"empty text and group", "Mod_WorldBoss_Base", "close_world_boss", "[1,\"\",2,[]]",
       "00 00 00 0B 18 0A 01 00 00 00 00 00 02 00 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToHex(server_->Frame(c.module, c.action, c.values)), c.hex);
    EXPECT_EQ(ToHex(server_->Frame(c.module, c.action, ParseArgumentText(c.values))), c.hex)
        << "from JSON values";
  }
  // ZeroFrame fills every field with zero or empty text.
  EXPECT_EQ(ToHex(server_->ZeroFrame("Mod_TravelEvent_Base", "get_event_and_answer")),
            "00 00 00 0B 15 01 00 00 00 00 00 00 00 00 00");

  // The last argument asks for a compressed payload.
  Bytes z = server_->Frame("Mod_Player_Base", "server_time", "[12345]", true);
  ASSERT_GT(z.size(), 6u);
  EXPECT_EQ(ToHex(z.substr(4, 2)), "78 9C");
  // The length prefix must match the one FrameOfPayload computes for the compressed payload, so
  // the length counts compressed bytes.
  EXPECT_EQ(ToHex(z.substr(0, 4)), ToHex(FakeGameServer::FrameOfPayload(z.substr(4)).substr(0, 4)));
  // Inflating gives back the same payload the uncompressed frame of this case carries.
  EXPECT_EQ(ToHex(Inflate(z.substr(4))), "00 16 00 00 30 39");
}

// Every scripting call checks its values against the action's layout and throws invalid_argument,
// whether it builds a frame now or stores a reply for later.
TEST_F(FakeGameServerTest, ScriptMistakesThrow) {
  struct Case {
    const char* name;
    const char* module;
    const char* action;
    const char* values;
  };
  const Case cases[] = {
      {"unknown action", "Mod_Player_Base", "no_such_action", "[]"},
      {"too few values", "Mod_Player_Base", "server_time", "[]"},
      {"text for a number", "Mod_Player_Base", "server_time", "[\"1\"]"},
      {"number for a text", "Mod_WorldBoss_Base", "open_world_boss", "[1,2,3]"},
      {"entry of the wrong size", "Mod_WorldBoss_Base", "close_world_boss", "[1,\"\",2,[[1,2]]]"},
      {"entry not an array", "Mod_WorldBoss_Base", "close_world_boss", "[1,\"\",2,[1]]"},
      {"not JSON", "Mod_Player_Base", "server_time", "[1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(server_->Frame(c.module, c.action, c.values), std::invalid_argument);
    EXPECT_THROW(server_->Reply(c.module, c.action, c.values), std::invalid_argument);
  }
  EXPECT_THROW(server_->Silence("Mod_Player_Base", "no_such_action"), std::invalid_argument);
}

// The program's socket and codec against the fake: both handshakes, a request built by the
// program, a scripted reply decoded by the program.
TEST_F(FakeGameServerTest, ProgramTalksToTheFakeThroughBothHandshakes) {
  // AskPolicy reads this global, so each test points it at its own server's policy port.
  g_policy_port = server_->PolicyPort();
  // The reply is scripted before any client connects; it is sent when a matching request arrives.
  server_->Reply("Mod_TravelEvent_Base", "get_event_and_answer", "[7,\"问\",[[1,\"甲\",\"乙\"]],2]");
  Client client;
  ASSERT_TRUE(client.Open(*server_));
  EXPECT_EQ(server_->PolicyRequestCount(), 1);
  EXPECT_TRUE(WaitPumpingUntil([&] { return server_->OpenPolicyConnectionCount() == 0; }, 5000))
      << "the policy socket is short-lived";
  // The opening line is recorded per link, under the connection number.
  EXPECT_EQ(server_->OpeningLine(1), "GET / HTTP/1.1\r\nHost: 127.0.0.1:" +
                                         std::to_string(server_->GamePort()) + "\r\n\r\n");

  ASSERT_TRUE(client.Send("Mod_Role_Base", "get_role_list", "[12345]"));
  ASSERT_TRUE(client.Send("Mod_Player_Base", "player_first_init", "[3,'名字']"));
  ASSERT_TRUE(client.Send("Mod_TravelEvent_Base", "get_event_and_answer", "[]"));
  // Requests are read on the server's side, so the test waits until all three have been recorded.
  ASSERT_TRUE(server_->WaitForRequests(3));
  std::vector<FakeRequest> requests = server_->Requests();
  EXPECT_EQ(requests[0].connection, 1);
  EXPECT_EQ(requests[0].action, "get_role_list");
  EXPECT_EQ(requests[0].values, "[12345]");
  EXPECT_EQ(ToHex(requests[0].frame), "00 00 00 06 05 02 00 00 30 39");
  EXPECT_EQ(requests[1].action, "player_first_init");
  EXPECT_EQ(requests[1].values, "[3,\"名字\"]");
  EXPECT_TRUE(requests[0].error.empty() && requests[1].error.empty());

  // The first two have no script: no answer.
  std::vector<DecodedMessage> replies = client.WaitReplies(1);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].module, "Mod_TravelEvent_Base");
  EXPECT_EQ(replies[0].action, "get_event_and_answer");
  // Compared as text, so the decoded tree must equal the same values written with single quotes.
  EXPECT_EQ(replies[0].reply.ToString(), ParseArgumentText("[7,'问',[[1,'甲','乙']],2]").ToString());
  // The reply was the only data: nothing is left over in the buffer.
  EXPECT_TRUE(client.received.empty());
}

TEST_F(FakeGameServerTest, SplitMergedAndCompressedAnswersArriveWhole) {
  g_policy_port = server_->PolicyPort();
  const Bytes reply = server_->Frame("Mod_Player_Base", "server_time", "[12345]");
  // Another module's action of the same name.
  const Bytes push = server_->ZeroFrame("Mod_Tower_Base", "start_challenge");
  // Three answers for three requests in turn: the first comes in pieces, the second shares one
  // write with a push, the third is compressed.
  server_->Answer("Mod_Player_Base", "server_time",
                  {{FakeSend{reply, 3, 40}},
                   {FakeSend{reply + push}},
                   {FakeSend{server_->Frame("Mod_Player_Base", "server_time", "[7]", true)}}});
  Client client;
  ASSERT_TRUE(client.Open(*server_));

  ASSERT_TRUE(client.Send("Mod_Player_Base", "server_time", "[]"));
  std::vector<DecodedMessage> got = client.WaitReplies(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].reply.ToString(), "[12345]");
  // At least two bursts show the client put the reply back together across callbacks.
  EXPECT_GE(client.bursts, 2) << "the reply came in pieces";

  client.bursts = 0;
  ASSERT_TRUE(client.Send("Mod_Player_Base", "server_time", "[]"));
  got = client.WaitReplies(2);
  ASSERT_EQ(got.size(), 2u);
  // Both frames arrived in a single callback and were cut apart by TakeReplies.
  EXPECT_EQ(client.bursts, 1) << "reply and push in one write";
  EXPECT_EQ(got[0].module + "." + got[0].action, "Mod_Player_Base.server_time");
  EXPECT_EQ(got[1].module + "." + got[1].action, "Mod_Tower_Base.start_challenge");

  ASSERT_TRUE(client.Send("Mod_Player_Base", "server_time", "[]"));
  got = client.WaitReplies(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].reply.ToString(), "[7]");
  EXPECT_TRUE(got[0].error.empty());
}

// Scripts count per link; a sequence ends or repeats its last answer; setting a script again
// starts anew; silence beats zero replies, which answer what has no script.
TEST_F(FakeGameServerTest, ScriptsCountPerLink) {
  g_policy_port = server_->PolicyPort();
  // Without repeating, the sequence gives nothing after its last answer.
  server_->ReplySequence("Mod_Player_Base", "server_time", {"[1]", "[2]"}, false);
  Client a, b;
  ASSERT_TRUE(a.Open(*server_));
  ASSERT_TRUE(b.Open(*server_));
  EXPECT_EQ(server_->ConnectionCount(), 2);

  auto values = [](const std::vector<DecodedMessage>& replies) {
    std::string out;
    for (const DecodedMessage& m : replies) out += m.reply.ToString();
    return out;
  };
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(a.Send("Mod_Player_Base", "server_time", "[]"));
  ASSERT_TRUE(b.Send("Mod_Player_Base", "server_time", "[]"));
  ASSERT_TRUE(server_->WaitForRequest("Mod_Player_Base", "server_time", 4));
  // Link a's third request gets no answer, so a short wait suffices.
  EXPECT_EQ(values(a.WaitReplies(3, 300)), "[1][2]");
  // Link b's first request gets the first answer, since the count is kept per link.
  EXPECT_EQ(values(b.WaitReplies(1)), "[1]");

  // Repeating is the default here, so the last answer keeps coming.
  server_->ReplySequence("Mod_Player_Base", "server_time", {"[5]", "[6]"});
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(a.Send("Mod_Player_Base", "server_time", "[]"));
  EXPECT_EQ(values(a.WaitReplies(3)), "[5][6][6]");

  server_->SetZeroReplies(true);
  server_->Silence("Mod_Player_Base", "server_time");
  ASSERT_TRUE(a.Send("Mod_Player_Base", "server_time", "[]"));
  ASSERT_TRUE(a.Send("Mod_Player_Base", "get_practice_data", "[]"));
  std::vector<DecodedMessage> got = a.WaitReplies(2, 300);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].action, "get_practice_data");
  // With zero replies on, an action with no script gets one with every field zero, while the
  // silenced action gets nothing.
  EXPECT_EQ(got[0].reply.ToString(), "[0,0,0,0]");

  std::vector<FakeRequest> requests = server_->Requests();
  // Nine requests: three from a, one from b, three more from a, then two.
  ASSERT_EQ(requests.size(), 9u);
  int from_b = 0;
  for (const FakeRequest& r : requests) from_b += r.connection == 2;
  EXPECT_EQ(from_b, 1);
  // Eight of them are server_time: all but get_practice_data.
  EXPECT_EQ(server_->CountOf("Mod_Player_Base", "server_time"), 8);
  server_->ClearRequests();
  EXPECT_EQ(server_->RequestCount(), 0u);
}

TEST_F(FakeGameServerTest, PushesAndClosesReachTheChosenLinks) {
  g_policy_port = server_->PolicyPort();
  Client a, b;
  ASSERT_TRUE(a.Open(*server_));
  ASSERT_TRUE(b.Open(*server_));
  const Bytes push = server_->Frame("Mod_Player_Base", "server_time", "[9]");
  // A push with a link number goes only to that link; without one it goes to every open link.
  server_->Push(push, 2);
  EXPECT_EQ(b.WaitReplies(1).size(), 1u);
  server_->Push(push);
  EXPECT_EQ(a.WaitReplies(1).size(), 1u);
  EXPECT_EQ(b.WaitReplies(1).size(), 1u);
  // Link a got just the one push.
  EXPECT_TRUE(a.received.empty());

  // Raw bytes go out as they are.
  server_->Push(FakeSend{FromHex("00 00 00 02 11 00")}, 1);
  std::vector<DecodedMessage> raw = a.WaitReplies(1);
  ASSERT_EQ(raw.size(), 1u);
  // Undecodable frames still come through, with empty names.
  EXPECT_EQ(raw[0].module, "") << "module 17 is unknown";

  server_->Close(1);
  ASSERT_TRUE(WaitPumpingUntil([&] { return a.closes > 0; }, 5000));
  // Closing link 1 leaves link 2 open.
  EXPECT_EQ(server_->OpenConnectionCount(), 1);
  EXPECT_EQ(b.closes, 0);

  // A close after a reply: the client reads the reply, then hears the close.
  server_->Answer("Mod_Player_Base", "server_time",
                  {{FakeSend{server_->Frame("Mod_Player_Base", "server_time", "[1]")},
                    FakeSend{Bytes(), 1, 0, true}}});
  ASSERT_TRUE(b.Send("Mod_Player_Base", "server_time", "[]"));
  ASSERT_TRUE(WaitPumpingUntil([&] { return b.closes > 0; }, 5000));
  // The reply stays in the buffer after the close is heard, so it was delivered before the close.
  EXPECT_EQ(b.TakeReplies().size(), 1u);
  EXPECT_TRUE(WaitPumpingUntil([&] { return server_->OpenConnectionCount() == 0; }, 5000));
}

TEST_F(FakeGameServerTest, ResponderAnswersFromTheRequest) {
  g_policy_port = server_->PolicyPort();
  // The responder builds each answer from the request: link 1 asking 5 gets 1 × 1000 + 5 = 1005,
  // link 2 asking 6 gets 2006.
  server_->AnswerWith("Mod_Role_Base", "get_role_list", [this](const FakeRequest& r) {
    Json values = ParseJson(r.values);
    int64_t asked = JsonToInt64(values.At(0).get());
    // The throw is recorded as the request's error and no answer goes out, so b gets only one
    // reply.
    if (asked < 0) throw std::invalid_argument("negative role id");
    std::string reply = "[" + std::to_string(r.connection * 1000 + asked) + "]";
    return FakeAnswer{FakeSend{server_->Frame("Mod_Player_Base", "server_time", reply)}};
  });
  Client a, b;
  ASSERT_TRUE(a.Open(*server_));
  ASSERT_TRUE(b.Open(*server_));
  ASSERT_TRUE(a.Send("Mod_Role_Base", "get_role_list", "[5]"));
  ASSERT_TRUE(b.Send("Mod_Role_Base", "get_role_list", "[6]"));
  ASSERT_TRUE(b.Send("Mod_Role_Base", "get_role_list", "[-1]"));
  std::vector<DecodedMessage> got_a = a.WaitReplies(1);
  std::vector<DecodedMessage> got_b = b.WaitReplies(1);
  ASSERT_EQ(got_a.size(), 1u);
  ASSERT_EQ(got_b.size(), 1u);
  EXPECT_EQ(got_a[0].reply.ToString(), "[1005]");
  EXPECT_EQ(got_b[0].reply.ToString(), "[2006]");
  ASSERT_TRUE(server_->WaitForRequests(3));
  EXPECT_NE(server_->Requests()[2].error.find("negative role id"), std::string::npos);
}

TEST_F(FakeGameServerTest, SilentHandshakesAndBadFrames) {
  g_policy_port = server_->PolicyPort();
  server_->SetPolicySilent(true);
  server_->SetOpeningSilent(true);
  // A silent policy server gives an empty answer once the 300 ms wait runs out, yet the request
  // was counted.
  EXPECT_EQ(Client::AskPolicy(300), "");
  EXPECT_EQ(server_->PolicyRequestCount(), 1);

  Client client;
  ASSERT_TRUE(client.socket.Connect(FakeGameServer::Host(), server_->GamePort()));
  const std::string line = "GET / HTTP/1.1\r\nHost: h:1\r\n\r\n";
  // The opening line and a frame in one write: the frame is still read.
  ASSERT_TRUE(client.socket.Send(line + FromHex("00 00 00 02 00 16")));
  ASSERT_TRUE(server_->WaitForRequests(1));
  // The server splits the opening line from the frame that follows it in the same write.
  EXPECT_EQ(server_->OpeningLine(1), line);
  EXPECT_EQ(server_->Requests()[0].action, "server_time");
  WaitPumping(100);
  EXPECT_TRUE(client.received.empty()) << "no answer to the opening line";

  // A length that no request can have ends the link.
  ASSERT_TRUE(client.socket.Send(FromHex("00 00 00 01 00")));
  ASSERT_TRUE(server_->WaitForRequests(2));
  EXPECT_EQ(server_->Requests()[1].error, "bad frame length 1");
  EXPECT_TRUE(WaitPumpingUntil([&] { return client.closes > 0; }, 5000));
}

// Forty links at once, each answered with its own values echoed back, must not get one another's
// answers.
TEST_F(FakeGameServerTest, ManyLinksAtOnceEachGetTheirOwnAnswers) {
  g_policy_port = server_->PolicyPort();
  server_->AnswerWith("Mod_Role_Base", "get_role_list", [this](const FakeRequest& r) {
    return FakeAnswer{FakeSend{server_->Frame("Mod_Player_Base", "server_time", r.values)}};
  });
  constexpr int kClients = 40;
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(std::make_unique<Client>());
    ASSERT_TRUE(clients.back()->Open(*server_)) << i;
  }
  for (int i = 0; i < kClients; ++i) {
    std::string values = "[" + std::to_string(i) + "]";
    ASSERT_TRUE(clients[i]->Send("Mod_Role_Base", "get_role_list", values.c_str()));
  }
  for (int i = 0; i < kClients; ++i) {
    std::vector<DecodedMessage> got = clients[i]->WaitReplies(1);
    ASSERT_EQ(got.size(), 1u) << i;
    EXPECT_EQ(got[0].reply.ToString(), "[" + std::to_string(i) + "]");
  }
  EXPECT_EQ(server_->ConnectionCount(), kClients);
  EXPECT_EQ(server_->OpenConnectionCount(), kClients);
  // Destroying the clients closes their sockets, and the server must see every link close.
  clients.clear();
  EXPECT_TRUE(WaitPumpingUntil([&] { return server_->OpenConnectionCount() == 0; }, 5000));
}
