#pragma once
// Small helpers shared by the tests.
#include <string>
#include <string_view>

// "00 0A ff" -> bytes; spaces are ignored.
std::string FromHex(std::string_view hex);
// bytes -> "00 0A FF"
std::string ToHex(std::string_view bytes);
// A UTF-8 text (written as u8"...") as the program's GBK text.
std::string Gbk(std::u8string_view utf8);
// How often `part` stands in `text`, overlapping places counted.
int CountOf(const std::string& text, const std::string& part);

// Serves events until every fiber has ended: what an entry point started (a tick, a reply
// handler) runs to its end, as when entry points ran their routines inline. false on time-out.
bool WaitForFibers(int timeout_ms = 60000);
