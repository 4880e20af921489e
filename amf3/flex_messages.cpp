// The externalizable forms of the Flex messaging classes: runs of flag bytes (bit 7: another
// flag byte follows), each set bit announcing one value after the run. Bits a class does not
// know, from its reserved position up to bit 5, still announce a value that is read and dropped.
#include <cmath>
#include <cstdio>

#include "amf3/amf3_codec.h"

namespace {

// Bit n of an AbstractMessage's first flag byte announces the value for the key at position n
// here.
constexpr const char* kAbstractKeys[] = {"body",      "clientId",  "destination", "headers",
                                         "messageId", "timestamp", "timeToLive"};
// The keys an AcknowledgeMessage writes through its AsyncMessage part; any other key is written as
// an extra value.
constexpr const char* kAsyncKeys[] = {"body",      "clientId",  "destination", "headers",
                                      "messageId", "timestamp", "timeToLive",  "correlationId"};

// Indexed by the operation number truncated toward zero, 0 to 13.
constexpr const char* kOperationNames[] = {
    "subscribe",
    "unsubscribe",
    "poll",
    "unused3",
    "client_sync",
    "client_ping",
    "unused6",
    "cluster_request",
    "login",
    "logout",
    "subscription_invalidate",
    "multi_subscribe",
    "disconnect",
    "trigger_connect",
};

// "无效operation." in GBK.
constexpr const char kInvalidOperation[] =
    "\xCE\xDE\xD0\xA7"
    "operation.";

bool IsAsyncKey(std::string_view key) {
  for (const char* k : kAsyncKeys)
    if (key == k) return true;
  return false;
}

}  // namespace

// Finds the reader by exact short name; an unknown name reads nothing and returns an empty
// Variant.
Variant Amf3Codec::ReadExternal(ByteStream& stream, std::string_view short_name) {
  using Reader = Variant (Amf3Codec::*)(ByteStream&);
  struct Entry {
    const char* name;
    Reader reader;
  };
  static const Entry kReaders[] = {
      {"AbstractMessage", &Amf3Codec::ReadAbstractMessage},
      {"AsyncMessage", &Amf3Codec::ReadAsyncMessage},
      {"AsyncMessageExt", &Amf3Codec::ReadAsyncMessageExt},
      {"AcknowledgeMessage", &Amf3Codec::ReadAcknowledgeMessage},
      {"AcknowledgeMessageExt", &Amf3Codec::ReadAcknowledgeMessageExt},
      {"CommandMessage", &Amf3Codec::ReadCommandMessage},
      {"CommandMessageExt", &Amf3Codec::ReadCommandMessageExt},
      {"ErrorMessage", &Amf3Codec::ReadErrorMessage},
      {"ArrayCollection", &Amf3Codec::ReadArrayCollection},
      {"ArrayList", &Amf3Codec::ReadArrayList},
      {"ObjectProxy", &Amf3Codec::ReadObjectProxy},
      {"ManagedObjectProxy", &Amf3Codec::ReadManagedObjectProxy},
      {"SerializationProxy", &Amf3Codec::ReadSerializationProxy},
  };
  for (const auto& e : kReaders)
    if (short_name == e.name) return (this->*e.reader)(stream);
  return Variant();
}

// Each byte is kept with its bit 7, so flags[i] is the i-th byte of the run; for example 0x83 then
// 0x01 give two entries. The run also ends once the codec has refused.
void Amf3Codec::ReadFlags(ByteStream& stream, std::vector<int32_t>& flags) {
  flags.clear();
  int32_t b = 0;
  do {
    b = stream.ReadByte();  // 0 at the end, which ends the run
    flags.push_back(b);
  } while ((b & 0x80) != 0 && !refused_);
}

// Reads and drops one value for each set bit from reserved_position to bit 5; bits 6 and 7 never
// announce a value here. For example flags 0x24 with position 2 read two values, for bits 2 and 5,
// while position 6 or 7 reads none.
void Amf3Codec::SkipReserved(ByteStream& stream, int32_t flags, int32_t reserved_position) {
  if (reserved_position >= 6 || (flags >> reserved_position) == 0) return;
  for (int32_t bit = reserved_position; bit <= 5; ++bit)
    if ((flags >> bit) & 1) ReadValue(stream);
}

// All seven keys are set empty first, so a message lists them in the same order whether or not
// their bits were set.
Variant Amf3Codec::ReadAbstractMessage(ByteStream& stream) {
  ScriptDictionary message;
  for (const char* key : kAbstractKeys) message.SetEmpty(key);
  std::vector<int32_t> flags;
  ReadFlags(stream, flags);
  for (size_t i = 0; i < flags.size() && !refused_; ++i) {
    const int32_t f = flags[i];
    int32_t reserved = 0;
    // The first byte maps bits 0 to 6 onto the seven keys in order; bit 7 only continues the run.
    if (i == 0) {
      for (int32_t bit = 0; bit < 7; ++bit)
        if ((f >> bit) & 1) message.SetValue(kAbstractKeys[bit], ReadValue(stream));
      reserved = 7;
    } else if (i == 1) {
      if (f & 0x01) message.SetValue("clientId", ReadUuid(ReadValue(stream)));
      if (f & 0x02) message.SetValue("messageId", ReadUuid(ReadValue(stream)));
      reserved = 2;
    }
    SkipReserved(stream, f, reserved);
  }
  return message.ToVariant();
}

Variant Amf3Codec::ReadAsyncMessage(ByteStream& stream) {
  Variant result = ReadAbstractMessage(stream);
  ScriptDictionary message;
  // message wraps the same dictionary as result, so the keys set through message show in the
  // returned value.
  message.FromVariant(result);
  message.SetEmpty("correlationId");
  std::vector<int32_t> flags;
  ReadFlags(stream, flags);
  for (size_t i = 0; i < flags.size() && !refused_; ++i) {
    const int32_t f = flags[i];
    int32_t reserved = 0;
    if (i == 0) {
      if (f & 0x01) message.SetValue("correlationId", ReadValue(stream));
      // When both bits are set, the identifier form read second replaces the plain value.
      if (f & 0x02) message.SetValue("correlationId", ReadUuid(ReadValue(stream)));
      reserved = 2;
    }
    SkipReserved(stream, f, reserved);
  }
  return result;
}

Variant Amf3Codec::ReadAcknowledgeMessage(ByteStream& stream) {
  Variant result = ReadAsyncMessage(stream);
  std::vector<int32_t> flags;
  ReadFlags(stream, flags);
  // Every value announced by these flag bytes, bits 0 to 5, is read and dropped, so the result
  // holds only the AsyncMessage keys.
  for (size_t i = 0; i < flags.size() && !refused_; ++i) SkipReserved(stream, flags[i], 0);
  return result;
}

Variant Amf3Codec::ReadCommandMessage(ByteStream& stream) {
  Variant result = ReadAsyncMessage(stream);
  ScriptDictionary message;
  message.FromVariant(result);
  // Defaults that stay when bit 0 of the first byte is clear.
  message.SetNumber("operation", 1000);
  message.SetText("operationName", "unknown");
  std::vector<int32_t> flags;
  ReadFlags(stream, flags);
  for (size_t i = 0; i < flags.size() && !refused_; ++i) {
    const int32_t f = flags[i];
    int32_t reserved = 0;
    if (i == 0) {
      if (f & 0x01) {
        Variant operation = ReadValue(stream);
        message.SetValue("operation", operation);
        message.SetText("operationName", CommandOperationName(operation.AsNumber()));
      }
      reserved = 1;
    }
    SkipReserved(stream, f, reserved);
  }
  return result;
}

// Numbers from 0 up to a hair above 13 take the name at their truncated value, so 2.9 gives "poll"
// and 13.00000005 gives "trigger_connect"; a number such as -0.5 or 14 gives the invalid text
// followed by FormatNumber13 of the number.
std::string Amf3Codec::CommandOperationName(double operation) {
  // Compared before truncating, so that NaN and the infinities take the invalid name.
  if (operation >= 0 && operation <= 13 + 1e-7)
    return kOperationNames[static_cast<int>(std::trunc(operation))];
  return kInvalidOperation + FormatNumber13(operation);
}

Variant Amf3Codec::ReadArrayCollection(ByteStream& stream) {
  ScriptDictionary collection;
  collection.SetValue("source", ReadValue(stream));
  return collection.ToVariant();
}

Variant Amf3Codec::ReadSerializationProxy(ByteStream& stream) {
  ScriptDictionary proxy;
  proxy.SetValue("defaultInstance", ReadValue(stream));
  return proxy.ToVariant();
}

// Sixteen bytes become 32 upper-case hexadecimal digits with a hyphen before bytes 4, 6, 8 and 10,
// grouping them 8-4-4-4-12; any other byte count gives an empty text.
Variant Amf3Codec::ReadUuid(const Variant& value) {
  const std::string bytes = NumbersToBytes(value);
  if (bytes.size() != 16) return Variant::Text("");
  std::string text;
  char hex[3];
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(bytes[i]));
    text += hex;
  }
  return Variant::Text(text);
}

// A byte array passes as its bytes; otherwise each element's number gives one byte.
std::string Amf3Codec::NumbersToBytes(const Variant& value) {
  if (value.IsBytes()) return value.AsBytes();
  std::string bytes;
  const size_t n = value.ArraySize();
  bytes.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    // The low 8 bits of the number cut toward zero, without converting a number that no
    // integer type holds.
    double x = value.Element(i).AsNumber();
    // For example -1 gives fmod -1, lifted to 255; 300.7 truncates to 300 and gives 44; NaN and
    // the infinities give 0.
    double low = std::isfinite(x) ? std::fmod(std::trunc(x), 256.0) : 0.0;
    if (low < 0) low += 256.0;
    bytes.push_back(static_cast<char>(static_cast<unsigned char>(low)));
  }
  return bytes;
}

// An unknown short name writes nothing to the stream.
void Amf3Codec::WriteExternal(ByteStream& stream, const Variant& value,
                              std::string_view short_name) {
  using Writer = void (Amf3Codec::*)(ByteStream&, const Variant&);
  struct Entry {
    const char* name;
    Writer writer;
  };
  static const Entry kWriters[] = {
      {"AbstractMessage", &Amf3Codec::WriteAbstractMessage},
      {"AsyncMessage", &Amf3Codec::WriteAsyncMessage},
      {"AsyncMessageExt", &Amf3Codec::WriteAsyncMessageExt},
      {"AcknowledgeMessage", &Amf3Codec::WriteAcknowledgeMessage},
      {"AcknowledgeMessageExt", &Amf3Codec::WriteAcknowledgeMessageExt},
      {"CommandMessage", &Amf3Codec::WriteCommandMessage},
      {"CommandMessageExt", &Amf3Codec::WriteCommandMessageExt},
      {"ErrorMessage", &Amf3Codec::WriteErrorMessage},
      {"ArrayCollection", &Amf3Codec::WriteArrayCollection},
      {"ArrayList", &Amf3Codec::WriteArrayList},
      {"ObjectProxy", &Amf3Codec::WriteObjectProxy},
      {"ManagedObjectProxy", &Amf3Codec::WriteManagedObjectProxy},
      {"SerializationProxy", &Amf3Codec::WriteSerializationProxy},
  };
  for (const auto& e : kWriters) {
    if (short_name == e.name) {
      (this->*e.writer)(stream, value);
      return;
    }
  }
}

// Kinds counted as absent keep their flag bit clear, so the writer writes no value for them.
bool Amf3Codec::HasValue(ScriptDictionary& message, std::string_view key) {
  switch (static_cast<VariantKind>(message.GetType(key))) {
    case VariantKind::kOther:
    case VariantKind::kEmpty:
    case VariantKind::kError:
    case VariantKind::kErrorArray:
      return false;
    default:
      return true;
  }
}

void Amf3Codec::WriteAbstractMessage(ByteStream& stream, const Variant& value) {
  ScriptDictionary message;
  message.FromVariant(value);
  int32_t flags = 0;
  for (int32_t bit = 0; bit < 7; ++bit)
    if (HasValue(message, kAbstractKeys[bit])) flags |= 1 << bit;
  // A single flag byte with bit 7 clear, so a reader sees no second byte; clientId and messageId
  // go as plain values under bits 1 and 4.
  stream.WriteByte(flags);
  for (int32_t bit = 0; bit < 7; ++bit)
    if ((flags >> bit) & 1) WriteValue(stream, message.GetVariant(kAbstractKeys[bit]));
}

void Amf3Codec::WriteAsyncMessage(ByteStream& stream, const Variant& value) {
  WriteAbstractMessage(stream, value);
  ScriptDictionary message;
  message.FromVariant(value);
  // Bit 0 is always set, so correlationId is written even when the key is missing, as the empty
  // value GetVariant returns.
  stream.WriteByte(0x01);
  WriteValue(stream, message.GetVariant("correlationId"));
}

void Amf3Codec::WriteAcknowledgeMessage(ByteStream& stream, const Variant& value) {
  WriteAsyncMessage(stream, value);
  ScriptDictionary message;
  message.FromVariant(value);
  std::vector<std::string> further;
  // Keys are taken in the dictionary's order, and the values after the flag bytes follow that same
  // order.
  for (auto& key : message.Keys())
    if (!IsAsyncKey(key)) further.push_back(std::move(key));
  const size_t count = further.size();
  if (count == 0) {
    stream.WriteByte(0);
  } else {
    // Five values per flag byte, the same five bits the reader skips as reserved.
    const size_t full = count / 5, rest = count % 5;
    for (size_t g = 0; g < full; ++g) {
      const bool more = g + 1 < full || rest != 0;
      // Every full group carries bit 7 unless nothing follows it; for example seven extra keys
      // give 0x9F then 0x03, and five give just 0x1F.
      stream.WriteByte(0x1F | (more ? 0x80 : 0));
    }
    // (1 << rest) - 1 sets the lowest rest bits, e.g. 0x07 for three values.
    if (rest != 0) stream.WriteByte((1 << rest) - 1);
  }
  for (const auto& key : further) WriteValue(stream, message.GetVariant(key));
}

void Amf3Codec::WriteCommandMessage(ByteStream& stream, const Variant& value) {
  WriteAsyncMessage(stream, value);
  ScriptDictionary message;
  message.FromVariant(value);
  // Bit 0 always, so operation is written even when absent.
  stream.WriteByte(0x01);
  WriteValue(stream, message.GetVariant("operation"));
}

// Only the source value is written, with no flag bytes, as ReadArrayCollection reads it.
void Amf3Codec::WriteArrayCollection(ByteStream& stream, const Variant& value) {
  ScriptDictionary collection;
  collection.FromVariant(value);
  WriteValue(stream, collection.GetVariant("source"));
}

// Only defaultInstance is written, as ReadSerializationProxy reads it.
void Amf3Codec::WriteSerializationProxy(ByteStream& stream, const Variant& value) {
  ScriptDictionary proxy;
  proxy.FromVariant(value);
  WriteValue(stream, proxy.GetVariant("defaultInstance"));
}
