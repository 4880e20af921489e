// Peak memory of decoding one game reply, over the resident set just before: the replies that
// cost the decoder the most, whether it keeps them or drops them. Each is made and decoded in a
// child process of its own, which gives its free heap back and resets its peak (VmHWM) before
// the decode, so the decode's every page counts.
// The goal: at most 32 MB over the baseline for any single reply.
#include <sys/wait.h>
#include <unistd.h>
#include <malloc.h>
#include <zlib.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "core/protocol.h"
#include "core/reply_decoding.h"
#include "core/reply_dispatch.h"
#include "tests/support/zlib_stream.h"

namespace {

// The shapes that give the most fields and bytes for the fewest bytes on the wire.
const char* kMap = "{3:'Mod_Test_Base'}";
const char* kSchema = R"({"Mod_Test_Base":{"module":3,"Object":{
  "nested":{"module":3,"action":5,"request":[],"response":
    [["ByteUtil",["ByteUtil"],["ByteUtil"]],["ByteUtil"]]},
  "texts":{"module":3,"action":8,"request":[],"response":[["StringUtil"]]},
  "entries":{"module":3,"action":9,"request":[],"response":[[[]]]}}}})";

void Count(std::string& raw, size_t n) {
  raw.push_back(static_cast<char>(n >> 8));
  raw.push_back(static_cast<char>(n & 0xFF));
}

// A group A of `entries` entries [byte, 65535 bytes, no bytes], then a group D of `d` bytes:
// 2 + entries * 131074 + 2 * d fields, one a byte.
std::string ByteGroups(size_t entries, size_t d) {
  std::string raw = "\x03\x05";
  Count(raw, entries);
  for (size_t e = 0; e < entries; ++e) {
    raw.push_back('\x01');
    Count(raw, 65535);
    raw.append(65535, '\x02');
    Count(raw, 0);
  }
  Count(raw, d);
  raw.append(d, '\x03');
  return raw;
}

// As many byte fields as the field cap allows.
std::string ByteGroupsAtTheCap() {
  const size_t entries = (kMaxReplyFields - 2) / 131074;
  return ByteGroups(entries, (kMaxReplyFields - 2 - entries * 131074) / 2);
}

// Texts of 65535 bytes, as many as fit `bytes`.
std::string LongTexts(size_t bytes) {
  const size_t n = (bytes - 4) / 65537;
  std::string raw = "\x03\x08";
  Count(raw, n);
  for (size_t i = 0; i < n; ++i) {
    Count(raw, 65535);
    raw.append(65535, 'a');
  }
  return raw;
}

// Groups of empty entries: each two-byte count stands for 65535 entries.
std::string EmptyEntries() {
  std::string raw = "\x03\x09";
  Count(raw, 65535);
  for (int i = 0; i < 65535; ++i) Count(raw, 65535);
  return raw;
}

long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(status, line))
    if (line.compare(0, n, field) == 0) return std::stol(line.substr(n + 1));
  return -1;
}

struct Measure {
  size_t wire_bytes = 0;
  long peak_kb = -1;
  double ms = 0;
  char outcome[160] = {};
};

Measure InChild(std::string (*make)()) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const std::string payload = make();
    Measure m;
    m.wire_bytes = payload.size();
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";  // VmHWM starts again from VmRSS
    const long base = StatusKb("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    DecodedMessage message = DecodeReply(payload);
    m.ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    m.peak_kb = StatusKb("VmHWM:") - base;
    if (!message.error.empty())
      std::snprintf(m.outcome, sizeof m.outcome, "dropped");
    else
      std::snprintf(m.outcome, sizeof m.outcome, "decoded, %zu bytes as JSON text",
                    message.reply.ToString().size());
    if (write(fds[1], &m, sizeof m) != static_cast<ssize_t>(sizeof m)) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  Measure m;
  if (read(fds[0], &m, sizeof m) != static_cast<ssize_t>(sizeof m)) m = Measure();
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  InitCodecNames();
  LoadProtocolTablesFrom(kMap, kSchema, "{}");

  struct Case {
    const char* name;
    std::string (*make)();
  };
  const Case cases[] = {
      {"byte groups, 16 MiB inflated", [] { return ZlibCompress(ByteGroups(255, 0)); }},
      {"byte groups, 8 MiB inflated", [] { return ZlibCompress(ByteGroups(127, 0)); }},
      {"byte groups at the field cap", [] { return ZlibCompress(ByteGroupsAtTheCap()); }},
      {"byte groups at the field cap, uncompressed", [] { return ByteGroupsAtTheCap(); }},
      {"long texts up to the inflate cap", [] { return ZlibCompress(LongTexts(kMaxInflatedBytes)); }},
      {"long texts filling the longest frame", [] { return LongTexts(kMaxReplyFrameBytes); }},
      {"empty entries, 65535 x 65535", [] { return ZlibCompress(EmptyEntries()); }},
      {"16 MiB of zeros", [] { return ZlibCompress(std::string(16u << 20, '\0')); }},
  };
  std::printf("field cap %zu, inflate cap %zu bytes\n", kMaxReplyFields, kMaxInflatedBytes);
  std::printf("%-46s %12s %14s %10s  %s\n", "reply", "wire bytes", "peak over base", "time",
              "outcome");
  long worst = 0;
  for (const Case& c : cases) {
    const Measure m = InChild(c.make);
    worst = std::max(worst, m.peak_kb);
    std::printf("%-46s %12zu %11.1f MB %7.1f ms  %s\n", c.name, m.wire_bytes,
                static_cast<double>(m.peak_kb) / 1024.0, m.ms, m.outcome);
  }
  std::printf("worst peak over base: %.1f MB (goal: at most 32 MB)\n",
              static_cast<double>(worst) / 1024.0);
  return worst <= 32 * 1024 ? 0 : 1;
}
