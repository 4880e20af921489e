// The debug window showing long answers (offscreen): one line without a place to wrap, as a
// script's encoded data comes, of 2 MB and of 8 MB; the same sizes in lines of 100 bytes and as
// empty lines only. Reports the milliseconds the GUI thread is held, from handing the text to the
// window until it is painted, and those of "删换行符" and "解码" on the longest one.
//
//   bench-debug-window [--kb 2048,8192]
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ui/debug_tool_window.h"

namespace {

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

std::string Repeated(const std::string& unit, size_t size) {
  std::string text;
  text.reserve(size + unit.size());
  while (text.size() < size) text += unit;
  text.resize(size);
  return text;
}

double Show(DebugToolWindow& window, std::string text) {
  const double start = NowMs();
  window.ShowOutput(std::move(text));
  window.repaint();
  QApplication::processEvents();
  return NowMs() - start;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<size_t> sizes_kb;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--kb") != 0) continue;
    for (const char* p = argv[i + 1]; *p;) {
      char* end = nullptr;
      sizes_kb.push_back(std::strtoul(p, &end, 10));
      p = *end ? end + 1 : end;
    }
  }
  if (sizes_kb.empty()) sizes_kb = {2048, 8192};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  DebugToolWindow window;
  window.show();
  QApplication::processEvents();

  struct Shape {
    const char* name;
    std::string unit;
  };
  const Shape shapes[] = {
      {"one line", "0123456789abcdef"},
      {"lines of 100 bytes", std::string(98, 'x') + "\r\n"},
      {"empty lines", "\r\n"},
  };
  for (size_t kb : sizes_kb) {
    for (const Shape& shape : shapes) {
      std::printf("%6zu KB, %-18s: %6.0f ms\n", kb, shape.name,
                  Show(window, Repeated(shape.unit, kb * 1024)));
      std::fflush(stdout);
    }
  }
  // Both buttons work on the whole answer, whatever the box shows of it.
  const size_t kb = sizes_kb.back();
  window.ShowOutput(Repeated("%41", kb * 1024) + "\r\n" + Repeated("%42", kb * 1024));
  double start = NowMs();
  window.OnDebugDeleteLineBreaksButton();
  QApplication::processEvents();
  std::printf("%6zu KB, %-18s: %6.0f ms\n", 2 * kb, "delete line breaks", NowMs() - start);
  start = NowMs();
  window.OnDebugDecodeButton();
  QApplication::processEvents();
  std::printf("%6zu KB, %-18s: %6.0f ms\n", 2 * kb, "decode", NowMs() - start);
  return 0;
}
