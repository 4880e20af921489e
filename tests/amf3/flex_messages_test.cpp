/*
 * Tests the codec's readers and writers for Flex messaging classes: abstract, async, acknowledge
 * and command messages, array collections, serialization proxies and object proxies. Readers are
 * called through member pointers on a fresh codec and stream, and the described result and the
 * final stream position are compared with hex vectors; writers are checked byte for byte. Messages
 * are built as ScriptDictionary values, and Typed wraps one with __className__ and __classData__
 * so that WriteObject and ReadObject choose the matching external class in a round trip. The cases
 * pin down flag bytes, dropped values, identifier forms and operation names.
 */
#include <gtest/gtest.h>

#include "amf3/amf3_codec.h"
#include "tests/amf3/amf3_describe.h"
#include "tests/support/test_support.h"

using amf3_test::Describe;

namespace {

// A two-byte header, then the bytes 00 to 0F; read where an identifier may come as bytes, they
// give kUuidText, the same bytes in uppercase hex grouped 8-4-4-4-12.
const std::string kUuidHex = "0C 21 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F";
const char kUuidText[] = "00010203-0405-0607-0809-0A0B0C0D0E0F";

// An abstract message read with no flags set still describes all seven fields, each null, in this
// order.
const std::string kEmptyAbstract =
    "\"body\":null,\"clientId\":null,\"destination\":null,\"headers\":null,"
    "\"messageId\":null,\"timestamp\":null,\"timeToLive\":null";

// Reads the hex with the given reader on a new codec; when position is asked for, it reports where
// the stream stopped, so tests can check that values which are dropped were still consumed.
Variant ReadMessage(Variant (Amf3Codec::*reader)(ByteStream&), const std::string& hex,
                    int32_t* position = nullptr) {
  ByteStream s;
  s.SetBuffer(FromHex(hex));
  Amf3Codec codec;
  Variant v = (codec.*reader)(s);
  if (position) *position = s.GetPosition();
  return v;
}

// Writes the message with the given writer on a new codec and returns the bytes in ToHex's form,
// for comparison with the hex literals.
std::string WriteMessage(void (Amf3Codec::*writer)(ByteStream&, const Variant&),
                         const Variant& message) {
  ByteStream s;
  Amf3Codec codec;
  (codec.*writer)(s, message);
  return ToHex(s.GetBuffer());
}

// The inline header and bytes of a short ASCII string, as hex.
std::string S(std::string_view text) {
  // The header byte is twice the length plus one: S("b") is 03 62, and S("") is the single byte
  // 01.
  return ToHex(std::string(1, static_cast<char>(text.size() * 2 + 1))) +
         (text.empty() ? "" : " " + ToHex(text));
}

Variant Typed(const std::string& class_name, const Variant& data) {
  ScriptDictionary d;
  d.SetText("__className__", class_name);
  d.SetValue("__classData__", data);
  return d.ToVariant();
}

// Writes and then reads from the start; leftover bytes fail the test, which catches a writer and a
// reader that disagree on length.
Variant RoundTrip(const Variant& v) {
  ByteStream s;
  WriteObject(s, v);
  s.SetPosition(0);
  Variant back = ReadObject(s);
  EXPECT_EQ(s.BytesAvailable(), 0);
  return back;
}

}  // namespace

TEST(FlexMessages, AbstractMessageFlags) {
  struct Case {
    const char* name;
    std::string hex;
    std::string description;
  };
  // In the first flag byte, bits 0 to 6 announce body, clientId, destination, headers, messageId,
  // timestamp and timeToLive in that order, and the top bit says another flag byte follows. In the
  // second byte, bit 0 sends clientId as bytes, bit 1 sends messageId as bytes, and any higher bit
  // announces a value that is read and dropped. Bytes of any length other than 16 read as empty
  // text.
  const Case cases[] = {
      {"no fields", "00", "{" + kEmptyAbstract + "}"},
      {"body and client id as bytes", "81 01 06 " + S("b") + " " + kUuidHex,
       "{\"body\":s:\"b\",\"clientId\":s:\"" + std::string(kUuidText) +
           "\",\"destination\":null,\"headers\":null,\"messageId\":null,\"timestamp\":null,"
           "\"timeToLive\":null}"},
      {"message id as bytes, then a reserved value dropped",
       "80 06 " + kUuidHex + " 06 " + S("dropped"),
       "{\"body\":null,\"clientId\":null,\"destination\":null,\"headers\":null,"
       "\"messageId\":s:\"" +
           std::string(kUuidText) + "\",\"timestamp\":null,\"timeToLive\":null}"},
      {"all seven",
       "7F 01 06 " + S("c") + " 06 " + S("d") + " 0A 0B 01 01 06 " + S("m") + " 04 05 04 06",
       "{\"body\":null,\"clientId\":s:\"c\",\"destination\":s:\"d\",\"headers\":{},"
       "\"messageId\":s:\"m\",\"timestamp\":n:5e+0,\"timeToLive\":n:6e+0}"},
      {"a third flag byte's values are dropped", "80 80 03 04 01 04 02",
       "{" + kEmptyAbstract + "}"},
      {"identifier bytes of the wrong length", "80 01 0C 03 AA",
       "{\"body\":null,\"clientId\":s:\"\",\"destination\":null,\"headers\":null,"
       "\"messageId\":null,\"timestamp\":null,\"timeToLive\":null}"},
  };
  for (const auto& c : cases) {
    int32_t position = 0;
    EXPECT_EQ(Describe(ReadMessage(&Amf3Codec::ReadAbstractMessage, c.hex, &position)),
              c.description)
        << c.name;
    // The position equals the input length in every case, so the dropped values were consumed, not
    // left in the stream.
    EXPECT_EQ(position, static_cast<int32_t>(FromHex(c.hex).size())) << c.name;
  }
}

// ReadUuid gives text only for exactly 16 bytes; 15 bytes, or a 16-character text, give empty
// text. NumbersToBytes converts a text item to its number first, so "18" becomes 0x12.
TEST(FlexMessages, Uuids) {
  EXPECT_EQ(Amf3Codec::ReadUuid(Variant::FromBytes(FromHex("00 01 02 03 04 05 06 07 08 09 0A 0B "
                                                           "0C 0D 0E 0F")))
                .TextValue(),
            kUuidText);
  EXPECT_EQ(Amf3Codec::ReadUuid(Variant::FromBytes(std::string(15, 'a'))).TextValue(), "");
  EXPECT_EQ(Amf3Codec::ReadUuid(Variant::Text("0123456789abcdef")).TextValue(), "");
  // Numbers become their low 8 bits, cut toward zero; what no integer holds becomes 0.
  EXPECT_EQ(ToHex(Amf3Codec::NumbersToBytes(Variant::VariantArray(
                {Variant::Number(256), Variant::Number(-1), Variant::Number(255.9),
                 Variant::Number(-0.5), Variant::Number(std::nan("")), Variant::Number(INFINITY),
                 Variant::Number(1e300), Variant::Text("18")}))),
            "00 FF FF 00 00 00 00 12");
}

TEST(FlexMessages, AsyncAndAcknowledgeMessages) {
  const std::string uuid_after_abstract =
      std::string(",\"correlationId\":s:\"") + kUuidText + "\"}";
  // After the abstract part, the async flag byte uses bit 1 for a correlation id sent as 16 bytes
  // and bit 0 for one sent as a value.
  EXPECT_EQ(Describe(ReadMessage(&Amf3Codec::ReadAsyncMessage, "00 02 " + kUuidHex)),
            "{" + kEmptyAbstract + uuid_after_abstract);
  EXPECT_EQ(Describe(ReadMessage(&Amf3Codec::ReadAsyncMessage, "00 01 06 " + S("c"))),
            "{" + kEmptyAbstract + ",\"correlationId\":s:\"c\"}");
  // Bits from position 2 on, and the bits of later bytes, announce values that are dropped.
  int32_t position = 0;
  EXPECT_EQ(Describe(ReadMessage(&Amf3Codec::ReadAsyncMessage, "00 84 01 04 01 04 02", &position)),
            "{" + kEmptyAbstract + ",\"correlationId\":null}");
  // 7 is the whole input: both of the announced values were read and then dropped.
  EXPECT_EQ(position, 7);
  // The acknowledge message adds its own flag byte after the async one. None of its bits keeps a
  // value, so all six announced values (9F then 01) are read and dropped, and 16 is the whole
  // input.
  EXPECT_EQ(Describe(ReadMessage(&Amf3Codec::ReadAcknowledgeMessage,
                                 "00 00 9F 01 04 01 04 02 04 03 04 04 04 05 04 06", &position)),
            "{" + kEmptyAbstract + ",\"correlationId\":null}");
  EXPECT_EQ(position, 16);
  // At the end of the stream a flag byte reads as 0.
  EXPECT_EQ(Describe(ReadMessage(&Amf3Codec::ReadAcknowledgeMessage, "")),
            "{" + kEmptyAbstract + ",\"correlationId\":null}");
}

// As the cases show, a text operation is read as its number, while 2.5 names poll and 13 + 5e-8
// names trigger_connect; -5e-8, 14, -1 and NaN give the 无效operation. prefix followed by the
// number's text.
TEST(FlexMessages, CommandOperations) {
  struct Case {
    std::string operation_hex;  // empty: no operation sent
    std::string name;
  };
  const Case cases[] = {
      {"", "unknown"},
      {"04 05", "client_ping"},
      {"05 40 04 00 00 00 00 00 00", "poll"},  // 2.5
      {"04 0E", "无效operation.14"},
      {"05 BF F0 00 00 00 00 00 00", "无效operation.-1"},
      {"05 BE 6A D7 F2 9A BC AF 48", "无效operation.-5e-008"},
      {"05 40 2A 00 00 01 AD 7F 2A", "trigger_connect"},  // 13 + 5e-8
      {"05 7F F8 00 00 00 00 00 00", "无效operation.nan"},
      {"06 " + S("12"), "disconnect"},  // a text that reads as a number
      {"06 " + S("x"), "subscribe"},    // and one that does not: 0
  };
  for (const auto& c : cases) {
    // The abstract and async flag bytes are 00; the command flag byte is 01 when an operation
    // follows and 00 when none does.
    const std::string hex =
        "00 00 " + std::string(c.operation_hex.empty() ? "00" : "01 ") + c.operation_hex;
    Variant v = ReadMessage(&Amf3Codec::ReadCommandMessage, hex);
    ScriptDictionary d;
    d.FromVariant(v);
    EXPECT_EQ(d.GetText("operationName"), c.name) << c.operation_hex;
    // The derived name is always added as the last entry.
    EXPECT_EQ(d.Keys().back(), "operationName");
    if (c.operation_hex.empty()) {
      // With no operation sent, the operation entry reads as 1000 and its name is unknown.
      EXPECT_EQ(d.GetNumber("operation"), 1000);
    }
  }
  // 0x83 0x01: the operation, then a value for bit 1 and one for the second byte, dropped.
  int32_t position = 0;
  // 04 08 is operation 8, which names login; 04 01 and 04 02 are the dropped values.
  Variant v =
      ReadMessage(&Amf3Codec::ReadCommandMessage, "00 00 83 01 04 08 04 01 04 02", &position);
  EXPECT_EQ(position, 10);
  ScriptDictionary d;
  d.FromVariant(v);
  EXPECT_EQ(d.GetText("operationName"), "login");
  // 10 entries: the seven abstract fields, plus correlationId, operation and operationName.
  EXPECT_EQ(d.Count(), 10);
}

TEST(FlexMessages, AcknowledgeFlagBytesForFurtherEntries) {
  struct Case {
    int count;
    std::string flags;
  };
  // Each further entry gets one flag bit, five to a byte, with 0x80 marking another byte: 7
  // entries give 9F (five bits plus the continuation bit) and then 03 (two more bits), and 11
  // entries give 9F 9F 01.
  const Case cases[] = {{0, "00"},    {3, "07"},     {5, "1F"},
                        {7, "9F 03"}, {10, "9F 1F"}, {11, "9F 9F 01"}};
  for (const auto& c : cases) {
    ScriptDictionary m;
    m.SetText("body", "b");
    for (int i = 0; i < c.count; ++i) m.SetNumber("extra" + std::to_string(i), i);
    std::string values;
    for (int i = 0; i < c.count; ++i) values += " 04 " + ToHex(std::string(1, char(i)));
    // "01 01" after the body is the async flag byte with its correlation id bit set and a null
    // written in place of the value.
    EXPECT_EQ(WriteMessage(&Amf3Codec::WriteAcknowledgeMessage, m.ToVariant()),
              "01 06 " + S("b") + " 01 01 " + c.flags + values)
        << c.count;
    // Reading it back drops the further values.
    Variant back = RoundTrip(Typed("flex.messaging.messages.AcknowledgeMessage", m.ToVariant()));
    EXPECT_EQ(Describe(back),
              "{\"body\":s:\"b\",\"clientId\":null,\"destination\":null,"
              "\"headers\":null,\"messageId\":null,\"timestamp\":null,"
              "\"timeToLive\":null,\"correlationId\":null}")
        << c.count;
  }
}

// Only entries with a value are written: 0 counts, but errors, error arrays and other values do
// not, so the abstract flag byte is 20, bit 5 for timestamp alone, followed by 04 00.
TEST(FlexMessages, WrittenFields) {
  ScriptDictionary m;
  m.SetNumber("timestamp", 0);               // 0 has a value
  m.SetValue("headers", Variant::Error(1));  // an error has none
  m.SetValue("body", Variant::ErrorArray(2));
  m.SetValue("destination", Variant::Other());
  m.SetText("operationName", "ignored");
  EXPECT_EQ(WriteMessage(&Amf3Codec::WriteAsyncMessage, m.ToVariant()), "20 04 00 01 01");
  // The command part sets its operation bit even without an operation and writes 01 in its place,
  // just as the async part does for its correlation id; operationName is never written.
  EXPECT_EQ(WriteMessage(&Amf3Codec::WriteCommandMessage, m.ToVariant()), "20 04 00 01 01 01 01");
  m.SetNumber("operation", 5);
  EXPECT_EQ(WriteMessage(&Amf3Codec::WriteCommandMessage, m.ToVariant()),
            "20 04 00 01 01 01 04 05");
  // The message itself is not changed.
  EXPECT_EQ(m.Count(), 6);
  // Identifiers are written as values under their keys, never in the byte form.
  ScriptDictionary ids;
  ids.SetText("clientId", kUuidText);
  ids.SetText("correlationId", "c");
  // clientId sets bit 1 and goes out as an inline text: 0x49 is 36 * 2 + 1 for the 36 characters
  // of kUuidText.
  EXPECT_EQ(WriteMessage(&Amf3Codec::WriteAsyncMessage, ids.ToVariant()),
            "02 06 " + ToHex("\x49") + " " + ToHex(kUuidText) + " 01 06 " + S("c"));
  // An empty value written as a collection, and a dictionary with no defaultInstance written as a
  // proxy, each give only the byte 01.
  EXPECT_EQ(WriteMessage(&Amf3Codec::WriteArrayCollection, Variant()), "01");
  EXPECT_EQ(WriteMessage(&Amf3Codec::WriteSerializationProxy, ids.ToVariant()), "01");
}

// Every class written and read back through the byte stream.
TEST(FlexMessages, RoundTrips) {
  ScriptDictionary headers;
  headers.SetText("DSId", "abc");
  ScriptDictionary m;
  m.SetValue("body", Variant::VariantArray({Variant::Number(1), Variant::Text("二")}));
  m.SetText("clientId", "client");
  m.SetText("destination", "dest");
  m.SetDictionary("headers", headers);
  m.SetText("messageId", kUuidText);
  m.SetNumber("timestamp", 1700000000000.0);
  m.SetNumber("timeToLive", 0);
  m.SetText("correlationId", "corr");
  m.SetNumber("operation", 8);
  m.SetText("further", "dropped");
  // The "further" entry is not in any expected description: every message class drops entries it
  // does not know.
  const std::string fields = "\"body\":[n:1e+0,s:\"" + TextToUtf8("二") +
                             "\"],\"clientId\":s:\"client\",\"destination\":s:\"dest\","
                             "\"headers\":{\"DSId\":s:\"abc\"},\"messageId\":s:\"" +
                             std::string(kUuidText) +
                             "\",\"timestamp\":n:1.7e+12,\"timeToLive\":n:0e+0";
  const std::string async = "{" + fields + ",\"correlationId\":s:\"corr\"}";
  const std::string command = "{" + fields +
                              ",\"correlationId\":s:\"corr\",\"operation\":n:8e+0,"
                              "\"operationName\":s:\"login\"}";
  struct Case {
    const char* class_name;
    std::string description;
  };
  // ErrorMessage, AcknowledgeMessage and the Ext classes read back like AsyncMessage, and both
  // command classes add operation 8 and its name, login.
  const Case cases[] = {
      {"flex.messaging.messages.AbstractMessage", "{" + fields + "}"},
      {"flex.messaging.messages.AsyncMessage", async},
      {"flex.messaging.messages.AsyncMessageExt", async},
      {"flex.messaging.messages.AcknowledgeMessage", async},
      {"flex.messaging.messages.AcknowledgeMessageExt", async},
      {"flex.messaging.messages.ErrorMessage", async},
      {"flex.messaging.messages.CommandMessage", command},
      {"flex.messaging.messages.CommandMessageExt", command},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Describe(RoundTrip(Typed(c.class_name, m.ToVariant()))), c.description)
        << c.class_name;

  ScriptDictionary collection;
  collection.SetValue("source", Variant::VariantArray({Variant::Number(1), m.GetItem("headers")}));
  for (const char* name : {"flex.messaging.io.ArrayCollection", "flex.messaging.io.ArrayList"})
    EXPECT_EQ(Describe(RoundTrip(Typed(name, collection.ToVariant()))),
              "{\"source\":[n:1e+0,{\"DSId\":s:\"abc\"}]}")
        << name;
  ScriptDictionary no_source;
  // A collection with no source entry reads back with source null.
  EXPECT_EQ(Describe(RoundTrip(Typed("flex.messaging.io.ArrayCollection", no_source.ToVariant()))),
            "{\"source\":null}");
  ScriptDictionary proxy;
  proxy.SetText("defaultInstance", "x");
  EXPECT_EQ(Describe(RoundTrip(Typed("flex.messaging.io.SerializationProxy", proxy.ToVariant()))),
            "{\"defaultInstance\":s:\"x\"}");
  // An object proxy reads as the proxied value itself, which then writes as a plain value.
  for (const char* name :
       {"flex.messaging.io.ObjectProxy", "flex.messaging.io.ManagedObjectProxy"}) {
    Variant back = RoundTrip(Typed(name, headers.ToVariant()));
    EXPECT_EQ(Describe(back), "{\"DSId\":s:\"abc\"}") << name;
    ByteStream s;
    WriteObject(s, back);
    // The value now writes as an ordinary dictionary, with no proxy class around it.
    EXPECT_EQ(ToHex(s.GetBuffer()), "0A 13 01 " + S("DSId") + " 06 " + S("abc"));
  }
  // The three aliases travel in place of their class names.
  for (const char* alias : {"DSK", "DSA", "DSC"}) {
    ByteStream s;
    // AliasToClassName gives the full class name, and writing that class puts the short alias in
    // place of the class name in the first six bytes.
    WriteObject(s, Typed(Amf3Codec::AliasToClassName(alias), m.ToVariant()));
    EXPECT_EQ(s.GetBuffer().substr(0, 6), FromHex("0A 07 " + S(alias))) << alias;
  }
}

// For an empty or an unrecognised short name, ReadExternal returns an empty value without reading
// (the position stays 0), and WriteExternal writes nothing.
TEST(FlexMessages, UnknownShortNameReadsAndWritesNothing) {
  ByteStream s;
  s.SetBuffer(FromHex("04 01"));
  Amf3Codec codec;
  EXPECT_EQ(codec.ReadExternal(s, "").Kind(), VariantKind::kEmpty);
  EXPECT_EQ(codec.ReadExternal(s, "Message").Kind(), VariantKind::kEmpty);
  EXPECT_EQ(s.GetPosition(), 0);
  ByteStream out;
  codec.WriteExternal(out, Variant::Number(1), "Message");
  EXPECT_EQ(out.GetLength(), 0);
}
