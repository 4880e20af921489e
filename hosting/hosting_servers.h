#pragma once
// The hosting servers the user can hand an account to, as the hosting client's own file lists
// them: "DODozove.ini" in the process's current directory (not the run directory), section
// "WEBNAME", key "WEBLIST", the display names joined by "|". The program never writes it.
#include <string>
#include <string_view>
#include <vector>

// Bytes received on the hosting link and not yet taken as frames.
extern std::string g_hosting_buffer;

inline constexpr char kHostingServersFileName[] = "DODozove.ini";

// The names in order, the i-th at position i + 1 of the list: an empty piece between two "|"
// stays as an empty name, one empty piece after a final "|" is dropped, an empty value gives
// none. A "|" inside a double-byte character is no separator.
std::vector<std::string> SplitHostingServerList(std::string_view list);

// A missing file, section or key gives no names.
std::vector<std::string> ReadHostingServerNames();
