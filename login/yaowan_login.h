#pragma once
// The login of the portal 要玩网: a member login of the portal itself (no captcha), the game
// page of the account's district, and the game server's own page, which carries fewer login
// parameters than the QQ pages and is read here.
#include <cstdint>
#include <string>
#include <string_view>

struct AccountSession;

// 1 when the session holds the game server's address and login parameters; 0 otherwise, with
// `reason` set when the portal refused the password or the page named no game server.
int32_t YaowanLogin(AccountSession& session, std::string& reason);

// Platform "vaz", host, port, login parameters 0 to 5 (player_name, hash_code, time, source,
// regdate, id_card), the login name (the player name) and the game server id, each the text
// behind its "&name=" up to the next double quote (names found ignoring case).
void ParseYaowanGamePage(AccountSession& session, std::string_view page);
