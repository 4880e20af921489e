/*
 * Implements the value type passed between the object codec and its dictionary. Each static
 * factory sets one kind tag and the matching payload field, and the As* getters convert a stored
 * value into the requested kind following OLE Automation's rules. Text, byte and array payloads
 * sit behind shared pointers to const data, so copies share them. A byte array reuses the text
 * payload, flagged by bytes_, and hands out each byte as a Number element when read. Date
 * conversions go through DateParts and the civil-day arithmetic, shifted by the day count between
 * the OLE epoch and 1970-01-01.
 */
#include "amf3/variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// TextValue returns this reference for values without a text payload; being a function-local
// static, it stays valid for the whole run.
const std::string& EmptyText() {
  static const std::string empty;
  return empty;
}

// Only spaces and tabs are stripped, so a newline or other whitespace stays in place and makes the
// number and date parsers fail.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number with an optional sign, fraction and exponent, blanks around it allowed.
// "inf", "nan", hexadecimal and numbers beyond the double range do not read.
bool ParseNumberText(std::string_view text, double* out) {
  std::string_view s = Trim(text);
  // from_chars rejects a leading '+', so it is dropped here before the check on the first
  // character.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  size_t first = s.front() == '-' ? 1 : 0;
  // Requiring a digit or '.' after the optional minus keeps from_chars from accepting "inf",
  // "infinity" or "nan".
  if (first >= s.size() || !(IsDigit(s[first]) || s[first] == '.')) return false;
  double value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // The whole trimmed text must be consumed, so "12abc" fails, and a value too large for a double
  // fails through ec.
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return false;
  *out = value;
  return true;
}

// Folds only ASCII letters; any other byte must match exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Reads up to max_digits decimal digits at s[*i]; false when there are none.
bool ReadInt(std::string_view s, size_t* i, int max_digits, int32_t* out) {
  int32_t v = 0;
  int n = 0;
  // Digits past max_digits are left unread, so the separator check that follows fails on them: in
  // "2024-123-4" the month reads 12, and then '3' is not '-'.
  while (*i < s.size() && IsDigit(s[*i]) && n < max_digits) {
    v = v * 10 + (s[*i] - '0');
    ++*i;
    ++n;
  }
  *out = v;
  return n > 0;
}

// "Y-M-D", "Y/M/D", either followed by "H:M" or "H:M:S", or a time of day alone.
bool ParseDateText(std::string_view text, double* out) {
  std::string_view s = Trim(text);
  // The date defaults to 1899-12-30, day 0 of OLE dates, so a time alone such as "6:30" gives 6.5
  // / 24, about 0.2708.
  DateParts p;
  p.year = 1899;
  p.month = 12;
  p.day = 30;
  size_t i = 0;
  int32_t a = 0;
  // The first number is the year when '-' or '/' follows it; otherwise it is the hour of a time
  // alone.
  if (!ReadInt(s, &i, 5, &a)) return false;
  if (i < s.size() && (s[i] == '-' || s[i] == '/')) {
    // The same separator must appear twice, so "2024-1/2" fails.
    char sep = s[i++];
    p.year = a;
    if (!ReadInt(s, &i, 2, &p.month) || i >= s.size() || s[i++] != sep ||
        !ReadInt(s, &i, 2, &p.day))
      return false;
    // A date with nothing after it means midnight.
    if (i == s.size()) return PartsToOleDate(p, out);
    // At least one space or tab must separate the date from its time.
    if (s[i] != ' ' && s[i] != '\t') return false;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (!ReadInt(s, &i, 2, &a)) return false;
  }
  p.hour = a;
  // A time needs an hour and a minute. Seconds are optional, and nothing may follow them, so
  // "1:02:03 PM" fails.
  if (i >= s.size() || s[i++] != ':' || !ReadInt(s, &i, 2, &p.minute)) return false;
  if (i < s.size()) {
    if (s[i++] != ':' || !ReadInt(s, &i, 2, &p.second)) return false;
  }
  if (i != s.size()) return false;
  return PartsToOleDate(p, out);
}

// Each bound lies one day beyond its constant and is exclusive, because a fraction can extend a
// whole day. For example, -657434.5 is noon on 0100-01-01 (negative fractions count forward), and
// 2958465.5 is noon on 9999-12-31.
bool DateInRange(double date) { return date > kOleDateMin - 1.0 && date < kOleDateMax + 1.0; }

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Moving January and February to the end of the previous year puts the leap day last, so the day
  // of the year counts from March 1.
  y -= m <= 2 ? 1 : 0;
  // For negative years, subtracting 399 makes the division round down rather than toward zero.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // (153 * month-from-March + 2) / 5 gives the days before that month: 0 for March, 31 for April.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Worked example for 1970-01-01: y = 1969, era = 4, yoe = 369, doy = 306, doe = 135080, and 4 *
  // 146097 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil: day 0 gives 1970-01-01, and -25569 gives 1899-12-30.
void CivilFromDays(int64_t z, int32_t* year, int32_t* month, int32_t* day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The three divisions remove the leap days inside the 400-year era, so that dividing by 365
  // gives the year within the era.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp + (mp < 10 ? 3 : -9);
  *year = static_cast<int32_t>(yoe + era * 400 + (m <= 2 ? 1 : 0));
  *month = static_cast<int32_t>(m);
  *day = static_cast<int32_t>(d);
}

// Adding this to the result of DaysFromCivil turns days since 1970-01-01 into OLE days, since
// DaysFromCivil(1899, 12, 30) is -25569.
constexpr int64_t kOleEpochDays = 25569;  // 1899-12-30 to 1970-01-01

// As OLE Automation writes a date-time for the Chinese locale: "2024/1/2 3:04:05"; the date
// alone at midnight, the time alone on 1899-12-30.
std::string DateToVariantText(double date) {
  DateParts p = OleDateToParts(date);
  char buf[64];
  bool has_time = p.hour != 0 || p.minute != 0 || p.second != 0;
  // The date part is dropped only for 1899-12-30 and the time part only at midnight. Date 0 has
  // neither, so it falls through to the date form "1899/12/30", while 0.25 prints "6:00:00".
  bool has_date = !(p.year == 1899 && p.month == 12 && p.day == 30);
  if (has_date && has_time)
    std::snprintf(buf, sizeof buf, "%d/%d/%d %d:%02d:%02d", p.year, p.month, p.day, p.hour,
                  p.minute, p.second);
  else if (has_time)
    std::snprintf(buf, sizeof buf, "%d:%02d:%02d", p.hour, p.minute, p.second);
  else
    std::snprintf(buf, sizeof buf, "%d/%d/%d", p.year, p.month, p.day);
  // snprintf always terminates buf, and every format here fits in 64 bytes.
  return buf;
}

// As OLE Automation writes a double: at most 15 significant digits.
std::string NumberToVariantText(double value) {
  char buf[64];
  // "%.15G" writes an uppercase exponent and drops trailing zeros: 1e20 prints "1E+20", 0.1 prints
  // "0.1" and 1.0 / 3 prints "0.333333333333333".
  std::snprintf(buf, sizeof buf, "%.15G", value);
  return buf;
}

}  // namespace

Variant Variant::Number(double value) {
  Variant v;
  v.kind_ = VariantKind::kNumber;
  v.number_ = value;
  return v;
}

Variant Variant::Text(std::string_view text) {
  // Copies the viewed characters into a newly allocated shared string.
  return Text(std::make_shared<const std::string>(text));
}

Variant Variant::Text(SharedText text) {
  Variant v;
  v.kind_ = VariantKind::kText;
  // A null pointer becomes an empty string, so text_ is never null for a kText value; AsNumber,
  // AsText and AsBool dereference it without a check.
  v.text_ = text ? std::move(text) : std::make_shared<const std::string>();
  return v;
}

Variant Variant::Boolean(bool value) {
  Variant v;
  v.kind_ = VariantKind::kBoolean;
  // True is stored as 1. AsNumber and AsDate turn it into OLE's -1, and AsBool reads any nonzero
  // value as true.
  v.number_ = value ? 1 : 0;
  return v;
}

Variant Variant::Date(double date) {
  Variant v;
  v.kind_ = VariantKind::kDate;
  v.number_ = date;
  return v;
}

Variant Variant::Object(DictionaryRef object) {
  Variant v;
  // A null reference yields an empty value, not a kObject whose object_ is null.
  if (!object) return v;
  v.kind_ = VariantKind::kObject;
  v.object_ = std::move(object);
  return v;
}

Variant Variant::Error(int32_t code) {
  Variant v;
  v.kind_ = VariantKind::kError;
  v.number_ = code;
  return v;
}

Variant Variant::Other() {
  Variant v;
  v.kind_ = VariantKind::kOther;
  return v;
}

// The bytes go into text_ under kind kNumberArray, and elements_ stays null; bytes_ tells
// ArraySize, Element and Elements to read text_ instead.
Variant Variant::FromBytes(std::string_view bytes) {
  Variant v;
  v.kind_ = VariantKind::kNumberArray;
  v.bytes_ = true;
  v.text_ = std::make_shared<const std::string>(bytes);
  return v;
}

namespace {
template <typename T, typename Make>
std::vector<Variant> MapElements(const std::vector<T>& values, Make make) {
  std::vector<Variant> out;
  // One reservation sized to the input avoids reallocating while the elements are appended.
  out.reserve(values.size());
  for (const auto& value : values) out.push_back(make(value));
  return out;
}
}  // namespace

Variant Variant::MakeArray(VariantKind kind, std::vector<Variant> elements) {
  Variant v;
  v.kind_ = kind;
  v.elements_ = std::make_shared<const std::vector<Variant>>(std::move(elements));
  return v;
}

Variant Variant::NumberArray(const std::vector<double>& values) {
  return MakeArray(VariantKind::kNumberArray, MapElements(values, Number));
}

Variant Variant::TextArray(const std::vector<std::string>& values) {
  // Text is overloaded, so naming it would leave Make undeducible; the lambda picks the
  // string_view version.
  return MakeArray(VariantKind::kTextArray,
                   MapElements(values, [](const std::string& x) { return Text(x); }));
}

Variant Variant::BooleanArray(const std::vector<bool>& values) {
  return MakeArray(VariantKind::kBooleanArray, MapElements(values, Boolean));
}

Variant Variant::DateArray(const std::vector<double>& dates) {
  return MakeArray(VariantKind::kDateArray, MapElements(dates, Date));
}

Variant Variant::ObjectArray(const std::vector<DictionaryRef>& objects) {
  return MakeArray(VariantKind::kObjectArray, MapElements(objects, Object));
}

Variant Variant::ErrorArray(size_t count) {
  // Every element is Error(0).
  return MakeArray(VariantKind::kErrorArray, std::vector<Variant>(count, Error()));
}

Variant Variant::VariantArray(std::vector<Variant> elements) {
  return MakeArray(VariantKind::kVariantArray, std::move(elements));
}

size_t Variant::ArraySize() const {
  if (!IsArray()) return 0;
  // A byte array's size is its byte count, because elements_ is null for it.
  if (bytes_) return text_->size();
  return elements_->size();
}

Variant Variant::Element(size_t index) const {
  if (index >= ArraySize()) return Variant();
  // The cast to unsigned char makes a byte of 255 read as 255 rather than -1.
  if (bytes_) return Number(static_cast<unsigned char>((*text_)[index]));
  return (*elements_)[index];
}

std::vector<Variant> Variant::Elements() const {
  if (!IsArray()) return {};
  // Copying the vector copies only each element's shared payload pointers, not the payloads
  // themselves.
  if (!bytes_) return *elements_;
  std::vector<Variant> out;
  out.reserve(text_->size());
  for (unsigned char b : *text_) out.push_back(Number(b));
  return out;
}

// text_ is null for kinds other than text and byte arrays, which then get the shared empty string.
const std::string& Variant::TextValue() const { return text_ ? *text_ : EmptyText(); }

double Variant::AsNumber() const {
  switch (kind_) {
    case VariantKind::kNumber:
    case VariantKind::kDate:
      return number_;
    case VariantKind::kBoolean:
      return number_ != 0 ? -1 : 0;  // OLE's true is -1
    case VariantKind::kText: {
      double value = 0;
      // Text that does not parse whole, such as "abc" or "1,5", gives 0.
      return ParseNumberText(*text_, &value) ? value : 0;
    }
    default:
      return 0;
  }
}

std::string Variant::AsText() const {
  switch (kind_) {
    case VariantKind::kText:
      return *text_;
    case VariantKind::kNumber:
      return NumberToVariantText(number_);
    case VariantKind::kBoolean:
      return number_ != 0 ? "-1" : "0";  // OLE writes a boolean as its number without flags
    case VariantKind::kDate:
      return DateToVariantText(number_);
    default:
      // Empty values, objects, errors, other values and arrays all give the empty text.
      return std::string();
  }
}

bool Variant::AsBool() const {
  switch (kind_) {
    case VariantKind::kBoolean:
    case VariantKind::kNumber:
    case VariantKind::kDate:
      // Any nonzero value, such as 0.5 or a date, is true.
      return number_ != 0;
    case VariantKind::kText: {
      std::string_view s = Trim(*text_);
      // After trimming, "true" and "false" are matched in any case. Other text reads as a number,
      // nonzero being true; text that does not parse is false.
      if (EqualsIgnoringCase(s, "true")) return true;
      if (EqualsIgnoringCase(s, "false")) return false;
      double value = 0;
      return ParseNumberText(s, &value) && value != 0;
    }
    default:
      return false;
  }
}

double Variant::AsDate() const {
  switch (kind_) {
    case VariantKind::kDate:
      return number_;
    case VariantKind::kEmpty:
      return 0;
    case VariantKind::kNumber:
      // A number outside the date range gives the failed-conversion date rather than being clamped
      // to the nearest bound.
      return DateInRange(number_) ? number_ : kOleDateMin;
    case VariantKind::kBoolean:
      // True becomes -1, which is 1899-12-29 00:00.
      return number_ != 0 ? -1 : 0;
    case VariantKind::kText: {
      double date = 0;
      return ParseDateText(*text_, &date) ? date : kOleDateMin;
    }
    default:
      return kOleDateMin;
  }
}

std::string Variant::AsBytes() const { return bytes_ ? *text_ : std::string(); }

DictionaryRef Variant::AsObject() const {
  return kind_ == VariantKind::kObject ? object_ : nullptr;
}

DateParts OleDateToParts(double date) {
  if (!std::isfinite(date) || !DateInRange(date)) date = kOleDateMin;
  double whole = std::trunc(date);
  // trunc rounds toward zero, so -1.25 gives day -1 and the fraction 0.25.
  int64_t days = static_cast<int64_t>(whole);
  // Before 1899-12-30 the fraction still counts forward from midnight: -1.25 is 1899-12-29 06:00.
  int64_t seconds = std::llround(std::fabs(date - whole) * 86400.0);
  // Rounding can reach a full day (0.9999999 gives 86400 s), which then carries into the next day.
  // On 9999-12-31 no next day is in range, so the time is clamped to 23:59:59.
  if (seconds >= 86400) {
    if (days + 1 <= static_cast<int64_t>(kOleDateMax)) {
      days += 1;
      seconds = 0;
    } else {
      seconds = 86399;
    }
  }
  DateParts p;
  // Subtracting the epoch offset gives days since 1970-01-01, the input CivilFromDays expects.
  CivilFromDays(days - kOleEpochDays, &p.year, &p.month, &p.day);
  p.hour = static_cast<int32_t>(seconds / 3600);
  p.minute = static_cast<int32_t>(seconds / 60 % 60);
  p.second = static_cast<int32_t>(seconds % 60);
  return p;
}

bool PartsToOleDate(const DateParts& p, double* date) {
  static const int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Years outside 100 to 9999, months outside 1 to 12 and days below 1 are rejected before the
  // month table is indexed.
  if (p.year < 100 || p.year > 9999 || p.month < 1 || p.month > 12 || p.day < 1) return false;
  bool leap = (p.year % 4 == 0 && p.year % 100 != 0) || p.year % 400 == 0;
  int month_days = kDaysInMonth[p.month - 1] + (p.month == 2 && leap ? 1 : 0);
  if (p.day > month_days || p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59 ||
      p.second < 0 || p.second > 59)
    return false;
  int64_t days = DaysFromCivil(p.year, p.month, p.day) + kOleEpochDays;
  double fraction = (p.hour * 3600 + p.minute * 60 + p.second) / 86400.0;
  *date = days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
  return true;
}

std::string FormatNumber13(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.13g", value);
  std::string s = buf;
  size_t e = s.find('e');
  // Text without an exponent is returned unchanged, and so is a malformed exponent whose sign
  // would be past the end.
  if (e == std::string::npos || e + 2 > s.size()) return s;
  size_t digits = s.size() - (e + 2);
  // The exponent digits start after 'e' and its sign, so "1e+20" becomes "1e+020"; an exponent
  // already three digits long stays as it is.
  if (digits < 3) s.insert(e + 2, 3 - digits, '0');
  return s;
}
