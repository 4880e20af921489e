/*
 * Checks the protocol tables and the lookups built on them: module names by number, action names
 * by module and number, actions by module and name, and result codes. Loading replaces global
 * tables, so the fixture reloads the shipped ones before each test, while the self-check test
 * loads small faulty tables of its own.
 */
#include <gtest/gtest.h>

#include "core/protocol.h"

class ShippedTables : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCodecNames();
    LoadProtocolTables();
  }
};

TEST_F(ShippedTables, PassTheSelfCheck) {
  std::vector<std::string> problems = CheckProtocolTables();
  // Each problem the self-check reports becomes its own failure, so a broken table shows all its
  // faults at once.
  for (const auto& p : problems) ADD_FAILURE() << p;
  EXPECT_EQ(json_object_object_length(g_module_names.get()), 75);
  EXPECT_EQ(json_object_object_length(g_schema.get()), 75);
}

TEST_F(ShippedTables, ModuleNames) {
  const std::pair<int, const char*> cases[] = {
      {0, "Mod_Player_Base"}, {24, "Mod_WorldBoss_Base"}, {86, "Mod_Rulai_Base"},
      {17, ""},               {200, ""},                  {-1, ""},
  };
  // A gap in the map such as 17, a number past it such as 200 and a negative number all give an
  // empty name.
  for (const auto& [n, name] : cases) EXPECT_EQ(LookupModuleName(n), name) << n;
}

TEST_F(ShippedTables, ActionNames) {
  ActionName a = LookupActionName("Mod_Player_Base", 22);
  EXPECT_EQ(a.name, "server_time");
  EXPECT_EQ(a.response.ToString(), "[\"IntUtil\"]");
  EXPECT_EQ(LookupActionName("Mod_Player_Base", 12).name, "");
  EXPECT_EQ(LookupActionName("Mod_Nothing_Base", 0).name, "");
  // The short login shares the login's number; replies are always named "login".
  EXPECT_EQ(LookupActionName("Mod_Player_Base", 0).name, "login");
}

TEST_F(ShippedTables, Actions) {
  ActionInfo login = LookupAction("Mod_Player_Base", "login");
  EXPECT_TRUE(login.found);
  EXPECT_EQ(login.module, 0);
  EXPECT_EQ(login.action, 0);
  // The full login request has 19 fields; the short variant below shares action number 0 but has
  // six.
  EXPECT_EQ(login.request.Size(), 19u);
  ActionInfo short_login = LookupAction("Mod_Player_Base", "login_short");
  EXPECT_EQ(short_login.action, 0);
  EXPECT_EQ(short_login.request.ToString(),
            "[\"StringUtil\",\"StringUtil\",\"StringUtil\",\"StringUtil\",\"IntUtil\",\"StringUtil\"]");
  ActionInfo role = LookupAction("Mod_Role_Base", "get_role_list");
  EXPECT_EQ(role.module, 5);
  EXPECT_EQ(role.action, 2);
  for (auto [module, action] : {std::pair{"Mod_Player_Base", "nothing"},
                                std::pair{"Mod_Nothing_Base", "login"}}) {
    // A miss returns found false with module 0 and an empty request, so module 0 alone does not
    // tell a miss from a Mod_Player_Base hit.
    ActionInfo missing = LookupAction(module, action);
    EXPECT_FALSE(missing.found);
    EXPECT_EQ(missing.module, 0);
    EXPECT_EQ(missing.request.Size(), 0u);
  }
}

TEST_F(ShippedTables, ResultCodes) {
  EXPECT_EQ(LookupResultCode("TreasureHunt.CM_BATCH").value, 6);
  EXPECT_TRUE(LookupResultCode("Quest.MONSTER").found);
  // A name the table lacks has no value and equals nothing, not even a 0 field.
  EXPECT_FALSE(LookupResultCode("Tower.FAILED").found);
  Json zero = ParseJson("[0, 5.0, 6]");
  // 5.0 matches the code whose value is 5, so comparison is by number, a double counting like an
  // integer; 6 is CM_BATCH's value, not CM_SINGLE's.
  EXPECT_FALSE(ResultCodeEquals(zero.At(0).get(), "Tower.FAILED"));
  EXPECT_TRUE(ResultCodeEquals(zero.At(1).get(), "TreasureHunt.CM_SINGLE"));
  EXPECT_FALSE(ResultCodeEquals(zero.At(2).get(), "TreasureHunt.CM_SINGLE"));
}

TEST(ProtocolTables, SelfCheckFindsFaults) {
  InitCodecNames();
  struct Case {
    const char* name;
    const char* map;
    const char* schema;
    const char* expected;
  };
  // The map text uses single quotes and bare number keys; each faulty table yields exactly one
  // problem, whose text must match word for word.
  const Case cases[] = {
      {"map does not parse", "{0:'A'", "{}", "module map does not parse"},
      {"module missing", "{0:'A', 1:'B'}",
       R"({"A":{"Object":{},"module":0}})", "schema lacks module B"},
      {"number differs", "{0:'A'}", R"({"A":{"Object":{},"module":3}})",
       "schema module A has another number than the map"},
      {"repeated action", "{0:'A'}",
       R"({"A":{"Object":{"x":{"module":0,"action":1,"request":[],"response":[]},)"
       R"("y":{"module":0,"action":1,"request":[],"response":[]}},"module":0}})",
       "A.y: action number 1 repeats"},
      {"unknown type", "{0:'A'}",
       R"({"A":{"Object":{"x":{"module":0,"action":1,"request":[["Int"]],"response":[]}},"module":0}})",
       "A.x request: unknown field type \"Int\""},
  };
  for (const auto& c : cases) {
    LoadProtocolTablesFrom(c.map, c.schema, "{}");
    std::vector<std::string> problems = CheckProtocolTables();
    ASSERT_EQ(problems.size(), 1u) << c.name;
    EXPECT_EQ(problems[0], c.expected) << c.name;
  }
  // A variant row may repeat its action's number.
  LoadProtocolTablesFrom("{0:'A'}",
                         R"({"A":{"Object":{"x":{"module":0,"action":1,"request":[],"response":[]},)"
                         R"("y":{"module":0,"action":1,"variant_of":"x","request":[],"response":[]}},"module":0}})",
                         "{}");
  // Naming x in variant_of lets y repeat action number 1 without a problem.
  EXPECT_TRUE(CheckProtocolTables().empty());
}
