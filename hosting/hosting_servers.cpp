/*
 * Reads the display names of the hosting servers from their list file in the current directory and
 * splits them on "|". It also holds the receive buffer that the link code cuts frames from.
 */
#include "hosting/hosting_servers.h"

#include <QDir>

#include "platform/gbk_text.h"
#include "platform/profile_file.h"
#include "platform/run_directory.h"

std::string g_hosting_buffer;

std::vector<std::string> SplitHostingServerList(std::string_view list) {
  if (list.empty()) return {};
  std::vector<std::string> names = GbkSplit(list, "|");
  if (names.back().empty()) names.pop_back();
  return names;
}

std::vector<std::string> ReadHostingServerNames() {
  const QString path = QDir::current().filePath(FileNameFromText(kHostingServersFileName));
  // A missing file or key reads as "", which gives an empty list.
  return SplitHostingServerList(ReadProfileString(path, "WEBNAME", "WEBLIST", ""));
}
