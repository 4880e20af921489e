#pragma once
// The countdowns the windows show tick down between their owners' updates.
#include <string>
#include <string_view>

// "H:M:S" one second less, as FormatSeconds writes it; a part that is no number counts 0, parts
// after the third are ignored, fewer than three parts give "00:00:00".
std::string StepCountdownText(std::string_view text);
