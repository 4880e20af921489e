/*
 * Renders dictionaries, arrays and single values as JSON-like text. Each entry point first turns a
 * value beyond the expansion bounds into "null", settles the escape mode and hands the value to a
 * TextWriter, which recurses through Dictionary, Value and Array into one output string. The
 * writer keeps the dictionaries it is inside so that a cycle is written as null. It stops adding
 * entries once the output passes the text bound, and then the whole result becomes "null". Dates
 * are written through DateToText with GBK unit characters.
 */
#include "amf3/dictionary_text.h"

#include <cstdio>
#include <vector>

#include "amf3/expansion_bounds.h"
#include "amf3/script_dictionary.h"
#include "platform/text_codec.h"

namespace {

// The characters of the date text in GBK, spelled as bytes so that every compiler yields them.
constexpr const char kYear[] = "\xC4\xEA";    // 年
constexpr const char kMonth[] = "\xD4\xC2";   // 月
constexpr const char kDay[] = "\xC8\xD5";     // 日
constexpr const char kHour[] = "\xCA\xB1";    // 时
constexpr const char kMinute[] = "\xB7\xD6";  // 分
constexpr const char kSecond[] = "\xC3\xEB";  // 秒

// A mode is used only when it is given and in 0..3: mode 5, or mode 2 not given, both become 0.
int32_t SettleMode(int32_t mode, bool given) { return given && mode >= 0 && mode <= 3 ? mode : 0; }

class TextWriter {
 public:
  explicit TextWriter(int32_t mode) : mode_(mode) {}

  // A null dictionary writes {}, and one already open further up writes null.
  void Dictionary(const DictionaryRef& object) {
    if (!object) {
      out_ += "{}";
      return;
    }
    for (const DictionaryObject* open : open_) {
      if (open == object.get()) {
        out_ += "null";
        return;
      }
    }
    open_.push_back(object.get());
    // Keep the dictionary alive and its entries stable while they are written, whatever the
    // nested values hold.
    DictionaryRef hold = object;
    const auto& entries = hold->Entries();
    out_ += '{';
    // Stops between entries once the output is over the bound; Take then discards the partial
    // text.
    for (size_t i = 0; i < entries.size() && !Over(); ++i) {
      if (i > 0) out_ += ',';
      out_ += '"';
      out_ += Key(*entries[i].key);
      out_ += "\":";
      Value(entries[i].value);
    }
    out_ += '}';
    open_.pop_back();
  }

  void Value(const Variant& v) {
    if (Over()) return;
    switch (v.Kind()) {
      case VariantKind::kOther:
      case VariantKind::kEmpty:
      case VariantKind::kError:
        out_ += "null";
        break;
      case VariantKind::kNumber:
        out_ += FormatNumber13(v.NumberValue());
        break;
      case VariantKind::kText:
        out_ += '"';
        out_ += TextValue(v.TextValue());
        out_ += '"';
        break;
      case VariantKind::kBoolean:
        out_ += v.AsBool() ? "true" : "false";
        break;
      case VariantKind::kDate:
        out_ += '"';
        out_ += DateToText(v.NumberValue());
        out_ += '"';
        break;
      case VariantKind::kObject:
        Dictionary(v.ObjectValue());
        break;
      default:
        Array(v);
        break;
    }
  }

  void Array(const Variant& v) {
    out_ += '[';
    size_t n = v.ArraySize();
    for (size_t i = 0; i < n && !Over(); ++i) {
      if (i > 0) out_ += ',';
      Value(v.Element(i));
    }
    out_ += ']';
  }

  // The escapes can make a text within the bounds up to six times as long as it is; the text
  // form stops at the bound itself.
  bool Over() const { return out_.size() > kMaxExpandedTextBytes; }
  // Output past the bound is replaced by null as a whole, never cut short.
  std::string Take() { return Over() ? std::string("null") : std::move(out_); }

 private:
  std::string Key(const std::string& key) const {
    if (mode_ == 1) return EscapeText(key);
    if (mode_ == 3) return UnicodeEscapeText(key);
    return key;
  }

  std::string TextValue(const std::string& text) const {
    if (mode_ == 1) return EscapeText(text);
    if (mode_ >= 2) return UnicodeEscapeText(text);
    return text;
  }

  int32_t mode_;
  std::string out_;
  std::vector<const DictionaryObject*> open_;
};

}  // namespace

// A null object skips the bound check and becomes {}.
std::string DictionaryToText(const DictionaryRef& object, int32_t escape_mode, bool mode_given) {
  if (object && !WithinExpansionBounds(Variant::Object(object))) return "null";
  TextWriter w(SettleMode(escape_mode, mode_given));
  w.Dictionary(object);
  return w.Take();
}

std::string ValueToText(const Variant& value, int32_t escape_mode, bool mode_given) {
  if (!WithinExpansionBounds(value)) return "null";
  TextWriter w(SettleMode(escape_mode, mode_given));
  w.Value(value);
  return w.Take();
}

std::string ArrayToText(const Variant& value, int32_t escape_mode) {
  if (!WithinExpansionBounds(value)) return "null";
  TextWriter w(SettleMode(escape_mode, true));
  w.Array(value);
  return w.Take();
}

// Escapes backslash, quote, slash and five control characters, so a/b becomes a\/b; other bytes
// below 0x80 are copied as they are.
std::string EscapeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      // A double-byte character: its second byte may look like a backslash or a slash.
      out += text[i];
      if (i + 1 < text.size()) out += text[++i];
      continue;
    }
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '/':
        out += "\\/";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        out += static_cast<char>(c);
        break;
    }
  }
  return out;
}

std::string UnicodeEscapeText(std::string_view text) {
  std::string out;
  if (text.empty()) return out;
  char buf[8];
  for (char16_t unit : TextToWide(text)) {
    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(unit));
    out += buf;
  }
  return out;
}

// Appends time parts up to the last nonzero one: nonzero seconds give hour, minute and second;
// hour 9 with zero minutes and seconds gives only the hour; midnight gives the date alone.
std::string DateToText(double date) {
  DateParts p = OleDateToParts(date);
  std::string out = std::to_string(p.year) + kYear + std::to_string(p.month) + kMonth +
                    std::to_string(p.day) + kDay;
  if (p.second != 0) {
    out += std::to_string(p.hour) + kHour + std::to_string(p.minute) + kMinute +
           std::to_string(p.second) + kSecond;
  } else if (p.minute != 0) {
    out += std::to_string(p.hour) + kHour + std::to_string(p.minute) + kMinute;
  } else if (p.hour != 0) {
    out += std::to_string(p.hour) + kHour;
  }
  return out;
}
