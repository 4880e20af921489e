#pragma once
// The value that the object codec and its dictionary hand each other. Texts, numbers, booleans,
// dates and arrays are values; an object is a shared reference to a dictionary.
//
// The payloads of texts, bytes and arrays are immutable and shared between copies, so copying a
// value (which the codec does for every reference it resolves) costs the same whatever its size.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class DictionaryObject;
using DictionaryRef = std::shared_ptr<DictionaryObject>;
using SharedText = std::shared_ptr<const std::string>;

enum class VariantKind : int32_t {
  kOther = -1,  // a value of any other kind (a null, for one)
  kEmpty = 0,
  kNumber = 1,
  kText = 2,
  kBoolean = 3,
  kDate = 4,  // an OLE date-time: days since 1899-12-30
  kObject = 5,
  kError = 6,
  kNumberArray = 7,  // doubles, or bytes held as 8-bit numbers
  kTextArray = 8,
  kBooleanArray = 9,
  kDateArray = 10,
  kObjectArray = 11,
  kErrorArray = 12,
  kVariantArray = 13,
};

class Variant {
 public:
  Variant() = default;  // empty

  static Variant Number(double value);
  static Variant Text(std::string_view text);
  static Variant Text(SharedText text);
  static Variant Boolean(bool value);
  static Variant Date(double date);
  // No object gives an empty value.
  static Variant Object(DictionaryRef object);
  static Variant Error(int32_t code = 0);
  static Variant Other();
  static Variant FromBytes(std::string_view bytes);
  static Variant NumberArray(const std::vector<double>& values);
  static Variant TextArray(const std::vector<std::string>& values);
  static Variant BooleanArray(const std::vector<bool>& values);
  static Variant DateArray(const std::vector<double>& dates);
  static Variant ObjectArray(const std::vector<DictionaryRef>& objects);
  static Variant ErrorArray(size_t count);
  static Variant VariantArray(std::vector<Variant> elements);

  VariantKind Kind() const { return kind_; }
  int32_t KindNumber() const { return static_cast<int32_t>(kind_); }
  bool IsArray() const { return KindNumber() >= 7; }
  bool IsBytes() const { return bytes_; }

  // Arrays: elements counted from 0 here. A byte array's elements are numbers 0..255.
  size_t ArraySize() const;
  Variant Element(size_t index) const;
  std::vector<Variant> Elements() const;

  // The payload as stored, for a value of the matching kind.
  double NumberValue() const { return number_; }
  const std::string& TextValue() const;
  const SharedText& SharedTextValue() const { return text_; }
  const DictionaryRef& ObjectValue() const { return object_; }

  // Conversions of the dictionary's typed getters: a value of the requested kind unchanged;
  // another value that is no array as OLE Automation converts it (empty gives 0, the empty text,
  // false, 1899-12-30 00:00:00; numbers and texts convert into each other); arrays of another
  // kind and failed conversions give 0, the empty text, empty bytes, false, 0100-01-01 00:00:00
  // or no object.
  double AsNumber() const;
  std::string AsText() const;
  bool AsBool() const;
  double AsDate() const;
  std::string AsBytes() const;
  DictionaryRef AsObject() const;

 private:
  static Variant MakeArray(VariantKind kind, std::vector<Variant> elements);

  VariantKind kind_ = VariantKind::kEmpty;
  bool bytes_ = false;
  double number_ = 0;  // number, date, boolean (0 or 1), error code
  SharedText text_;    // text, or the bytes of a byte array
  DictionaryRef object_;
  std::shared_ptr<const std::vector<Variant>> elements_;
};

// OLE date-times.
constexpr double kOleDateMin = -657434.0;  // 0100-01-01 00:00:00, also the failed conversion
constexpr double kOleDateMax = 2958465.0;  // 9999-12-31, whose whole day is in range

struct DateParts {
  int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
// To the nearest second. A value that is no number or lies outside 0100-01-01 to 9999-12-31
// gives the parts of 0100-01-01 00:00:00.
DateParts OleDateToParts(double date);
// Whether the parts name a real date and time of day (years 100 to 9999).
bool PartsToOleDate(const DateParts& parts, double* date);

// Formats as printf's "%.13g" does, but with an exponent of at least three digits (1e+020).
std::string FormatNumber13(double value);
