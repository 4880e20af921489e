#pragma once
// Reads and writes one AMF3 value on a ByteStream, with the string, object and traits reference
// tables of that one top-level value; also the externalizable forms of the Flex messaging
// classes. A codec serves one ReadObject or WriteObject call.
//
// The reader takes outside bytes, so beyond reading missing bytes as zeros it refuses inputs
// that could only make it allocate, recurse or expand without bound: a dense array whose count
// exceeds the bytes left, values nested deeper than kMaxNesting, or values that, with every
// reference counted as what it stands for, pass the bounds of amf3/expansion_bounds.h. A
// refused input reads as an empty value as a whole, leaves the stream's position at its end,
// and RefusalReason says why.
//
// The writer never writes references, dynamic members or the associative part of an array. A
// dictionary met again while it is being written, and a value too long for its 29-bit header,
// are written as null; so is a value beyond the expansion bounds, as a whole.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "amf3/expansion_bounds.h"
#include "amf3/script_dictionary.h"
#include "amf3/variant.h"
#include "core/byte_stream.h"

struct Amf3Traits {
  std::string class_name;
  std::vector<SharedText> member_names;  // the sealed member names in wire order
  int32_t member_count = 0;
  int32_t externalizable = 0;
  int32_t dynamic = 0;
};

class Amf3Codec {
 public:
  enum Marker : int32_t {
    kUndefined = 0,
    kNull = 1,
    kFalse = 2,
    kTrue = 3,
    kInteger = 4,
    kDouble = 5,
    kString = 6,
    kXmlDoc = 7,
    kDate = 8,
    kArray = 9,
    kObject = 10,
    kXml = 11,
    kByteArray = 12,
  };
  static constexpr int32_t kMaxNesting = 64;
  static constexpr int32_t kMaxU29 = 0x1FFFFFFF;
  static constexpr double kIntegerMax = 268435455.0;

  Amf3Codec() = default;

  void Destroy() { ClearTables(); }
  Amf3Codec Copy() const { return *this; }
  void ClearTables();

  // Values and their bodies (each body reader starts after the marker).
  Variant ReadValue(ByteStream& stream);
  Variant ReadInteger(ByteStream& stream);
  int32_t ReadU29(ByteStream& stream);
  // Values above 0x1FFFFFFF keep their low 29 bits; callers check lengths before.
  void WriteU29(ByteStream& stream, int32_t value);
  Variant ReadDouble(ByteStream& stream);
  Variant ReadString(ByteStream& stream);
  // A text whose UTF-8 form does not fit the header is written as the empty text.
  void WriteStringBody(ByteStream& stream, std::string_view text);
  void WriteXml(ByteStream& stream, std::string_view text);
  Variant ReadXml(ByteStream& stream);
  Variant ReadDate(ByteStream& stream);
  Variant ReadArray(ByteStream& stream);
  Variant ReadObject(ByteStream& stream);

  // Reference tables: a wire index i names entry i + 1 of a 1-based table.
  std::string StringByRef(int32_t index) const;
  Variant ObjectByRef(int32_t index) const;
  // Replace 0 appends; replace 1 replaces the entry at the 1-based position when there is one.
  // Returns the table's size.
  int32_t AddObjectRef(const Variant& value, int32_t position, int32_t replace);
  Amf3Traits TraitsByRef(int32_t index) const;
  int32_t AddTraitsRef(const Amf3Traits& traits, int32_t position, int32_t replace);
  int32_t StringTableSize() const { return static_cast<int32_t>(string_table_.size()); }
  int32_t ObjectTableSize() const { return static_cast<int32_t>(object_table_.size()); }
  int32_t TraitsTableSize() const { return static_cast<int32_t>(traits_table_.size()); }

  void WriteValue(ByteStream& stream, const Variant& value);
  void WriteObject(ByteStream& stream, const Variant& value);
  void WriteNull(ByteStream& stream, const Variant& value);
  void WriteNumber(ByteStream& stream, const Variant& value);
  void WriteText(ByteStream& stream, const Variant& value);
  void WriteBoolean(ByteStream& stream, const Variant& value);
  void WriteDate(ByteStream& stream, const Variant& value);
  void WriteArray(ByteStream& stream, const Variant& value);

  static std::string AliasToClassName(std::string_view alias);
  static std::string ClassNameToAlias(std::string_view class_name);
  static bool IsFlexClass(std::string_view class_name);

  Variant ReadByteArray(ByteStream& stream);
  void WriteByteArray(ByteStream& stream, std::string_view bytes);

  // Flex messaging classes, by short name (the class name after its last point).
  Variant ReadExternal(ByteStream& stream, std::string_view short_name);
  void ReadFlags(ByteStream& stream, std::vector<int32_t>& flags);
  Variant ReadAbstractMessage(ByteStream& stream);
  Variant ReadAsyncMessage(ByteStream& stream);
  Variant ReadAsyncMessageExt(ByteStream& stream) { return ReadAsyncMessage(stream); }
  Variant ReadAcknowledgeMessage(ByteStream& stream);
  Variant ReadAcknowledgeMessageExt(ByteStream& stream) { return ReadAcknowledgeMessage(stream); }
  Variant ReadCommandMessage(ByteStream& stream);
  Variant ReadCommandMessageExt(ByteStream& stream) { return ReadCommandMessage(stream); }
  Variant ReadErrorMessage(ByteStream& stream) { return ReadAcknowledgeMessage(stream); }
  Variant ReadArrayCollection(ByteStream& stream);
  Variant ReadArrayList(ByteStream& stream) { return ReadArrayCollection(stream); }
  Variant ReadObjectProxy(ByteStream& stream) { return ReadValue(stream); }
  Variant ReadManagedObjectProxy(ByteStream& stream) { return ReadObjectProxy(stream); }
  Variant ReadSerializationProxy(ByteStream& stream);
  static Variant ReadUuid(const Variant& value);
  static std::string NumbersToBytes(const Variant& value);
  void WriteExternal(ByteStream& stream, const Variant& value, std::string_view short_name);
  static bool HasValue(ScriptDictionary& message, std::string_view key);
  void WriteAbstractMessage(ByteStream& stream, const Variant& message);
  void WriteAsyncMessage(ByteStream& stream, const Variant& message);
  void WriteAsyncMessageExt(ByteStream& stream, const Variant& message) {
    WriteAsyncMessage(stream, message);
  }
  void WriteAcknowledgeMessage(ByteStream& stream, const Variant& message);
  void WriteAcknowledgeMessageExt(ByteStream& stream, const Variant& message) {
    WriteAcknowledgeMessage(stream, message);
  }
  void WriteCommandMessage(ByteStream& stream, const Variant& message);
  void WriteCommandMessageExt(ByteStream& stream, const Variant& message) {
    WriteCommandMessage(stream, message);
  }
  void WriteErrorMessage(ByteStream& stream, const Variant& message) {
    WriteAcknowledgeMessage(stream, message);
  }
  void WriteArrayCollection(ByteStream& stream, const Variant& collection);
  void WriteArrayList(ByteStream& stream, const Variant& collection) {
    WriteArrayCollection(stream, collection);
  }
  void WriteObjectProxy(ByteStream& stream, const Variant& value) { WriteValue(stream, value); }
  void WriteManagedObjectProxy(ByteStream& stream, const Variant& value) {
    WriteObjectProxy(stream, value);
  }
  void WriteSerializationProxy(ByteStream& stream, const Variant& proxy);

  // The name of a command operation number, as a read command message stores it.
  static std::string CommandOperationName(double operation);

  // Whether the last top-level read was refused, and why ("" when it was not).
  bool Refused() const { return refused_; }
  std::string_view RefusalReason() const { return refusal_reason_; }

 private:
  void Refuse(const char* reason) {
    if (!refused_) refusal_reason_ = reason;
    refused_ = true;
  }
  // Adds to the size of the value being read; refuses it beyond the expansion bounds.
  void CountRead(uint64_t values, uint64_t text_bytes);
  // ObjectByRef, counting what the entry stands for.
  Variant ReadObjectRef(int32_t index);
  bool Stopped(const ByteStream& stream) const { return refused_ || stream.BytesAvailable() <= 0; }
  std::shared_ptr<const Amf3Traits> TraitsPtrByRef(int32_t index) const;
  SharedText ReadStringShared(ByteStream& stream);
  void SkipReserved(ByteStream& stream, int32_t flags, int32_t reserved_position);

  std::vector<Variant> object_table_;
  std::vector<SharedText> string_table_;
  std::vector<std::shared_ptr<const Amf3Traits>> traits_table_;

  // What each object-table entry holds besides itself, for the references to it.
  std::vector<ExpandedSize> object_sizes_;
  ExpandedSize read_size_;  // of the top-level value being read

  int32_t depth_ = 0;
  int32_t write_depth_ = 0;
  bool refused_ = false;
  const char* refusal_reason_ = "";
  // Dictionaries being written, outermost first.
  std::vector<const DictionaryObject*> writing_;
};

// One AMF3 value at the stream's position, each call with reference tables of its own. A
// refused input reads as an empty value and leaves the position at the end.
Variant ReadObject(ByteStream& stream);
void WriteObject(ByteStream& stream, const Variant& value);
