// Every #include of the program's own headers points down the layer list in layers.txt (or
// stays in its own folder).
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Folder name to its place, from the bottom.
std::map<std::string, int> ReadLayers(const fs::path& file) {
  std::map<std::string, int> layers;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    // Empty lines, '#' lines and lines starting with whitespace are skipped, so indented
    // continuation lines add no layer. The first word of every other line is a folder, numbered
    // from 0 in file order.
    if (line.empty() || line[0] == '#' || line[0] == ' ' || line[0] == '\t') continue;
    std::istringstream words(line);
    std::string folder;
    words >> folder;
    // emplace keeps the first place of a folder listed twice, and the count then stays the same.
    layers.emplace(folder, static_cast<int>(layers.size()));
  }
  return layers;
}

// One finding per upward include: "file:line: includes X (layer a) from layer b".
std::vector<std::string> CheckTree(const fs::path& root) {
  const std::map<std::string, int> layers = ReadLayers(root / "layers.txt");
  std::vector<std::string> findings;
  // A missing or empty layers.txt yields one finding instead of passing with nothing to check.
  if (layers.empty()) {
    findings.push_back("layers.txt lists no layer");
    return findings;
  }
  // Only quoted includes with a folder before the first '/' match, and the group captures that
  // folder. Whitespace is allowed around '#', while angle-bracket includes and bare file names
  // never match.
  static const std::regex include_line(R"(^\s*#\s*include\s*"([^"/]+)/[^"]*")");
  for (const auto& [folder, place] : layers) {
    const fs::path dir = root / folder;
    // Listed folders that do not exist are skipped.
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      std::ifstream in(entry.path());
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        std::smatch m;
        if (!std::regex_search(line, m, include_line)) continue;
        auto target = layers.find(m[1].str());
        // Includes of unlisted folders, of the file's own folder or of a lower layer pass. Only a
        // target with a higher place is reported.
        if (target == layers.end() || target->second <= place) continue;
        findings.push_back(fs::relative(entry.path(), root).string() + ":" +
                           std::to_string(number) + ": includes " + m[1].str() + "/ (layer " +
                           std::to_string(target->second) + ") from " + folder + "/ (layer " +
                           std::to_string(place) + ")");
      }
    }
  }
  return findings;
}

void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

TEST(Layers, NoFileIncludesALayerAboveItsOwn) {
  // The check runs over the program's own source tree, and every finding is joined into the
  // failure message.
  const std::vector<std::string> findings = CheckTree(VELMORA_SOURCE_DIR);
  std::string all;
  for (const std::string& f : findings) all += f + "\n";
  EXPECT_TRUE(findings.empty()) << all;
}

TEST(Layers, EveryProgramFolderIsListed) {
  const std::map<std::string, int> layers = ReadLayers(fs::path(VELMORA_SOURCE_DIR) / "layers.txt");
  for (const char* folder : {"platform", "core", "amf3", "requests", "link", "automation",
                             "replies", "login", "hosting", "ui", "app", "tests", "bench"})
    EXPECT_TRUE(layers.count(folder)) << folder;
  // Beyond being listed, these pairs of folders must keep this order.
  EXPECT_LT(layers.at("platform"), layers.at("core"));
  EXPECT_LT(layers.at("core"), layers.at("requests"));
  EXPECT_LT(layers.at("ui"), layers.at("app"));
}

TEST(Layers, ThePlantedUpwardIncludeIsFoundWithFileLineAndBothLayers) {
  QTemporaryDir dir;
  const fs::path root = dir.path().toStdString();
  Write(root / "layers.txt", "# map\nbase   the bottom\n       more words\nmiddle\ntop\n");
  Write(root / "base/a.h", "#pragma once\n#include <vector>\n#include \"base/b.h\"\n");
  Write(root / "middle/m.cpp", "#include \"base/a.h\"\n#include \"middle/m.h\"\n");
  Write(root / "top/t.cpp", "#include \"middle/m.h\"\n#include \"other/x.h\"\n");
  EXPECT_TRUE(CheckTree(root).empty());

  Write(root / "base/deep/c.cpp", "// fine\n\n  #  include \"top/t.h\"\n");
  const std::vector<std::string> findings = CheckTree(root);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0], "base/deep/c.cpp:3: includes top/ (layer 2) from base/ (layer 0)");
}

}  // namespace
