// Replies of the role module: the role list and the notice that updates one role.
#include "replies/character/role_replies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/account_session.h"
#include "core/protocol.h"
#include "tests/support/test_support.h"

namespace {

// get_role_list's fourteen leading elements, then the roles.
Json RoleList(const std::string& roles) {
  // Fourteen leading elements, texts at 7 and 9, with the role array at index 14.
  Json reply = ParseJson(R"([0,0,0,0,0,0,0,"",0,"",0,0,0,0,[)" + roles + "]]");
  EXPECT_TRUE(reply.IsArray()) << roles;
  return reply;
}

// A role of 21 fields: every number distinct, so that a swapped field shows.
std::string Role(int id, int level) {
  // The name is at 0, the id at 2, the level at 5 and texts at 7, 8, 9, 18 and 19. The other
  // numbers are 100 plus their index, except 1 at 17, so a field read from the wrong index shows a
  // wrong number.
  return R"(["name)" + std::to_string(id) + R"(",101,)" + std::to_string(id) + ",103,104," +
         std::to_string(level) + R"(,106,"job","text8","text9",110,111,112,113,114,115,116,1,"a","b",120])";
}

class RoleRepliesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProtocolTables(); }
  AccountSession session_;
};

TEST_F(RoleRepliesTest, RoleListMapsEveryField) {
  DispatchRoleReply(session_, "get_role_list", RoleList(Role(7, 45)));
  ASSERT_EQ(session_.roles.size(), 1u);
  const RoleEntry& r = session_.roles[0];
  EXPECT_EQ(r.name, "name7");
  EXPECT_EQ(r.field_1, 101);
  EXPECT_EQ(r.role_id, 7);
  EXPECT_EQ(r.experience, 103);
  EXPECT_EQ(r.max_experience, 104);
  EXPECT_EQ(r.level, 45);
  EXPECT_EQ(r.field_6, 106);
  EXPECT_EQ(r.job_name, "job");
  EXPECT_EQ(r.field_8, "text8");
  EXPECT_EQ(std::vector<int32_t>({r.field_10, r.field_11, r.field_12, r.field_13, r.field_14}),
            std::vector<int32_t>({110, 111, 112, 113, 114}));
  // simple_field_9 is only written by the short notice, so it is 0 after a full list.
  EXPECT_EQ(r.simple_field_9, 0);
}

// The short notice is [0, id, experience, max_experience, fields 10 to 14, simple_field_9], ten
// elements in all. It updates only the first role with that id and leaves its level and name
// alone.
TEST_F(RoleRepliesTest, NoticeUpdatesTheFirstRoleOfItsIdButNotItsLevel) {
  DispatchRoleReply(session_, "get_role_list",
                    RoleList(Role(7, 45) + "," + Role(8, 30) + "," + Role(7, 20)));
  DispatchRoleReply(session_, "get_role_list_simpe",
                    ParseJson("[0,7,5000,4000,1,2,3,4,5,9]"));
  const RoleEntry& first = session_.roles[0];
  EXPECT_EQ(first.experience, 5000);
  EXPECT_EQ(first.max_experience, 4000);
  EXPECT_EQ(std::vector<int32_t>({first.field_10, first.field_11, first.field_12,
                                  first.field_13, first.field_14, first.simple_field_9}),
            std::vector<int32_t>({1, 2, 3, 4, 5, 9}));
  EXPECT_EQ(first.level, 45);
  EXPECT_EQ(first.name, "name7");
  EXPECT_EQ(session_.roles[2].experience, 103);  // the second role of id 7 stays
  // The role of id 8 keeps the list's value.
  EXPECT_EQ(session_.roles[1].experience, 103);

  // An unknown id and a short notice change nothing.
  DispatchRoleReply(session_, "get_role_list_simpe", ParseJson("[0,99,1,1,1,1,1,1,1,1]"));
  // Nine elements are one too few for the notice.
  DispatchRoleReply(session_, "get_role_list_simpe", ParseJson("[0,8,1,1,1,1,1,1,1]"));
  EXPECT_EQ(session_.roles[1].experience, 103);

  // The next full list starts every role afresh.
  DispatchRoleReply(session_, "get_role_list", RoleList(Role(7, 46)));
  ASSERT_EQ(session_.roles.size(), 1u);
  EXPECT_EQ(session_.roles[0].simple_field_9, 0);
  EXPECT_EQ(session_.roles[0].level, 46);
}

// A 14-element list with no role array is ignored, and the other two actions leave the roles
// alone. Only a present but empty role array empties them.
TEST_F(RoleRepliesTest, ShortOrEmptyLists) {
  DispatchRoleReply(session_, "get_role_list", RoleList(Role(7, 45)));
  Json short_reply = ParseJson(R"([0,0,0,0,0,0,0,"",0,"",0,0,0,0])");
  DispatchRoleReply(session_, "get_role_list", short_reply);
  EXPECT_EQ(session_.roles.size(), 1u);
  DispatchRoleReply(session_, "get_role_id_list", ParseJson("[[[1]]]"));
  DispatchRoleReply(session_, "exp_change_notify", ParseJson("[1,2,3]"));
  EXPECT_EQ(session_.roles.size(), 1u);
  DispatchRoleReply(session_, "get_role_list", RoleList(""));
  EXPECT_TRUE(session_.roles.empty());
}

}  // namespace
