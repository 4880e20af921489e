#pragma once
// A count of seconds as the panels show it: "HH:MM:SS", hours not wrapped at 24; a negative
// count (no time known) shows as "00:00:00".
#include <cstdint>
#include <string>

std::string FormatSeconds(int64_t seconds);
