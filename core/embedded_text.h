#pragma once
// The texts compiled into the program beside the protocol tables (resources/).
#include <string>
#include <string_view>

// The bytes of resources/<name>; empty when the program carries no such text.
std::string ReadEmbeddedText(std::string_view name);
