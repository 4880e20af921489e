/*
 * Parses an "H:M:S" countdown into seconds, subtracts one, and formats the result again with
 * FormatSeconds.
 */
#include "core/countdown_text.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "core/format_seconds.h"

namespace {

// Leading blanks, a sign, the digits at the start; saturated so that a huge part never wraps.
int64_t PartValue(std::string_view part) {
  size_t i = 0;
  while (i < part.size() && (part[i] == ' ' || part[i] == '\t')) ++i;
  bool negative = false;
  if (i < part.size() && (part[i] == '+' || part[i] == '-')) negative = part[i++] == '-';
  // Capping each part at max / 4000 keeps hours * 3600 + minutes * 60 + seconds below the int64
  // limit, since 3600 + 60 + 1 < 4000.
  constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 4000;
  int64_t value = 0;
  for (; i < part.size() && part[i] >= '0' && part[i] <= '9'; ++i) {
    value = value * 10 + (part[i] - '0');
    if (value > kLimit) value = kLimit;
  }
  return negative ? -value : value;
}

}  // namespace

std::string StepCountdownText(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // Takes at most three parts: "1:2:3:4" keeps 1, 2 and 3, and "5:30" yields only two.
  while (parts.size() < 3) {
    const size_t colon = text.find(':', start);
    parts.push_back(text.substr(start, colon == std::string_view::npos ? colon : colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  if (parts.size() < 3) return FormatSeconds(0);
  // "0:01:00" gives 0 + 60 + 0 - 1 = 59; "0:00:00" passes -1 on to FormatSeconds.
  return FormatSeconds(PartValue(parts[0]) * 3600 + PartValue(parts[1]) * 60 +
                       PartValue(parts[2]) - 1);
}
