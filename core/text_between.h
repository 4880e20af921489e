#pragma once
// Cuts a value out of a page or a reply text by the markers around it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The text from the start marker's position plus start_offset (position 1 without a start
// marker or offset) up to, not including, the end marker's position plus end_offset (the text's
// end without an end marker or offset). The start marker is searched from from_position (1-based),
// the end marker from the start. A given marker that is missing gives the empty text. Markers
// match with ASCII letters in either case unless ignore_case is false, and only on GBK
// character boundaries.
//
//   TextBetween(page, 1, "&ip=", 4, "\"", 0)  // the value after "&ip=" up to the next quote
std::string TextBetween(std::string_view text, int32_t from_position,
                        std::optional<std::string_view> start_marker = std::nullopt,
                        std::optional<int32_t> start_offset = std::nullopt,
                        std::optional<std::string_view> end_marker = std::nullopt,
                        std::optional<int32_t> end_offset = std::nullopt, bool ignore_case = true);
