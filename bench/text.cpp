// Costs of reading outside texts that can be large: an account file of 20,000 lines and a QQ
// server-list page of 20,000 entries (about 1.4 MB), both read on the GUI thread.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <optional>
#include <string>
#include <vector>

#include "login/account_file.h"
#include "login/server_list.h"


namespace {

// This is both the number of account lines and the number of server entries; BM_LoadAccountFile
// expects exactly this many records.
constexpr int kLines = 20000;

std::string AccountFile() {
  std::string text;
  // Each line holds six comma-separated fields and ends in CRLF. The server number cycles through
  // 0 to 299, the account number runs from 10100000 upward and stays unique, and each password
  // differs before it is scrambled.
  for (int i = 0; i < kLines; ++i) {
    text += "QQ空间,双线" + std::to_string(i % 300) + "区," + std::to_string(i % 300) + "," +
            std::to_string(i % 300) + ",10" + std::to_string(100000 + i) + "," +
            ScrambleText("password" + std::to_string(i)) + "\r\n";
  }
  return text;
}

std::string QqServerPage() {
  std::string page = "<html><body><div class=\"top\"></div><div id=\"con_daqu_1\"><ul>";
  for (int i = 1; i <= kLines; ++i) {
    const std::string n = std::to_string(i);
    // Entries are numbered 1 to kLines, and each link names server sN, number N and 'qzone'.
    page += "<li><a href=\"javascript:loginNew('s" + n + "'," + n +
            ",'qzone')\"><em class=\"fl\">双线" + n + "区</em></a></li>\r\n";
  }
  return page + "</ul></div></body></html>";
}

void BM_LoadAccountFile(benchmark::State& state) {
  const std::string text = AccountFile();
  for (auto _ : state) {
    std::vector<AccountRecord> records = ParseAccountFileText(text);
    // A wrong record count stops the benchmark with an error instead of reporting a time.
    if (records.size() != kLines) state.SkipWithError("not every account was read");
    benchmark::DoNotOptimize(records);
  }
  // Setting the bytes processed to iterations times the input size makes the report show
  // throughput.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LoadAccountFile)->Unit(benchmark::kMillisecond);

void BM_QqServerPage(benchmark::State& state) {
  const std::string page = QqServerPage();
  state.counters["page_bytes"] = static_cast<double>(page.size());
  for (auto _ : state) {
    std::optional<std::string> value = QqServerListValue(page);
    // An empty result counts as a failure to read the page.
    if (!value) state.SkipWithError("no servers read");
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_QqServerPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
