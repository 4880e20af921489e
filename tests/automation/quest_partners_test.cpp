// The partner a dialogue quest asks for: the partner list is asked for, and the partner is
// invited only when the list holds it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/quests.h"
#include "core/account_session.h"
#include "core/protocol.h"
#include "core/request_routine.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

// Only the id matters to the invite check.
PartnerEntry Partner(int32_t id) {
  PartnerEntry p;
  p.partner_id = id;
  return p;
}

class QuestPartnersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProtocolTables(); }
  QuestPartnersTest() {
    session_.connection.account_key = "10001";
    session_.connection.host = "game.example";
    session_.connection.link_state = "online";
    // The partner list "arrives" with its request.
    // Each request as its action and the bytes of its one argument.
    SetRequestSinkForTests([this](AccountSession& s, const Bytes& frame) {
      sent_.push_back(s.connection.awaited_action + " " + ToHex(frame.substr(6)));
      // Only the partner-list request fills the session's partners, from partners_ as the current
      // case sets it; an invite request changes nothing.
      if (s.connection.awaited_action == "partners_list") s.partners = partners_;
      // Zeroing the countdown ends the request's wait at once.
      s.connection.wait_countdown = 0;
      return true;
    });
  }
  ~QuestPartnersTest() override { SetRequestSinkForTests(nullptr); }

  SteppingWaitClock clock_{100};
  RecordingLogBox log_;
  AccountSession session_;
  std::vector<PartnerEntry> partners_;
  std::vector<std::string> sent_;
};

TEST_F(QuestPartnersTest, DialogueQuestsInviteTheirPartner) {
  const std::string list = "partners_list 00 00 00 00";
  const std::string invite_74 = "partners_invite 00 00 00 4A";
  const std::string invite_9 = "partners_invite 00 00 00 09";
  struct Case {
    int32_t quest;
    std::vector<int32_t> partners;
    std::vector<std::string> sent;
    std::u8string logged;
  } cases[] = {
      {21, {3, 74, 74}, {list, invite_74}, u8"邀请[孙小圣]"},
      {21, {3, 9}, {list}, u8""},
      {224, {9}, {list, invite_9}, u8"邀请[苏殷殷]"},
      {224, {}, {list}, u8""},
      {22, {74, 9}, {}, u8""},
  };
  // Quest 21 invites partner 74 once even when the list holds it twice, and only the list is asked
  // for when the partner is absent. Quest 22 needs no partner, so nothing at all is sent. A logged
  // invite is prefixed with the account key and ends with CRLF.
  for (const Case& c : cases) {
    partners_.clear();
    for (int32_t id : c.partners) partners_.push_back(Partner(id));
    sent_.clear();
    // Clearing the log lets an empty expectation prove that nothing was written.
    log_.text.clear();
    InviteQuestPartner(session_, c.quest);
    EXPECT_EQ(sent_, c.sent) << c.quest;
    if (c.logged.empty()) {
      EXPECT_EQ(log_.text, "") << c.quest;
    } else {
      EXPECT_NE(log_.text.find("[10001]" + Gbk(c.logged) + "\r\n"), std::string::npos) << c.quest;
    }
  }
}

}  // namespace
