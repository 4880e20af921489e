#pragma once
// Requests of the game's travel event module ("Mod_TravelEvent_Base"): each sends one request,
// waits for its reply (core/request_routine.h) and returns 1 when sent, 0 when it could not be.
#include <cstdint>

struct AccountSession;

int32_t TravelEvent_get_activity_info(AccountSession& session);
int32_t TravelEvent_get_event_and_answer(AccountSession& session);
// Answers the offered event with one of its answers.
int32_t TravelEvent_answer_travel_event(AccountSession& session, int32_t event_id,
                                        int32_t answer_id);
