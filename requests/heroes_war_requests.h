#pragma once
// Requests of the game's heroes war module ("Mod_HeroesWar_Base"): each sends one request, waits
// for its reply (core/request_routine.h) and returns 1 when sent, 0 when it could not be.
#include <cstdint>

struct AccountSession;

int32_t HeroesWar_open_heroes_war(AccountSession& session);
int32_t HeroesWar_get_buff(AccountSession& session);
// currency: 17 pays with experience points, 16 with ingots.
int32_t HeroesWar_buy_buff(AccountSession& session, int32_t currency);
int32_t HeroesWar_join_heroes_war(AccountSession& session);
int32_t HeroesWar_get_heroes_open_time(AccountSession& session);
// Sent only by the heroes-war reply handlers, after a war has started.
int32_t HeroesWar_get_war_result(AccountSession& session);
int32_t HeroesWar_finish_war(AccountSession& session);
