/*
 * Decodes one AMF3 value from a ByteStream into a Variant, and encodes a Variant back. ReadValue
 * reads a marker and hands off to a body reader; arrays and objects recurse into ReadValue, and
 * each inline non-empty string, traits record and complex value is appended to its table so that
 * later wire indices resolve against it. While reading, CountRead adds every value and text byte
 * to read_size_, including what referenced entries stand for through object_sizes_, and Refuse
 * records a reason that unwinds the read. WriteValue checks the bounds once at the top, then
 * dispatches by kind, writing inline forms only and tracking open dictionaries in writing_.
 */
#include "amf3/amf3_codec.h"

#include <cmath>

namespace {

// "AMF3::读取对象 - 错误：无法读取外部化的数据类型:" in GBK, spelled as bytes so that every
// compiler yields them.
constexpr const char kExternalError[] =
    "AMF3::"
    "\xB6\xC1\xC8\xA1\xB6\xD4\xCF\xF3"
    " - "
    "\xB4\xED\xCE\xF3\xA3\xBA\xCE\xDE\xB7\xA8\xB6\xC1\xC8\xA1\xCD\xE2\xB2\xBF\xBB\xAF\xB5\xC4"
    "\xCA\xFD\xBE\xDD\xC0\xE0\xD0\xCD"
    ":";

// Why a read was refused, in GBK spelled as bytes like the text above:
// "AMF3::读取对象 - 错误：数组长度超过剩余的数据", "…嵌套超过64层" and
// "…展开引用后超过1000000个值或64MB文本".
constexpr const char kRefusedCount[] =
    "AMF3::\xB6\xC1\xC8\xA1\xB6\xD4\xCF\xF3 - \xB4\xED\xCE\xF3\xA3\xBA"
    "\xCA\xFD\xD7\xE9\xB3\xA4\xB6\xC8\xB3\xAC\xB9\xFD\xCA\xA3\xD3\xE0\xB5\xC4\xCA\xFD\xBE\xDD";
constexpr const char kRefusedNesting[] =
    "AMF3::\xB6\xC1\xC8\xA1\xB6\xD4\xCF\xF3 - \xB4\xED\xCE\xF3\xA3\xBA"
    "\xC7\xB6\xCC\xD7\xB3\xAC\xB9\xFD" "64" "\xB2\xE3";
constexpr const char kRefusedExpansion[] =
    "AMF3::\xB6\xC1\xC8\xA1\xB6\xD4\xCF\xF3 - \xB4\xED\xCE\xF3\xA3\xBA"
    "\xD5\xB9\xBF\xAA\xD2\xFD\xD3\xC3\xBA\xF3\xB3\xAC\xB9\xFD" "1000000"
    "\xB8\xF6\xD6\xB5\xBB\xF2" "64MB" "\xCE\xC4\xB1\xBE";
// Ties the refusal text to the bounds, so changing either bound without the text fails the build.
static_assert(kMaxExpandedValues == 1000000 && kMaxExpandedTextBytes == 64u << 20,
              "the refusal text names the bounds");

// The part of read_size_ taken since start: for example, start {5, 10} and now {8, 30} give {3,
// 20}.
ExpandedSize SizeSince(const ExpandedSize& start, const ExpandedSize& now) {
  return {now.values - start.values, now.text_bytes - start.text_bytes};
}

// The longest text, byte array or array whose count fits a U29 header beside its flag bit,
// and the most members whose count fits beside the traits flags.
constexpr size_t kMaxLength = 0x0FFFFFFF;
// The traits header is count * 16 + 3, so 0x01FFFFFF gives 0x1FFFFFF3, still within the U29.
constexpr size_t kMaxMembers = 0x01FFFFFF;

struct Alias {
  const char* alias;
  const char* class_name;
};
// Short wire class names and the full names they stand for; reading maps an alias to its full
// name, and writing maps it back, each by a linear scan.
constexpr Alias kAliases[] = {
    {"DSK", "flex.messaging.messages.AcknowledgeMessageExt"},
    {"DSA", "flex.messaging.messages.AsyncMessageExt"},
    {"DSC", "flex.messaging.messages.CommandMessageExt"},
};

// Only these class names are written in their externalizable form; any other __className__ goes
// out with sealed members.
constexpr const char* kFlexClasses[] = {
    "flex.messaging.messages.AbstractMessage",
    "flex.messaging.messages.AsyncMessage",
    "flex.messaging.messages.AsyncMessageExt",
    "flex.messaging.messages.AcknowledgeMessage",
    "flex.messaging.messages.AcknowledgeMessageExt",
    "flex.messaging.messages.CommandMessage",
    "flex.messaging.messages.CommandMessageExt",
    "flex.messaging.messages.ErrorMessage",
    "flex.messaging.io.ArrayCollection",
    "flex.messaging.io.ArrayList",
    "flex.messaging.io.ObjectProxy",
    "flex.messaging.io.ManagedObjectProxy",
    "flex.messaging.io.SerializationProxy",
};

// One shared empty text, returned for empty, missing or refused strings so that those paths
// allocate nothing; callers test it with empty().
const SharedText& EmptyShared() {
  static const SharedText empty = std::make_shared<const std::string>();
  return empty;
}

// The text after the last point, so flex.messaging.io.ArrayList gives ArrayList; a name without a
// point is returned whole.
std::string_view ShortName(std::string_view class_name) {
  size_t dot = class_name.rfind('.');
  return dot == std::string_view::npos ? class_name : class_name.substr(dot + 1);
}

// Raises a depth counter for its lifetime, so every return path out of a nested read or write
// lowers it again; copying is deleted so the count cannot be lowered twice.
class DepthScope {
 public:
  explicit DepthScope(int32_t& depth) : depth_(depth) { ++depth_; }
  ~DepthScope() { --depth_; }
  DepthScope(const DepthScope&) = delete;
  DepthScope& operator=(const DepthScope&) = delete;

 private:
  int32_t& depth_;
};

}  // namespace

// Empties all four tables together, so object_sizes_ stays index for index with object_table_;
// depth and refusal state are left as they are.
void Amf3Codec::ClearTables() {
  object_table_.clear();
  object_sizes_.clear();
  string_table_.clear();
  traits_table_.clear();
}

// Only the outermost call (depth_ 0) resets the refusal and the size count; nested calls from
// ReadArray and ReadObject run with depth_ above zero and share them. A missing byte, an unknown
// marker, undefined and null all give the empty Variant.
Variant Amf3Codec::ReadValue(ByteStream& stream) {
  const bool top = depth_ == 0;
  if (top) {
    refused_ = false;
    refusal_reason_ = "";
    read_size_ = ExpandedSize();
  }
  if (refused_ || stream.BytesAvailable() <= 0) return Variant();
  const int32_t marker = stream.ReadByte();
  CountRead(1, 0);
  Variant value;
  // Counting the marker alone can already pass the bounds; then no body is read.
  switch (refused_ ? kUndefined : marker) {
    case kUndefined:
    case kNull:
      break;
    case kFalse:
      value = Variant::Boolean(false);
      break;
    case kTrue:
      value = Variant::Boolean(true);
      break;
    case kInteger:
      value = ReadInteger(stream);
      break;
    case kDouble:
      value = ReadDouble(stream);
      break;
    case kString:
      value = ReadString(stream);
      break;
    case kXmlDoc:
    case kXml:
      value = ReadXml(stream);
      break;
    case kDate:
      value = ReadDate(stream);
      break;
    case kArray:
      value = ReadArray(stream);
      break;
    case kObject:
      value = ReadObject(stream);
      break;
    case kByteArray:
      value = ReadByteArray(stream);
      break;
    default:
      break;
  }
  // A refusal anywhere inside unwinds to here: the whole value becomes empty and the stream is
  // moved to its end.
  if (top && refused_) {
    stream.SetPosition(stream.GetLength());
    return Variant();
  }
  return value;
}

Variant Amf3Codec::ReadInteger(ByteStream& stream) {
  // Example: 0x1FFFFFFF has bit 28 set and becomes 0x1FFFFFFF - 0x20000000 = -1, while 0x0FFFFFFF
  // stays 268435455.
  int32_t u = ReadU29(stream);
  // Bit 28 is the sign.
  return Variant::Number((u & 0x10000000) != 0 ? u - 0x20000000 : u);
}

// Each of the first three bytes gives 7 bits and continues while its high bit is set; a fourth
// byte gives all 8, for 29 bits. Example: 0x82 0x2C gives (2 << 7) | 0x2C = 300.
int32_t Amf3Codec::ReadU29(ByteStream& stream) {
  int32_t b = stream.ReadByte();
  if (b < 0x80) return b;
  int32_t v = (b & 0x7F) << 7;
  b = stream.ReadByte();
  if (b < 0x80) return v | b;
  v = (v | (b & 0x7F)) << 7;
  b = stream.ReadByte();
  if (b < 0x80) return v | b;
  v = (v | (b & 0x7F)) << 8;
  return v | stream.ReadByte();
}

// Mirrors ReadU29: 300 (0x12C) is below 0x4000 and goes out as 0x82 0x2C, and from 0x200000 up
// four bytes carry 7, 7, 7 and 8 bits.
void Amf3Codec::WriteU29(ByteStream& stream, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value) & static_cast<uint32_t>(kMaxU29);
  if (v < 0x80) {
    stream.WriteByte(static_cast<int32_t>(v));
  } else if (v < 0x4000) {
    stream.WriteByte(static_cast<int32_t>(((v >> 7) & 0x7F) | 0x80));
    stream.WriteByte(static_cast<int32_t>(v & 0x7F));
  } else if (v < 0x200000) {
    stream.WriteByte(static_cast<int32_t>(((v >> 14) & 0x7F) | 0x80));
    stream.WriteByte(static_cast<int32_t>(((v >> 7) & 0x7F) | 0x80));
    stream.WriteByte(static_cast<int32_t>(v & 0x7F));
  } else {
    stream.WriteByte(static_cast<int32_t>(((v >> 22) & 0x7F) | 0x80));
    stream.WriteByte(static_cast<int32_t>(((v >> 15) & 0x7F) | 0x80));
    stream.WriteByte(static_cast<int32_t>(((v >> 8) & 0x7F) | 0x80));
    stream.WriteByte(static_cast<int32_t>(v & 0xFF));
  }
}

Variant Amf3Codec::ReadDouble(ByteStream& stream) { return Variant::Number(stream.ReadDouble()); }

// A header with low bit 0 is an index into string_table_, and its text is counted again; low bit 1
// gives an inline length. An index past the table, a refused read or an exhausted stream give the
// empty text.
SharedText Amf3Codec::ReadStringShared(ByteStream& stream) {
  if (refused_ || stream.BytesAvailable() <= 0) return EmptyShared();
  int32_t h = ReadU29(stream);
  if ((h & 1) == 0) {
    int32_t index = h >> 1;
    if (index >= StringTableSize()) return EmptyShared();
    const SharedText& text = string_table_[static_cast<size_t>(index)];
    CountRead(0, text->size());
    return text;
  }
  int32_t length = h >> 1;
  // Empty texts are never added to the table here, so indices count only non-empty strings.
  if (length < 1) return EmptyShared();
  // ReadUTFBytes takes only the bytes that are there, so a long length allocates nothing more.
  auto text = std::make_shared<const std::string>(stream.ReadUTFBytes(length));
  string_table_.push_back(text);
  CountRead(0, text->size());
  return text;
}

Variant Amf3Codec::ReadString(ByteStream& stream) {
  return Variant::Text(ReadStringShared(stream));
}

// Writes the inline string header and UTF-8 bytes without a marker; for example, "abc" gets header
// 3 * 2 + 1 = 7.
void Amf3Codec::WriteStringBody(ByteStream& stream, std::string_view text) {
  Bytes utf8 = TextToUtf8Bytes(text);
  if (utf8.size() > kMaxLength) utf8.clear();
  WriteU29(stream, static_cast<int32_t>(utf8.size() * 2 + 1));
  stream.WriteBytes(utf8);
}

// Writes only the kXml marker, never kXmlDoc; a text too long for its header becomes null.
void Amf3Codec::WriteXml(ByteStream& stream, std::string_view text) {
  Bytes utf8 = TextToUtf8Bytes(text);
  if (utf8.size() > kMaxLength) {
    stream.WriteByte(kNull);
    return;
  }
  stream.WriteByte(kXml);
  WriteU29(stream, static_cast<int32_t>(utf8.size() * 2 + 1));
  stream.WriteBytes(utf8);
}

// Inline XML is text that goes into the object table, not the string table; a reference returns
// that entry.
Variant Amf3Codec::ReadXml(ByteStream& stream) {
  int32_t h = ReadU29(stream);
  if ((h & 1) == 0) return ReadObjectRef(h >> 1);
  Variant value = Variant::Text(stream.ReadUTFBytes(h >> 1));
  const ExpandedSize size{0, value.TextValue().size()};
  CountRead(size.values, size.text_bytes);
  AddObjectRef(value, 0, 0);
  // AddObjectRef appends a zero size, so the text's byte count is set afterwards, and each later
  // reference counts the same bytes.
  object_sizes_.back() = size;
  return value;
}

// A reference is turned back into a date through AsDate; dates are tabled with a zero size, so a
// reference to one counts only its marker.
Variant Amf3Codec::ReadDate(ByteStream& stream) {
  int32_t h = ReadU29(stream);
  if ((h & 1) == 0) return Variant::Date(ReadObjectRef(h >> 1).AsDate());
  Variant value = Variant::Date(stream.ReadDate());
  AddObjectRef(value, 0, 0);
  return value;
}

// Inline bytes are tabled with one counted value per byte; for example, a 10-byte array counts 10
// values, and so does each reference to it.
Variant Amf3Codec::ReadByteArray(ByteStream& stream) {
  int32_t h = ReadU29(stream);
  if ((h & 1) == 0) return ReadObjectRef(h >> 1);
  Variant value = Variant::FromBytes(stream.ReadBytes(h >> 1));
  // Written and shown as an array: one value a byte.
  const ExpandedSize size{value.ArraySize(), 0};
  CountRead(size.values, size.text_bytes);
  AddObjectRef(value, 0, 0);
  object_sizes_.back() = size;
  return value;
}

void Amf3Codec::WriteByteArray(ByteStream& stream, std::string_view bytes) {
  if (bytes.size() > kMaxLength) {
    stream.WriteByte(kNull);
    return;
  }
  stream.WriteByte(kByteArray);
  WriteU29(stream, static_cast<int32_t>(bytes.size() * 2 + 1));
  stream.WriteBytes(bytes);
}

// Reads the associative part (keys until the empty key) and then the dense part of an inline
// array; a reference returns the tabled entry instead.
Variant Amf3Codec::ReadArray(ByteStream& stream) {
  int32_t h = ReadU29(stream);
  if ((h & 1) == 0) return ReadObjectRef(h >> 1);
  if (depth_ >= kMaxNesting) {
    Refuse(kRefusedNesting);
    return Variant();
  }
  DepthScope scope(depth_);
  const ExpandedSize start = read_size_;
  // The array takes its object-table slot before its members, so nested values get later indices
  // in wire order; a reference to the array from inside itself meets the placeholder number 0 with
  // zero size.
  const int32_t position = AddObjectRef(Variant::Number(0), 0, 0);

  ScriptDictionary associative;
  SharedText key = ReadStringShared(stream);
  const bool has_associative = !key->empty();
  while (!key->empty() && !refused_) {
    Variant value = ReadValue(stream);
    associative.SetItem(key, value);
    key = ReadStringShared(stream);
  }

  const int32_t count = h >> 1;
  std::vector<Variant> dense;
  if (count >= 1) {
    // Every element takes at least its marker byte: a count beyond the bytes left cannot be
    // a real array, and believing it would allocate up to 2^28 elements.
    if (count > stream.BytesAvailable()) {
      Refuse(kRefusedCount);
      return Variant();
    }
    // Elements start as 0, so a stream that runs out leaves the remaining elements at 0.
    dense.assign(static_cast<size_t>(count), Variant::Number(0));
    for (auto& element : dense) {
      element = ReadValue(stream);
      if (Stopped(stream)) break;
    }
  }
  // Both parts come as an array of the two.
  if (has_associative && count >= 1) CountRead(2, 0);
  if (refused_) return Variant();

  Variant result;
  // With both parts the result is a two-element array of the dictionary and the dense array; with
  // only keys it is the dictionary; otherwise it is the dense array, empty for count 0.
  if (has_associative && count >= 1)
    result =
        Variant::VariantArray({associative.ToVariant(), Variant::VariantArray(std::move(dense))});
  else if (has_associative)
    result = associative.ToVariant();
  else
    result = Variant::VariantArray(std::move(dense));
  AddObjectRef(result, position, 1);
  // Records everything read inside the array, its members and the references among them, so that a
  // later reference counts as much as the array did.
  object_sizes_[static_cast<size_t>(position - 1)] = SizeSince(start, read_size_);
  return result;
}

// Header bits from the low end: 1 means inline (0 is an object reference), 2 means inline traits
// (otherwise h >> 2 is a traits index), 4 means externalizable, 8 means dynamic, and h >> 4 is the
// sealed member count.
Variant Amf3Codec::ReadObject(ByteStream& stream) {
  int32_t h = ReadU29(stream);
  if ((h & 1) == 0) return ReadObjectRef(h >> 1);
  if (depth_ >= kMaxNesting) {
    Refuse(kRefusedNesting);
    return Variant();
  }
  DepthScope scope(depth_);
  const ExpandedSize start = read_size_;

  std::shared_ptr<const Amf3Traits> traits;
  const bool inline_traits = (h & 3) != 1;
  int32_t traits_position = 0;
  if (!inline_traits) {
    traits = TraitsPtrByRef(h >> 2);
  } else {
    auto record = std::make_shared<Amf3Traits>();
    record->externalizable = (h & 4) != 0 ? 1 : 0;
    record->dynamic = (h & 8) != 0 ? 1 : 0;
    record->class_name = *ReadStringShared(stream);
    record->member_count = h >> 4;
    // Names are kept as they come, so a count beyond the input allocates nothing.
    for (int32_t i = 0; i < record->member_count && !refused_; ++i) {
      record->member_names.push_back(ReadStringShared(stream));
      if (stream.BytesAvailable() <= 0) break;
    }
    if (record->class_name.empty()) record->class_name = "Object";
    // The record is tabled once its names are read, at 1-based position traits_position, before
    // any member value, so nested objects and traits index after it.
    traits_table_.push_back(record);
    traits_position = TraitsTableSize();
    traits = record;
  }

  std::string class_name = traits->class_name;
  // An alias such as DSK becomes its full class name here; other names stay as they are.
  std::string full_name = AliasToClassName(class_name);
  if (!full_name.empty()) class_name = full_name;

  // Reserved after the traits but before the members, keeping the same wire order as in ReadArray.
  const int32_t position = AddObjectRef(Variant::Number(0), 0, 0);
  Variant value;
  if (traits->externalizable != 0) {
    // Only externalizable classes whose names start with flex. are decoded; for any other, the
    // value is a text naming the class.
    if (class_name.rfind("flex.", 0) == 0) {
      value = ReadExternal(stream, ShortName(class_name));
      // The message's own members (empty ones among them) are spelled out too.
      if (value.Kind() == VariantKind::kObject && value.ObjectValue()) {
        for (const DictionaryObject::Entry& entry : value.ObjectValue()->Entries())
          CountRead(1, entry.key->size());
      }
    } else {
      value = Variant::Text(kExternalError + class_name);
    }
  } else {
    ScriptDictionary members;
    members.EnsureCreated();
    for (const SharedText& name : traits->member_names) {
      // Names of traits met before are spelled out again with every object.
      if (!inline_traits) CountRead(0, name->size());
      Variant member = ReadValue(stream);
      members.SetItem(name, member);
      if (Stopped(stream)) break;
    }
    // Dynamic members follow the sealed ones as key and value pairs, up to the empty key.
    if (traits->dynamic != 0) {
      SharedText key = ReadStringShared(stream);
      while (!key->empty() && !Stopped(stream)) {
        Variant member = ReadValue(stream);
        members.SetItem(key, member);
        key = ReadStringShared(stream);
      }
    }
    value = members.ToVariant();
  }
  if (refused_) return Variant();

  AddObjectRef(value, position, 1);
  object_sizes_[static_cast<size_t>(position - 1)] = SizeSince(start, read_size_);
  // When an alias was resolved, the tabled traits are replaced by a copy carrying the full name,
  // so later traits references see that name.
  if (inline_traits && class_name != traits->class_name) {
    auto resolved = std::make_shared<Amf3Traits>(*traits);
    resolved->class_name = class_name;
    traits_table_[static_cast<size_t>(traits_position - 1)] = resolved;
  }
  return value;
}

std::string Amf3Codec::StringByRef(int32_t index) const {
  if (index < 0 || index >= StringTableSize()) return std::string();
  return *string_table_[static_cast<size_t>(index)];
}

Variant Amf3Codec::ObjectByRef(int32_t index) const {
  if (index < 0 || index >= ObjectTableSize()) return Variant();
  return object_table_[static_cast<size_t>(index)];
}

// read_size_ is reset only by a top-level ReadValue, so it sums the whole value; once Exceeds
// reports it past the bounds, the refusal is set and the readers stop.
void Amf3Codec::CountRead(uint64_t values, uint64_t text_bytes) {
  read_size_ += ExpandedSize{values, text_bytes};
  if (read_size_.Exceeds()) Refuse(kRefusedExpansion);
}

// A reference costs what its entry counted when read: an array that counted 50 values adds 50 more
// each time it is referenced. An index past the table gives the empty value and counts nothing.
Variant Amf3Codec::ReadObjectRef(int32_t index) {
  if (index < 0 || index >= ObjectTableSize()) return Variant();
  const ExpandedSize& size = object_sizes_[static_cast<size_t>(index)];
  CountRead(size.values, size.text_bytes);
  return object_table_[static_cast<size_t>(index)];
}

// Replacing changes only the value; its size in object_sizes_ is set by the caller. With replace
// set, a position outside 1..size does nothing.
int32_t Amf3Codec::AddObjectRef(const Variant& value, int32_t position, int32_t replace) {
  if (replace == 0) {
    object_table_.push_back(value);
    object_sizes_.emplace_back();
  } else if (position >= 1 && position <= ObjectTableSize()) {
    object_table_[static_cast<size_t>(position - 1)] = value;
  }
  return ObjectTableSize();
}

// A missing record has an empty class name and no flags, so ReadObject treats it as a sealed,
// non-externalizable object.
std::shared_ptr<const Amf3Traits> Amf3Codec::TraitsPtrByRef(int32_t index) const {
  if (index >= 0 && index < TraitsTableSize()) return traits_table_[static_cast<size_t>(index)];
  // A missing record still announces one value, which is read and dropped.
  static const std::shared_ptr<const Amf3Traits> missing = [] {
    auto t = std::make_shared<Amf3Traits>();
    t->member_names.push_back(EmptyShared());
    return t;
  }();
  return missing;
}

Amf3Traits Amf3Codec::TraitsByRef(int32_t index) const { return *TraitsPtrByRef(index); }

// Stores a copy behind a new shared pointer, so later changes to the caller's traits do not reach
// the table.
int32_t Amf3Codec::AddTraitsRef(const Amf3Traits& traits, int32_t position, int32_t replace) {
  if (replace == 0) {
    traits_table_.push_back(std::make_shared<const Amf3Traits>(traits));
  } else if (position >= 1 && position <= TraitsTableSize()) {
    traits_table_[static_cast<size_t>(position - 1)] = std::make_shared<const Amf3Traits>(traits);
  }
  return TraitsTableSize();
}

void Amf3Codec::WriteValue(ByteStream& stream, const Variant& value) {
  // Checked once, for the whole value: its parts are within the bounds when it is.
  if (write_depth_ == 0 && !WithinExpansionBounds(value)) {
    stream.WriteByte(kNull);
    return;
  }
  DepthScope scope(write_depth_);
  // Empty, error and other kinds go out as null; any kind not listed falls through to WriteArray.
  switch (value.Kind()) {
    case VariantKind::kOther:
    case VariantKind::kEmpty:
    case VariantKind::kError:
      WriteNull(stream, value);
      break;
    case VariantKind::kNumber:
      WriteNumber(stream, value);
      break;
    case VariantKind::kText:
      WriteText(stream, value);
      break;
    case VariantKind::kBoolean:
      WriteBoolean(stream, value);
      break;
    case VariantKind::kDate:
      WriteDate(stream, value);
      break;
    case VariantKind::kObject:
      WriteObject(stream, value);
      break;
    default:
      WriteArray(stream, value);
      break;
  }
}

void Amf3Codec::WriteNull(ByteStream& stream, const Variant&) { stream.WriteByte(kNull); }

void Amf3Codec::WriteNumber(ByteStream& stream, const Variant& value) {
  const double x = value.AsNumber();
  // Compared before truncating, so that no number outside the integer range (nor NaN) is ever
  // converted to an integer.
  if (x >= -1e-7 && x - kIntegerMax <= 1e-7) {
    const double t = std::trunc(x);
    if (std::fabs(x - t) <= 1e-7) {
      stream.WriteByte(kInteger);
      WriteU29(stream, static_cast<int32_t>(t));
      return;
    }
  }
  stream.WriteByte(kDouble);
  stream.WriteDouble(x);
}

void Amf3Codec::WriteText(ByteStream& stream, const Variant& value) {
  Bytes utf8 = TextToUtf8Bytes(value.AsText());
  if (utf8.size() > kMaxLength) {
    stream.WriteByte(kNull);
    return;
  }
  stream.WriteByte(kString);
  WriteU29(stream, static_cast<int32_t>(utf8.size() * 2 + 1));
  stream.WriteBytes(utf8);
}

void Amf3Codec::WriteBoolean(ByteStream& stream, const Variant& value) {
  stream.WriteByte(value.AsBool() ? kTrue : kFalse);
}

// The 0x01 header marks an inline date rather than a reference; the stream's date encoding
// follows.
void Amf3Codec::WriteDate(ByteStream& stream, const Variant& value) {
  stream.WriteByte(kDate);
  stream.WriteByte(0x01);
  stream.WriteDate(value.AsDate());
}

void Amf3Codec::WriteArray(ByteStream& stream, const Variant& value) {
  const size_t n = value.ArraySize();
  if (n > kMaxLength) {
    stream.WriteByte(kNull);
    return;
  }
  stream.WriteByte(kArray);
  WriteU29(stream, static_cast<int32_t>(n * 2 + 1));
  // Header 1 is the empty key that ends the associative part, which the writer leaves empty; the
  // dense elements follow.
  WriteStringBody(stream, "");
  for (size_t i = 0; i < n; ++i) WriteValue(stream, value.Element(i));
}

// Turns the value into a dictionary and picks its wire form from marker keys, in this order:
// __ByteArray__, __XmlString__, then __className__ with its __classData__. Otherwise it writes an
// anonymous sealed object of all the keys.
void Amf3Codec::WriteObject(ByteStream& stream, const Variant& value) {
  ScriptDictionary d;
  d.FromVariant(value);
  const DictionaryRef object = d.GetObject();
  // Without references a dictionary inside itself has no finite form.
  for (const DictionaryObject* open : writing_) {
    if (open == object.get()) {
      stream.WriteByte(kNull);
      return;
    }
  }
  // Pushed before any nested write so that a cycle through a child is caught; it is popped after
  // whichever branch runs.
  writing_.push_back(object.get());

  if (d.Exists("__ByteArray__")) {
    WriteByteArray(stream, d.GetBytes("__ByteArray__"));
  } else if (d.Exists("__XmlString__")) {
    WriteXml(stream, d.GetText("__XmlString__"));
  } else if (d.Exists("__className__")) {
    const std::string class_name = d.GetText("__className__");
    if (IsFlexClass(class_name)) {
      stream.WriteByte(kObject);
      WriteU29(stream, 7);  // inline object, inline traits, externalizable, no sealed members
      const std::string alias = ClassNameToAlias(class_name);
      WriteStringBody(stream, alias.empty() ? class_name : alias);
      WriteExternal(stream, d.GetVariant("__classData__"), ShortName(class_name));
    } else {
      ScriptDictionary data = d.GetDictionary("__classData__");
      const std::vector<std::string> names = data.Keys();
      if (names.size() > kMaxMembers) {
        stream.WriteByte(kNull);
      } else {
        stream.WriteByte(kObject);
        // Sealed members with inline traits: two members give header 2 * 16 + 3 = 35. All names go
        // first, then the values in the same order.
        WriteU29(stream, static_cast<int32_t>(names.size() * 16 + 3));
        WriteStringBody(stream, class_name);
        for (const auto& name : names) WriteStringBody(stream, name);
        for (const auto& name : names) WriteValue(stream, data.GetVariant(name));
      }
    }
  } else {
    const std::vector<std::string> names = d.Keys();
    if (names.size() > kMaxMembers) {
      stream.WriteByte(kNull);
    } else {
      stream.WriteByte(kObject);
      WriteU29(stream, static_cast<int32_t>(names.size() * 16 + 3));
      WriteStringBody(stream, "");
      for (const auto& name : names) WriteStringBody(stream, name);
      for (const auto& name : names) WriteValue(stream, d.GetVariant(name));
    }
  }
  writing_.pop_back();
}

std::string Amf3Codec::AliasToClassName(std::string_view alias) {
  for (const auto& a : kAliases)
    if (alias == a.alias) return a.class_name;
  return std::string();
}

std::string Amf3Codec::ClassNameToAlias(std::string_view class_name) {
  for (const auto& a : kAliases)
    if (class_name == a.class_name) return a.alias;
  return std::string();
}

bool Amf3Codec::IsFlexClass(std::string_view class_name) {
  for (const char* c : kFlexClasses)
    if (class_name == c) return true;
  return false;
}

// The codec reads the stream in place: a working copy at the same position and byte order
// would read the same bytes and end at the same position. Writes append at the end either way.
Variant ReadObject(ByteStream& stream) {
  // A fresh codec, so its tables, depth and refusal start empty for each value.
  Amf3Codec codec;
  return codec.ReadValue(stream);
}

void WriteObject(ByteStream& stream, const Variant& value) {
  Amf3Codec codec;
  codec.WriteValue(stream, value);
}
