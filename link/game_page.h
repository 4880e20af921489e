#pragma once
// The game page a portal login or the login browser ends on: it names the game server and
// carries the login parameters the game server checks.
#include <string_view>

struct AccountSession;

// Copies the game server's address and the 20 login parameters out of the page (GBK text) into
// the session, and sets the account's platform to the game code "Vuze". Each parameter is
// written "&name=value" with the value running to the next double quote; a missing one is empty.
void ParseGamePage(AccountSession& session, std::string_view page);

// The integer of a text's leading decimal digits; 0 when there are none.
int LeadingNumber(std::string_view text);
