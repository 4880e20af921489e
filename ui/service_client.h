#pragma once
// The maker's web service at g_app.service_url: the update check and the advertisement fetch.
// With no service address set, which is the default, neither of them talks to anyone.

#include <cstdint>
#include <string>
#include <vector>

// Advertisement lines fetched from the maker's service, and the one the ticker shows (1-based,
// 0 before the first).
extern std::vector<std::string> g_ad_lines;
extern int32_t g_ad_index;

// Compares this program's version with the latest one the service names. False when the
// service demands the newer version: the program must end.
bool CheckForUpdate();

// Starts fetching the advertisement lines on a worker thread of its own and returns at once;
// the lines reach the GUI thread when they are there.
void FetchAds();
