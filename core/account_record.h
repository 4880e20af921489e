#pragma once
// One game account as the user keeps it; the account file and its list live in login/.
#include <cstdint>
#include <string>

struct AccountRecord {
  std::string operator_name;  // the portal ("QQ空间", "QQ校友", "要玩网", "37wan", ...)
  std::string server_name;    // as chosen in the server box, every "(New)" removed
  int32_t server_id = 0;      // leads the settings-file and log-file names
  int32_t server_number = 0;  // the number behind the first "-" of the server name
  std::string account;        // QQ number or portal user name
  std::string password;       // plain in memory, scrambled in the file
  std::string login_name;     // set by the portal logins
  std::string game_server_id; // set when the game page is parsed
  std::string platform;       // set when the game page is parsed
};
