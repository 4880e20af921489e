// Costs of the game codec on the shipped tables: encoding the login, decoding typical replies,
// and decoding a compressed reply against its inflate alone (the floor).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <QCoreApplication>

#include <random>
#include <string>
#include <vector>

#include "core/byte_stream.h"
#include "core/protocol.h"
#include "core/reply_decoding.h"
#include "core/request_encoding.h"
#include "platform/text_codec.h"
#include "tests/support/zlib_stream.h"

namespace {

// Writes plausible values for the given field types; groups get `entries` entries.
void WriteSample(ByteStream& s, const Json& types, int entries, std::mt19937& rng) {
  // Each array in `types` is a group: a short count of `entries`, then that many entries, each
  // written from the array's own type list. Inner calls pass 1, so a group nested inside an entry
  // has one entry. For example, types ["IntUtil",["StringUtil","ByteUtil"]] with 20 entries writes
  // an int, the count 20, then 20 text-and-byte pairs.
  for (size_t i = 0; i < types.Size(); ++i) {
    Json t = types.At(i);
    if (t.IsArray()) {
      s.WriteShort(entries);
      for (int e = 0; e < entries; ++e) WriteSample(s, t, 1, rng);
      continue;
    }
    std::string name = JsonToText(t.get());
    // Values run from 0 to 99999. The long is the value times 100003, so it can pass the 32-bit
    // range. A type name other than these five writes no bytes.
    uint32_t v = rng() % 100000;
    if (name == "ByteUtil") s.WriteByte(static_cast<int32_t>(v));
    else if (name == "ShortUtil") s.WriteShort(static_cast<int32_t>(v));
    else if (name == "IntUtil") s.WriteInt(static_cast<int32_t>(v));
    else if (name == "LongUtil") s.WriteInt64(v * 100003LL);
    else if (name == "StringUtil") s.WriteUTF("role" + std::to_string(v % 500));
  }
}

// The reply starts with the module and action bytes, followed by the response fields as the
// action's table entry lists them.
Bytes SamplePayload(const char* module, const char* action, int entries) {
  ActionInfo info = LookupAction(module, action);
  // The fixed seed makes every call with the same arguments build the same payload, so runs can be
  // compared.
  std::mt19937 rng(42);
  ByteStream s;
  s.WriteByte(info.module);
  s.WriteByte(info.action);
  WriteSample(s, LookupActionName(module, info.action).response, entries, rng);
  return s.GetBuffer();
}

void BM_BuildRequestLogin(benchmark::State& state) {
  // The login values are parsed once, before timing, so the loop measures only the encoding.
  Json values = ParseArgumentText(
      "['player','hash0123456789abcdef','1','s1',1700000000,1,0,0,0,0,0,0,0,12,0,0,0,'qzone',0]");
  for (auto _ : state) benchmark::DoNotOptimize(BuildRequestFromValues("Mod_Player_Base", "login", values));
}
BENCHMARK(BM_BuildRequestLogin);

void BM_DecodePlayerInfo(benchmark::State& state) {
  // With 0 entries, any group in the reply is empty and carries only its count.
  Bytes payload = SamplePayload("Mod_Player_Base", "get_player_info", 0);
  for (auto _ : state) benchmark::DoNotOptimize(DecodeReply(payload));
}
BENCHMARK(BM_DecodePlayerInfo);

void BM_DecodeRoleList20(benchmark::State& state) {
  Bytes payload = SamplePayload("Mod_Role_Base", "get_role_list", 20);
  for (auto _ : state) benchmark::DoNotOptimize(DecodeReply(payload));
}
BENCHMARK(BM_DecodeRoleList20);

// About 2 KB compressed.
Bytes CompressedRoleList() {
  // Being static, the payload is compressed once, on the first call; later calls return the stored
  // bytes.
  static const Bytes compressed = ZlibCompress(SamplePayload("Mod_Role_Base", "get_role_list", 36));
  return compressed;
}

// Inflating alone is the floor that BM_DecodeCompressed2K is read against; the counter records the
// compressed size it ran on.
void BM_InflateOnly2K(benchmark::State& state) {
  Bytes payload = CompressedRoleList();
  state.counters["compressed_bytes"] = static_cast<double>(payload.size());
  for (auto _ : state) benchmark::DoNotOptimize(InflateBody(payload));
}
BENCHMARK(BM_InflateOnly2K);

void BM_DecodeCompressed2K(benchmark::State& state) {
  Bytes payload = CompressedRoleList();
  // DecodeReply gets the compressed bytes here, so this time includes the inflate.
  for (auto _ : state) benchmark::DoNotOptimize(DecodeReply(payload));
}
BENCHMARK(BM_DecodeCompressed2K);

// Short texts as replies carry them (names, town and item captions), both ways.
const char* const kShortTexts[] = {"role123", "王小明", "双线12区", "神秘商店·黄金宝箱",
                                   "送花玩家ABC", "经验树伙伴"};

void BM_Utf8ToTextShort(benchmark::State& state) {
  std::vector<std::string> texts;
  // The texts are converted before timing, so the loop measures only Utf8ToText, fed with
  // TextToUtf8's own output.
  for (const char* text : kShortTexts) texts.push_back(TextToUtf8(text));
  for (auto _ : state) {
    for (const std::string& text : texts) benchmark::DoNotOptimize(Utf8ToText(text));
  }
}
BENCHMARK(BM_Utf8ToTextShort);

void BM_TextToUtf8Short(benchmark::State& state) {
  std::vector<std::string> texts;
  for (const char* text : kShortTexts) texts.push_back(text);
  for (auto _ : state) {
    for (const std::string& text : texts) benchmark::DoNotOptimize(TextToUtf8(text));
  }
}
BENCHMARK(BM_TextToUtf8Short);

void BM_TextQStringRoundTrip(benchmark::State& state) {
  std::vector<std::string> texts;
  for (const char* text : kShortTexts) texts.push_back(text);
  for (auto _ : state) {
    for (const std::string& text : texts)
      benchmark::DoNotOptimize(QStringToText(TextToQString(text)));
  }
}
BENCHMARK(BM_TextQStringRoundTrip);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Every benchmark runs only after these setup steps.
  InitCodecNames();
  LoadProtocolTables();
  Utf8ToText("\xE4\xB8\xAD");  // builds the text tables before timing
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
