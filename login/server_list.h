#pragma once
// Server.ini in the run directory: the operators (portals) the account manager offers and, per
// operator, its game servers, refreshed from the portals' own server-list pages.
//   [Web]    Name=QQ空间|QQ校友|要玩网|37wan|        (never written by the program)
//   [Server] QQ空间=name[id]|name[id]|...          (one key per operator; both QQ portals
//                                                   share "QQ空间")
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char kServerFileName[] = "Server.ini";

QString ServerFilePath();
// The file as shipped: the four operators with empty server lists.
std::string DefaultServerFileText();
// Writes the shipped file when there is none, so the operators are there on a first start.
void EnsureServerFile();

// The operators of [Web] Name (default "官网|"), in order.
std::vector<std::string> ReadOperators();

struct ServerEntry {
  std::string name;  // up to the first "[", empty without one
  int32_t id = 0;    // the number in the brackets, 0 when missing or not a number
};
// The [Server] key an operator's list is kept under: "QQ校友" reads and writes "QQ空间".
std::string ServerListKey(std::string_view operator_name);
// The servers of an operator, one per "|"-ended entry (an entry without brackets too).
std::vector<ServerEntry> ReadServers(std::string_view operator_name);
std::vector<ServerEntry> ParseServerListValue(std::string_view value);

// The list value that a server-list page gives ("name[id]|" per entry), or nullopt when the
// page lacks its markers or lists no server: the file then keeps the list it had.
std::optional<std::string> QqServerListValue(std::string_view page);
std::optional<std::string> YaowanServerListValue(std::string_view page);
std::optional<std::string> Wan37ServerListValue(std::string_view page);

// Fetch one portal's list and write it into Server.ini; 1 when a new list was written. The
// caller refills the server box then.
int32_t FetchQqServerList(std::string_view operator_name);
int32_t FetchYaowanServerList();
int32_t Fetch37wanServerList();
// The refresh of the button "更新" for the chosen operator; 0 for an operator no portal serves.
int32_t UpdateServerList(std::string_view operator_name);
