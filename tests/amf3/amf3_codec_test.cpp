#include "amf3/amf3_codec.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "amf3/dictionary_text.h"
#include "tests/amf3/amf3_describe.h"
#include "tests/support/test_support.h"

using amf3_test::Describe;

namespace {

// The inline header and bytes of a short ASCII string, as hex.
std::string S(std::string_view text) {
  std::string out = ToHex(std::string(1, static_cast<char>(text.size() * 2 + 1)));
  if (!text.empty()) out += " " + ToHex(text);
  return out;
}

std::string Written(const Variant& v) {
  ByteStream s;
  WriteObject(s, v);
  return ToHex(s.GetBuffer());
}

Variant Read(const std::string& hex, int32_t* position = nullptr) {
  ByteStream s;
  s.SetBuffer(FromHex(hex));
  Variant v = ReadObject(s);
  if (position) *position = s.GetPosition();
  return v;
}

Variant Dict(std::initializer_list<std::pair<const char*, Variant>> entries) {
  ScriptDictionary d;
  d.EnsureCreated();
  for (const auto& [k, v] : entries) d.SetValue(k, v);
  return d.ToVariant();
}

std::string Repeat(const std::string& hex, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += hex + " ";
  return out;
}

}  // namespace

TEST(Amf3Codec, WritesTable) {
  struct Case {
    const char* name;
    Variant value;
    std::string hex;
  };
  const Case cases[] = {
      {"integer 0", Variant::Number(0), "04 00"},
      {"integer 127", Variant::Number(127), "04 7F"},
      {"integer 128", Variant::Number(128), "04 81 00"},
      {"integer 16383", Variant::Number(16383), "04 FF 7F"},
      {"integer 16384", Variant::Number(16384), "04 81 80 00"},
      {"integer 2097151", Variant::Number(2097151), "04 FF FF 7F"},
      {"integer 2097152", Variant::Number(2097152), "04 80 C0 80 00"},
      {"integer max", Variant::Number(268435455), "04 BF FF FF FF"},
      {"above integer range", Variant::Number(268435456), "05 41 B0 00 00 00 00 00 00"},
      {"negative", Variant::Number(-1), "05 BF F0 00 00 00 00 00 00"},
      {"fraction", Variant::Number(0.5), "05 3F E0 00 00 00 00 00 00"},
      {"near integer", Variant::Number(3 + 1e-8), "04 03"},
      {"near zero", Variant::Number(-5e-8), "04 00"},
      {"nan", Variant::Number(std::nan("")), "05 7F F8 00 00 00 00 00 00"},
      {"infinity", Variant::Number(INFINITY), "05 7F F0 00 00 00 00 00 00"},
      {"minus infinity", Variant::Number(-INFINITY), "05 FF F0 00 00 00 00 00 00"},
      {"huge", Variant::Number(1e300), "05 7E 37 E4 3C 88 00 75 9C"},
      {"empty", Variant(), "01"},
      {"error", Variant::Error(7), "01"},
      {"other", Variant::Other(), "01"},
      {"false", Variant::Boolean(false), "02"},
      {"true", Variant::Boolean(true), "03"},
      {"text empty", Variant::Text(""), "06 01"},
      {"text", Variant::Text("hi"), "06 " + S("hi")},
      {"text chinese", Variant::Text("中"), "06 07 E4 B8 AD"},
      {"text twice written inline twice",
       Variant::VariantArray({Variant::Text("ab"), Variant::Text("ab")}),
       "09 05 01 06 " + S("ab") + " 06 " + S("ab")},
      {"date epoch", Variant::Date(25569.0), "08 01 00 00 00 00 00 00 00 00"},
      {"date keeps whole seconds", Variant::Date(25569.0 + 1.7 / 86400.0),
       "08 01 40 8F 40 00 00 00 00 00"},
      {"date nan", Variant::Date(std::nan("")), "08 01 00 00 00 00 00 00 00 00"},
      {"array", Variant::VariantArray({Variant::Number(1), Variant::Text("a")}),
       "09 05 01 04 01 06 " + S("a")},
      {"array empty", Variant::VariantArray({}), "09 01 01"},
      {"bytes as integers", Variant::FromBytes(FromHex("00 FF")), "09 05 01 04 00 04 81 7F"},
      {"text array", Variant::TextArray({"x"}), "09 03 01 06 " + S("x")},
      {"boolean array", Variant::BooleanArray({true, false}), "09 05 01 03 02"},
      {"error array", Variant::ErrorArray(1), "09 03 01 01"},
      {"byte array", Dict({{"__ByteArray__", Variant::FromBytes(FromHex("00 7F FF"))}}),
       "0C 07 00 7F FF"},
      {"byte array wins",
       Dict({{"a", Variant()},
             {"__XmlString__", Variant::Text("x")},
             {"__ByteArray__", Variant::FromBytes("")}}),
       "0C 01"},
      {"xml", Dict({{"__XmlString__", Variant::Text("<a/>")}}), "0B 09 3C 61 2F 3E"},
      {"object empty", Dict({}), "0A 03 01"},
      {"object", Dict({{"a", Variant::Number(1)}, {"b", Variant::Text("x")}}),
       "0A 23 01 " + S("a") + " " + S("b") + " 04 01 06 " + S("x")},
      {"typed object",
       Dict({{"__className__", Variant::Text("com.Foo")},
             {"__classData__", Dict({{"x", Variant::Number(1)}})}}),
       "0A 13 " + S("com.Foo") + " " + S("x") + " 04 01"},
      {"typed object without data",
       Dict({{"__className__", Variant::Text("com.Foo")},
             {"__classData__", Variant::Text("no object")}}),
       "0A 03 " + S("com.Foo")},
      {"flex class by alias",
       Dict({{"__className__", Variant::Text("flex.messaging.messages.AcknowledgeMessageExt")},
             {"__classData__", Dict({})}}),
       "0A 07 " + S("DSK") + " 00 01 01 00"},
      {"flex class by name",
       Dict({{"__className__", Variant::Text("flex.messaging.io.ArrayCollection")},
             {"__classData__", Dict({{"source", Variant::VariantArray({})}})}}),
       "0A 07 " + S("flex.messaging.io.ArrayCollection") + " 09 01 01"},
  };
  for (const auto& c : cases) EXPECT_EQ(Written(c.value), c.hex) << c.name;
}

TEST(Amf3Codec, ReadsTable) {
  const std::string date_1500ms = "08 01 40 97 70 00 00 00 00 00";  // 1500 ms: 2 seconds
  struct Case {
    const char* name;
    std::string hex;
    std::string description;
    int32_t position;  // -1: the whole input
  };
  const Case cases[] = {
      {"nothing", "", "null", 0},
      {"undefined", "00", "null", -1},
      {"null", "01", "null", -1},
      {"false", "02", "false", -1},
      {"true", "03", "true", -1},
      {"integer -1", "04 FF FF FF FF", "n:-1e+0", -1},
      {"integer max", "04 BF FF FF FF", "n:2.68435455e+8", -1},
      {"integer min", "04 C0 80 80 00", "n:-2.68435456e+8", -1},
      {"double", "05 3F E0 00 00 00 00 00 00", "n:5e-1", -1},
      {"double nan", "05 7F F8 00 00 00 00 00 00", "n:NaN", -1},
      {"string", "06 " + S("ab"), "s:\"ab\"", -1},
      {"string reference", "09 05 01 06 " + S("ab") + " 06 00", "[s:\"ab\",s:\"ab\"]", -1},
      {"empty string joins no table", "09 05 01 06 01 06 00", "[s:\"\",s:\"\"]", -1},
      {"string reference missing", "06 02", "s:\"\"", -1},
      {"xml doc", "07 " + S("<a/>"), "s:\"<a/>\"", -1},
      {"xml", "0B " + S("<a/>"), "s:\"<a/>\"", -1},
      {"xml reference", "09 05 01 0B " + S("ab") + " 0B 02", "[s:\"ab\",s:\"ab\"]", -1},
      {"date", "08 01 00 00 00 00 00 00 00 00", "d:0", -1},
      {"date to the nearest second", date_1500ms, "d:2000", -1},
      {"date reference", "09 05 01 " + date_1500ms + " 08 02", "[d:2000,d:2000]", -1},
      {"byte array", "0C 07 00 7F FF", "b:007fff", -1},
      {"byte array reference", "09 05 01 0C 03 AA 0C 02", "[b:aa,b:aa]", -1},
      {"array dense", "09 05 01 04 01 04 02", "[n:1e+0,n:2e+0]", -1},
      {"array both parts", "09 03 " + S("k") + " 04 01 01 04 02", "[{\"k\":n:1e+0},[n:2e+0]]", -1},
      {"array associative only", "09 01 " + S("k") + " 04 01 01", "{\"k\":n:1e+0}", -1},
      {"array neither part", "09 01 01", "[]", -1},
      {"array inside itself reads the placeholder", "09 03 01 09 00", "[n:0e+0]", -1},
      {"array reference missing", "09 03 01 09 08", "[null]", -1},
      {"object sealed", "0A 13 " + S("com.Foo") + " " + S("x") + " 04 01", "{\"x\":n:1e+0}", -1},
      {"object dynamic", "0A 0B 01 " + S("a") + " 04 01 01", "{\"a\":n:1e+0}", -1},
      {"object sealed and dynamic", "0A 1B 01 " + S("a") + " 04 01 " + S("b") + " 04 02 01",
       "{\"a\":n:1e+0,\"b\":n:2e+0}", -1},
      {"object duplicate member keeps the later value", "0A 23 01 " + S("a") + " 00 04 01 04 02",
       "{\"a\":n:2e+0}", -1},
      {"object empty member name is read and dropped", "0A 23 01 " + S("a") + " 01 04 01 04 02",
       "{\"a\":n:1e+0}", -1},
      {"object traits reference", "09 05 01 0A 13 01 " + S("a") + " 04 01 0A 01 04 02",
       "[{\"a\":n:1e+0},{\"a\":n:2e+0}]", -1},
      {"object traits reference missing: one value dropped", "0A 05 04 07", "{}", -1},
      {"object reference", "09 05 01 0A 13 01 " + S("a") + " 04 01 0A 02",
       "[{\"a\":n:1e+0},{\"a\":n:1e+0}]", -1},
      {"object inside itself reads the placeholder", "0A 13 01 " + S("a") + " 0A 00",
       "{\"a\":n:0e+0}", -1},
      {"marker above 12: only the marker", "0D 04 01", "null", 1},
      {"marker 255", "FF", "null", -1},
  };
  for (const auto& c : cases) {
    int32_t position = 0;
    EXPECT_EQ(Describe(Read(c.hex, &position)), c.description) << c.name;
    int32_t expected = c.position >= 0 ? c.position : static_cast<int32_t>(FromHex(c.hex).size());
    EXPECT_EQ(position, expected) << c.name;
  }
}

TEST(Amf3Codec, ReadKeepsSharingAndDates) {
  Variant list = Read("09 05 01 0A 13 01 " + S("a") + " 04 01 0A 02");
  EXPECT_EQ(list.Element(0).ObjectValue(), list.Element(1).ObjectValue());

  EXPECT_EQ(Read("08 04").AsDate(), 0.0);  // a missing date reference: 1899-12-30
  // A date reference to an xml text that reads as no date.
  EXPECT_EQ(Read("09 05 01 0B " + S("x") + " 08 02").Element(1).NumberValue(), kOleDateMin);

  Variant external = Read("0A 07 " + S("com") + " 04 05");
  EXPECT_EQ(external.TextValue(), "AMF3::读取对象 - 错误：无法读取外部化的数据类型:com");
  int32_t position = 0;
  EXPECT_EQ(Read("0A 07 " + S("flex.unknown.Thing") + " 04 05", &position).Kind(),
            VariantKind::kEmpty);
  EXPECT_EQ(position, 1 + 1 + 1 + 18);  // the data is not skipped
}

TEST(Amf3Codec, ReadAgainThenWriteAgain) {
  // A typed object reads as its members and writes back as an anonymous object.
  Variant typed = Read("0A 13 " + S("com.Foo") + " " + S("x") + " 04 01");
  EXPECT_EQ(Written(typed), "0A 13 01 " + S("x") + " 04 01");
  // A byte array reads as bytes, which write back as integers; under "__ByteArray__" as bytes.
  Variant bytes = Read("0C 05 01 02");
  EXPECT_EQ(Written(bytes), "09 05 01 04 01 04 02");
  EXPECT_EQ(Written(Dict({{"__ByteArray__", bytes}})), "0C 05 01 02");
}

// What enters the three tables, and in which order.
TEST(Amf3Codec, ReferenceTables) {
  const std::string hex = "09 05 " + S("key") + " 0B " + S("xml") + " 01 0A 13 01 " + S("m") +
                          " 08 01 00 00 00 00 00 00 00 00 0C 03 AA";
  ByteStream s;
  s.SetBuffer(FromHex(hex));
  Amf3Codec codec;
  Variant v = codec.ReadValue(s);
  EXPECT_EQ(Describe(v), "[{\"key\":s:\"xml\"},[{\"m\":d:0},b:aa]]");
  // Array keys and member names, not xml texts nor the empty class name.
  EXPECT_EQ(codec.StringTableSize(), 2);
  EXPECT_EQ(codec.StringByRef(0), "key");
  EXPECT_EQ(codec.StringByRef(1), "m");
  EXPECT_EQ(codec.StringByRef(2), "");
  EXPECT_EQ(codec.ObjectTableSize(), 5);
  EXPECT_EQ(Describe(codec.ObjectByRef(0)), Describe(v));  // the array, complete
  EXPECT_EQ(Describe(codec.ObjectByRef(1)), "s:\"xml\"");
  EXPECT_EQ(Describe(codec.ObjectByRef(2)), "{\"m\":d:0}");
  EXPECT_EQ(Describe(codec.ObjectByRef(3)), "d:0");
  EXPECT_EQ(Describe(codec.ObjectByRef(4)), "b:aa");
  EXPECT_EQ(codec.ObjectByRef(5).Kind(), VariantKind::kEmpty);
  ASSERT_EQ(codec.TraitsTableSize(), 1);
  Amf3Traits t = codec.TraitsByRef(0);
  EXPECT_EQ(t.class_name, "Object");  // an empty class name enters as "Object"
  EXPECT_EQ(t.member_count, 1);
  ASSERT_EQ(t.member_names.size(), 1u);
  EXPECT_EQ(*t.member_names[0], "m");
  Amf3Traits missing = codec.TraitsByRef(1);
  EXPECT_EQ(missing.class_name, "");
  ASSERT_EQ(missing.member_names.size(), 1u);
  EXPECT_EQ(*missing.member_names[0], "");

  // A copy holds the same entries and goes its own way.
  Amf3Codec copy = codec.Copy();
  copy.ClearTables();
  EXPECT_EQ(codec.ObjectTableSize(), 5);
  EXPECT_EQ(copy.ObjectTableSize(), 0);
  EXPECT_EQ(copy.AddObjectRef(Variant::Number(1), 0, 0), 1);
  EXPECT_EQ(copy.AddObjectRef(Variant::Number(2), 1, 1), 1);
  EXPECT_EQ(copy.AddObjectRef(Variant::Number(3), 2, 1), 1);  // no entry 2: nothing changes
  EXPECT_EQ(copy.ObjectByRef(0).NumberValue(), 2);
  EXPECT_EQ(copy.AddTraitsRef(t, 0, 0), 1);
  codec.Destroy();
  EXPECT_EQ(codec.StringTableSize() + codec.ObjectTableSize() + codec.TraitsTableSize(), 0);
}

TEST(Amf3Codec, AliasesAndFlexClasses) {
  EXPECT_EQ(Amf3Codec::AliasToClassName("DSK"), "flex.messaging.messages.AcknowledgeMessageExt");
  EXPECT_EQ(Amf3Codec::AliasToClassName("DSA"), "flex.messaging.messages.AsyncMessageExt");
  EXPECT_EQ(Amf3Codec::AliasToClassName("DSC"), "flex.messaging.messages.CommandMessageExt");
  EXPECT_EQ(Amf3Codec::AliasToClassName("dsk"), "");
  EXPECT_EQ(Amf3Codec::ClassNameToAlias("flex.messaging.messages.CommandMessageExt"), "DSC");
  EXPECT_EQ(Amf3Codec::ClassNameToAlias("flex.messaging.messages.CommandMessage"), "");
  EXPECT_TRUE(Amf3Codec::IsFlexClass("flex.messaging.io.SerializationProxy"));
  EXPECT_FALSE(Amf3Codec::IsFlexClass("flex.messaging.io.serializationproxy"));
  EXPECT_FALSE(Amf3Codec::IsFlexClass("DSK"));

  // The alias is resolved for the object and recorded in the traits table.
  ByteStream s;
  s.SetBuffer(FromHex("0A 07 " + S("DSK") + " 00 00 00"));
  Amf3Codec codec;
  Variant v = codec.ReadValue(s);
  EXPECT_EQ(v.Kind(), VariantKind::kObject);
  EXPECT_EQ(codec.TraitsByRef(0).class_name, "flex.messaging.messages.AcknowledgeMessageExt");
}

TEST(Amf3Codec, U29) {
  struct Case {
    int32_t value;
    const char* hex;
  };
  const Case cases[] = {
      {0, "00"},
      {0x7F, "7F"},
      {0x80, "81 00"},
      {0x3FFF, "FF 7F"},
      {0x4000, "81 80 00"},
      {0x1FFFFF, "FF FF 7F"},
      {0x200000, "80 C0 80 00"},
      {0x1FFFFFFF, "FF FF FF FF"},
      {0x20000005, "05"},  // low 29 bits only
      {-1, "FF FF FF FF"},
  };
  for (const auto& c : cases) {
    ByteStream s;
    Amf3Codec codec;
    codec.WriteU29(s, c.value);
    EXPECT_EQ(ToHex(s.GetBuffer()), c.hex) << c.value;
    s.SetPosition(0);
    EXPECT_EQ(codec.ReadU29(s), c.value & 0x1FFFFFFF) << c.value;
  }
}

TEST(Amf3Codec, ByteStreamObjectCalls) {
  // Each call has tables of its own: a reference into the previous value's strings is empty.
  ByteStream s;
  s.SetBuffer(FromHex("06 " + S("ab") + " 06 00 04 05"));
  EXPECT_EQ(ReadObject(s).TextValue(), "ab");
  EXPECT_EQ(s.GetPosition(), 4);
  EXPECT_EQ(ReadObject(s).TextValue(), "");
  EXPECT_EQ(ReadObject(s).NumberValue(), 5);
  EXPECT_EQ(ReadObject(s).Kind(), VariantKind::kEmpty);
  EXPECT_EQ(s.GetPosition(), s.GetLength());

  // Writes append at the end, in the stream's byte order.
  ByteStream little;
  little.SetEndian(1);
  little.WriteByte(0xEE);
  WriteObject(little, Variant::Number(0.5));
  EXPECT_EQ(ToHex(little.GetBuffer()), "EE 05 00 00 00 00 00 00 E0 3F");
  EXPECT_EQ(little.GetPosition(), 10);
  little.SetPosition(1);
  EXPECT_EQ(ReadObject(little).NumberValue(), 0.5);
}

// A value met again inside itself has no finite form without references: it is written as
// null there. The same dictionary twice side by side is written twice.
TEST(Amf3Codec, WriterRefusesDictionaryInsideItself) {
  ScriptDictionary d;
  d.SetNumber("n", 1);
  d.SetDictionary("self", d);
  d.SetVariantArray("list", {d.GetItem("self")});
  EXPECT_EQ(Written(d.ToVariant()),
            "0A 33 01 " + S("n") + " " + S("self") + " " + S("list") + " 04 01 01 09 03 01 01");
  ScriptDictionary flex;
  flex.SetText("__className__", "flex.messaging.io.ObjectProxy");
  flex.SetDictionary("__classData__", flex);
  EXPECT_EQ(Written(flex.ToVariant()), "0A 07 " + S("flex.messaging.io.ObjectProxy") + " 01");
  d.RemoveAll();
  flex.RemoveAll();

  ScriptDictionary leaf;
  leaf.SetNumber("x", 1);
  ScriptDictionary twice;
  twice.SetDictionary("a", leaf);
  twice.SetDictionary("b", leaf);
  EXPECT_EQ(Written(twice.ToVariant()), "0A 23 01 " + S("a") + " " + S("b") + " 0A 13 01 " +
                                            S("x") + " 04 01 0A 13 01 " + S("x") + " 04 01");
}

// Reading an encoding cut at any length ends at the cut, whatever the value.
TEST(Amf3Codec, TruncatedAtEveryLength) {
  std::vector<std::string> encodings;
  for (const auto& v : amf3_test::ParseVectors(amf3_test::ReadFile(amf3_test::GoldenPath())))
    encodings.push_back(FromHex(v.hex));
  ScriptDictionary message;
  message.SetText("body", "text");
  message.SetNumber("timestamp", 0);
  message.SetText("extra", "x");
  ScriptDictionary ack;
  ack.SetText("__className__", "flex.messaging.messages.AcknowledgeMessageExt");
  ack.SetDictionary("__classData__", message);
  ScriptDictionary command;
  command.SetText("__className__", "flex.messaging.messages.CommandMessage");
  command.SetDictionary("__classData__", message);
  ScriptDictionary record;
  record.SetValue("list", Variant::VariantArray({ack.ToVariant(), command.ToVariant(),
                                                 Variant::Date(45000.5), Variant::Text("中")}));
  record.SetValue("bytes", Dict({{"__ByteArray__", Variant::FromBytes("abc")}}));
  ByteStream s;
  WriteObject(s, record.ToVariant());
  encodings.push_back(s.GetBuffer());
  encodings.push_back(FromHex("0A 1B 01 " + S("a") + " 04 01 " + S("b") + " 04 02 01"));
  encodings.push_back(FromHex("09 03 " + S("k") + " 04 01 01 04 02"));
  for (const auto& full : encodings) {
    ByteStream whole;
    whole.SetBuffer(full);
    ReadObject(whole);
    EXPECT_EQ(whole.BytesAvailable(), 0) << ToHex(full);
    for (size_t cut = 0; cut < full.size(); ++cut) {
      ByteStream part;
      part.SetBuffer(full.substr(0, cut));
      ReadObject(part);
      EXPECT_EQ(part.GetPosition(), static_cast<int32_t>(cut)) << ToHex(full) << " cut " << cut;
    }
  }
}

// What a cut input reads as where the reader can still make sense of it.
TEST(Amf3Codec, TruncatedValues) {
  struct Case {
    std::string hex;
    std::string description;
  };
  const Case cases[] = {
      {"04 81", "n:1.28e+2"},  // missing bytes read as 0
      {"05 3F F0", "n:1e+0"},
      {"06 07 61", "s:\"a\""},  // a string keeps the bytes there
      {"0C 07 01", "b:01"},
      {"09 07 01 04 01 04 02 04", "[n:1e+0,n:2e+0,n:0e+0]"},  // the last element cut short
      {"09 07 01 04 01 04", "[n:1e+0,n:0e+0,n:0e+0]"},
      {"0A 23 01 " + S("a") + " " + S("b") + " 04 01", "{\"a\":n:1e+0}"},
      {"0A 0B 01 " + S("a") + " 04 01", "{\"a\":n:1e+0}"},
      {"0A 0B 01 " + S("a"), "{}"},
  };
  for (const auto& c : cases) EXPECT_EQ(Describe(Read(c.hex)), c.description) << c.hex;
}

// Outside bytes that could make the reader allocate or recurse without bound are refused as a
// whole: an empty value, and the position at the end.
TEST(Amf3Codec, RefusedInputs) {
  struct Case {
    const char* name;
    std::string hex;
  };
  const Case cases[] = {
      {"array count beyond the input", "09 FF FF FF FF 01 04 01"},
      {"array count one beyond the input", "09 07 01 04 01"},
      {"nested array count beyond the input", "09 05 01 04 01 09 FF FF FF 7F 01"},
      {"arrays nested 65 deep", Repeat("09 03 01", 65) + "01"},
      {"objects nested 65 deep", Repeat("0A 0B 01 " + S("a"), 65) + "01"},
      {"collections nested 65 deep",
       "0A 07 " + S("flex.messaging.io.ArrayCollection") + " " + Repeat("0A 01", 64) + "01"},
      {"messages nested 65 deep", "0A 07 " + S("DSK") + " 01 " + Repeat("0A 01 01", 64) + "01"},
  };
  for (const auto& c : cases) {
    int32_t position = 0;
    const std::string bytes = FromHex(c.hex);
    Variant v = Read(c.hex, &position);
    EXPECT_EQ(v.Kind(), VariantKind::kEmpty) << c.name;
    EXPECT_EQ(position, static_cast<int32_t>(bytes.size())) << c.name;
  }
  // 64 levels still read.
  Variant deep = Read(Repeat("09 03 01", 64) + "04 07");
  for (int i = 0; i < 64; ++i) {
    ASSERT_EQ(deep.Kind(), VariantKind::kVariantArray) << i;
    deep = deep.Element(0);
  }
  EXPECT_EQ(deep.NumberValue(), 7);
}

// Long lengths and counts allocate only what the input holds.
TEST(Amf3Codec, LongHeadersAllocateOnlyWhatIsThere) {
  EXPECT_EQ(Describe(Read("06 FF FF FF FF 61 62")), "s:\"ab\"");
  EXPECT_EQ(Describe(Read("0C FF FF FF FF 01 02")), "b:0102");
  EXPECT_EQ(Describe(Read("0B FF FF FF FF 61")), "s:\"a\"");
  // 2^25 - 1 sealed members announced: the names run out with the input, and the values too.
  int32_t position = 0;
  EXPECT_EQ(Describe(Read("0A FF FF FF F3 01 " + S("a") + " 04 01", &position)), "{\"a\":null}");
  EXPECT_EQ(position, 10);
}

// The U29 header of an inline value of the given length or count, as hex.
std::string InlineHeader(int length) {
  ByteStream header;
  Amf3Codec().WriteU29(header, length * 2 + 1);
  return ToHex(header.GetBuffer());
}

// Three levels: an array of n texts, an array of n references to it, and an array of n
// references to that. Spelled out it is 4 + 3n + 2n^2 + n^3 values.
std::string NestedReferences(int n, const std::string& element_hex) {
  const std::string count = InlineHeader(n);
  std::string hex = "09 07 01 ";                                // object index 0
  hex += "09 " + count + " 01 " + Repeat(element_hex, n);      // object index 1
  hex += "09 " + count + " 01 " + Repeat("09 02", n);          // n references to index 1
  hex += "09 " + count + " 01 " + Repeat("09 04", n);          // n references to index 2
  return hex;
}

// The same value as the program would build it, the levels shared.
Variant NestedShared(int n, const Variant& element) {
  const Variant first = Variant::VariantArray(std::vector<Variant>(n, element));
  const Variant second = Variant::VariantArray(std::vector<Variant>(n, first));
  const Variant third = Variant::VariantArray(std::vector<Variant>(n, second));
  return Variant::VariantArray({first, second, third});
}

// References share what they refer to, so an input that refers to an array of arrays of
// arrays again and again stays as small in memory as it is on the wire, as long as it stays
// within the bound of a million values when spelled out: 99 per level are 990,202 values.
TEST(Amf3Codec, ReferencesDoNotMultiplyMemory) {
  const int n = 99;
  const std::string hex = NestedReferences(n, "06 " + S("text"));
  int32_t position = 0;
  Variant v = Read(hex, &position);
  EXPECT_EQ(position, static_cast<int32_t>(FromHex(hex).size()));
  ASSERT_EQ(v.ArraySize(), 3u);
  EXPECT_EQ(v.Element(2).ArraySize(), static_cast<size_t>(n));
  EXPECT_EQ(v.Element(2).Element(n - 1).Element(n - 1).Element(n - 1).TextValue(), "text");

  // What reads is written and shown in full, and what is written reads again.
  ByteStream written;
  WriteObject(written, v);
  written.SetPosition(0);
  Amf3Codec again;
  Variant reread = again.ReadValue(written);
  EXPECT_FALSE(again.Refused()) << again.RefusalReason();
  EXPECT_EQ(reread.Element(2).Element(n - 1).Element(n - 1).Element(n - 1).TextValue(), "text");
  const std::string text = ValueToText(v, 0, false);
  EXPECT_EQ(text.substr(0, 9), R"([["text",)");
  // "[" first "," second "," third "]", each level an array of the one before.
  const size_t first = 7 * n + 1, second = n * first + n + 1, third = n * second + n + 1;
  EXPECT_EQ(text.size(), first + second + third + 4);
}

// A couple of kilobytes of references to references that stand for 27 million values (54 MB
// as text) are refused as a whole when read, and written or shown only as null.
TEST(Amf3Codec, ReferencesThatExpandBeyondTheBoundAreRefused) {
  const auto started = std::chrono::steady_clock::now();
  const std::string refused = Gbk(u8"AMF3::读取对象 - 错误：展开引用后超过1000000个值或64MB文本");
  struct Case {
    const char* name;
    std::string hex;
  } cases[] = {
      {"300 integers a level, 27 million values", NestedReferences(300, "04 01")},
      {"100 texts a level, just over a million values", NestedReferences(100, "06 " + S("text"))},
      {"65 MiB of text: one text of 1 MiB, and 64 references to it",
       "09 " + InlineHeader(65) + " 01 06 " + InlineHeader(1 << 20) + " " +
           ToHex(std::string(1 << 20, 'a')) + " " + Repeat("06 00", 64)},
      {"byte arrays count a value a byte: 4 KB, and 250 references to it",
       "09 " + InlineHeader(251) + " 01 0C " + InlineHeader(4096) + " " +
           ToHex(std::string(4096, 'b')) + " " + Repeat("0C 02", 250)},
  };
  for (const Case& c : cases) {
    const std::string bytes = FromHex(c.hex);
    ByteStream s;
    s.SetBuffer(bytes);
    Amf3Codec codec;
    Variant v = codec.ReadValue(s);
    EXPECT_TRUE(codec.Refused()) << c.name;
    EXPECT_EQ(codec.RefusalReason(), refused) << c.name;
    EXPECT_EQ(v.Kind(), VariantKind::kEmpty) << c.name;
    EXPECT_EQ(s.GetPosition(), static_cast<int32_t>(bytes.size())) << c.name;
  }
  EXPECT_LT(FromHex(cases[0].hex).size(), 2048u);

  // Built in memory the same shape is as cheap, and the writer and the text form stop there.
  const Variant shared = NestedShared(300, Variant::Number(1));
  EXPECT_EQ(Written(shared), "01");
  EXPECT_EQ(ValueToText(shared, 0, false), "null");
  EXPECT_EQ(ArrayToText(shared, 3), "null");
  ScriptDictionary holder;
  holder.SetValue("levels", shared);
  EXPECT_EQ(holder.ToText(), "null");
  EXPECT_EQ(Written(holder.ToVariant()), "01");
  // Inside a value that is written, the whole value is null, never a part of it.
  EXPECT_EQ(Written(Variant::VariantArray({Variant::Number(1), shared})), "01");

  // Only a hang would take this long; the refusals take milliseconds.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

// Numbers that no integer type holds are never converted to one.
TEST(Amf3Codec, ConversionsDefinedForEveryNumber) {
  for (double x : {std::nan(""), double(INFINITY), -double(INFINITY), 1e300, -1e300, 2147483648.0,
                   -2147483649.0, 268435455.00000005}) {
    ByteStream s;
    WriteObject(s, Variant::Number(x));
    s.SetPosition(0);
    Variant back = ReadObject(s);
    if (std::isnan(x))
      EXPECT_TRUE(std::isnan(back.NumberValue()));
    else if (x == 268435455.00000005)
      EXPECT_EQ(back.NumberValue(), 268435455);
    else
      EXPECT_EQ(back.NumberValue(), x);
    // Dates of any number write and read without fault.
    ByteStream d;
    WriteObject(d, Variant::Date(x));
    d.SetPosition(0);
    EXPECT_EQ(ReadObject(d).Kind(), VariantKind::kDate);
    EXPECT_FALSE(DateToText(x).empty());
  }
  ByteStream s;
  s.SetBuffer(FromHex("08 01 7F F0 00 00 00 00 00 00"));  // infinite milliseconds
  EXPECT_EQ(ReadObject(s).NumberValue(), 25569.0);
}
