// Our AMF3 codec beside an independent implementation, the npm package amf3-ts (pinned in
// tests/peer/package.json; scripts/setup installs it): what ours writes must read as the same
// values there, and what it writes must read as the same values here.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cstdlib>
#include <map>
#include <optional>

#include "amf3/amf3_codec.h"
#include "amf3/script_dictionary.h"
#include "tests/amf3/amf3_describe.h"
#include "tests/support/test_support.h"

using namespace amf3_test;

namespace {

const QString kPeerDir = QStringLiteral(VELMORA_SOURCE_DIR "/tests/peer");

// Runs the peer script; an empty optional (with the reason in *why) when it cannot run here.
std::optional<std::string> RunPeer(const QString& mode, const std::string& input,
                                   std::string* why) {
  const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
  if (node.isEmpty()) {
    *why = "node is not installed";
    return std::nullopt;
  }
  if (!QFileInfo::exists(kPeerDir + QStringLiteral("/node_modules/amf3-ts/package.json"))) {
    *why = "amf3-ts is not installed: run scripts/setup (npm ci in tests/peer)";
    return std::nullopt;
  }
  QProcess p;
  p.setWorkingDirectory(kPeerDir);
  p.start(node, {QStringLiteral("amf3_peer.js"), mode});
  if (!p.waitForStarted(30000)) {
    *why = "node did not start";
    return std::nullopt;
  }
  p.write(input.data(), static_cast<qint64>(input.size()));
  p.closeWriteChannel();
  p.waitForFinished(60000);
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  return p.readAllStandardOutput().toStdString();
}

// Where the peer must run (CI sets VELMORA_REQUIRE_PEER), a peer that cannot is a failure.
bool PeerRequired() { return std::getenv("VELMORA_REQUIRE_PEER") != nullptr; }

std::string StripComments(const std::string& text) {
  std::string out;
  for (const auto& v : ParseVectors(text))
    out += v.name + "\t" + v.hex + "\t" + v.description + "\n";
  return out;
}

Variant Dict(std::initializer_list<std::pair<const char*, Variant>> entries) {
  ScriptDictionary d;
  d.EnsureCreated();
  for (const auto& [k, v] : entries) d.SetValue(k, v);
  return d.ToVariant();
}

}  // namespace

// The committed golden vectors are exactly what the peer writes today, and ours reads each
// of them as the value the peer encoded.
TEST(Amf3Peer, PeerEncodingsMatchGoldenAndReadHere) {
  std::string why;
  auto out = RunPeer(QStringLiteral("encode"), "", &why);
  if (!out && PeerRequired()) FAIL() << why;
  if (!out) GTEST_SKIP() << why;
  EXPECT_EQ(*out, StripComments(ReadFile(GoldenPath())))
      << "the peer's encodings changed: regenerate tests/amf3/golden/amf3_ts_vectors.txt";
  for (const auto& v : ParseVectors(*out)) {
    ByteStream s;
    s.SetBuffer(FromHex(v.hex));
    EXPECT_EQ(Describe(ReadObject(s)), v.description) << v.name;
    EXPECT_EQ(s.BytesAvailable(), 0) << v.name;
  }
}

TEST(Amf3Peer, OurEncodingsReadThereAsTheSameValues) {
  const double second = 1.0 / 86400.0;
  std::vector<std::pair<std::string, Variant>> cases;
  // Every U29 length boundary; beyond the integer range and below zero ours writes doubles.
  for (double n :
       {0.0, 1.0, 127.0, 128.0, 16383.0, 16384.0, 2097151.0, 2097152.0, 268435455.0, 268435456.0,
        -1.0, -268435456.0, 2147483648.0, -2147483649.0, 9007199254740991.0})
    cases.push_back({"number " + std::to_string(n), Variant::Number(n)});
  for (double x : {0.5, -0.5, 1.5e-7, 1e300, 5e-324, 3 + 1e-8, -5e-8, 1.0 / 3.0, std::nan(""),
                   double(INFINITY), -double(INFINITY)})
    cases.push_back({"double " + std::to_string(x), Variant::Number(x)});
  cases.push_back({"true", Variant::Boolean(true)});
  cases.push_back({"false", Variant::Boolean(false)});
  cases.push_back({"empty", Variant()});
  cases.push_back({"text empty", Variant::Text("")});
  cases.push_back({"text", Variant::Text("hello")});
  cases.push_back({"text chinese", Variant::Text("中文测试")});
  cases.push_back({"text escapes", Variant::Text("a\"b\\c/\n\x01")});
  cases.push_back({"text long", Variant::Text(std::string(300, 'y'))});
  cases.push_back(
      {"text repeated", Variant::VariantArray({Variant::Text("same"), Variant::Text("same")})});
  cases.push_back({"date epoch", Variant::Date(25569.0)});
  cases.push_back({"date", Variant::Date(45000.0 + 3723 * second)});
  cases.push_back({"date before epoch", Variant::Date(25569.0 - second)});
  cases.push_back({"array empty", Variant::VariantArray({})});
  cases.push_back(
      {"array mixed kinds", Variant::VariantArray({Variant::Number(1), Variant::Text("a"),
                                                   Variant::Boolean(true), Variant()})});
  cases.push_back(
      {"array nested", Variant::VariantArray({Variant::VariantArray({Variant::Number(1)}),
                                              Variant::TextArray({"x", "y"})})});
  cases.push_back({"number array", Variant::NumberArray({1.5, 2, -3})});
  cases.push_back({"bytes as integers", Variant::FromBytes(FromHex("00 7F FF"))});
  cases.push_back({"byte array", Dict({{"__ByteArray__", Variant::FromBytes(FromHex("01 02"))}})});
  cases.push_back({"object empty", Dict({})});
  // Objects of one member only: amf3-ts reads sealed members as name-value pairs, which is
  // AMF3's layout only for a single member (see tests/peer/amf3_peer.js).
  cases.push_back({"object", Dict({{"k", Variant::Number(5)}})});
  cases.push_back({"object chinese key", Dict({{"名字", Variant::Text("值")}})});
  cases.push_back(
      {"object nested",
       Dict({{"a", Dict({{"b", Variant::VariantArray({Dict({{"c", Variant()}})})}})}})});
  cases.push_back({"array of objects", Variant::VariantArray({Dict({{"p", Variant::Number(1)}}),
                                                              Dict({{"p", Variant::Number(2)}})})});

  std::string input;
  std::map<std::string, std::string> expected;
  for (size_t i = 0; i < cases.size(); ++i) {
    ByteStream s;
    WriteObject(s, cases[i].second);
    const std::string name = std::to_string(i) + " " + cases[i].first;
    input += name + "\t" + LowerHex(s.GetBuffer()) + "\n";
    expected[name] = Describe(cases[i].second, /*as_written=*/true);
  }
  std::string why;
  auto out = RunPeer(QStringLiteral("decode"), input, &why);
  if (!out && PeerRequired()) FAIL() << why;
  if (!out) GTEST_SKIP() << why;
  size_t seen = 0;
  for (const auto& line : QString::fromStdString(*out).split(QLatin1Char('\n'))) {
    if (line.isEmpty()) continue;
    const auto parts = line.split(QLatin1Char('\t'));
    ASSERT_EQ(parts.size(), 2) << line.toStdString();
    const std::string name = parts[0].toStdString();
    ASSERT_EQ(expected.count(name), 1u) << name;
    EXPECT_EQ(parts[1].toStdString(), expected[name]) << name;
    ++seen;
  }
  EXPECT_EQ(seen, cases.size());
}
