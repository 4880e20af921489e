/*
 * Cuts the text between two markers, using 1-based byte positions shifted by offsets; any miss
 * gives an empty string.
 */
#include "core/text_between.h"

#include <algorithm>

#include "platform/gbk_text.h"

std::string TextBetween(std::string_view text, int32_t from_position,
                        std::optional<std::string_view> start_marker,
                        std::optional<int32_t> start_offset,
                        std::optional<std::string_view> end_marker,
                        std::optional<int32_t> end_offset, bool ignore_case) {
  // Positions are 1-based and held in 64 bits, so offsets cannot overflow them.
  const int64_t length = static_cast<int64_t>(text.size());
  int64_t start = 1;
  // A marker is used only when its offset is also given; otherwise the cut starts at position 1.
  if (start_marker && start_offset) {
    size_t from = static_cast<size_t>(std::max<int64_t>(from_position, 1) - 1);
    size_t at = GbkFind(text, *start_marker, from, ignore_case);
    if (at == std::string_view::npos) return {};
    // In "abc[xy]z", "[" sits at index 3, so start = 3 + 1 + 1 = 5 with offset 1, the 'x'.
    start = static_cast<int64_t>(at) + 1 + *start_offset;
  }
  start = std::max<int64_t>(start, 1);
  if (start > length) return {};
  int64_t end = length + 1;
  if (end_marker && end_offset) {
    size_t at = GbkFind(text, *end_marker, static_cast<size_t>(start - 1), ignore_case);
    if (at == std::string_view::npos) return {};
    // The end marker is searched from start; "]" at index 6 with offset 0 gives end 7, so the
    // result is "xy".
    end = std::min<int64_t>(static_cast<int64_t>(at) + 1 + *end_offset, length + 1);
  }
  if (end - start <= 0) return {};
  return std::string(text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(end - start)));
}
