/*
 * Measures a value as the writer and the text form would spell it out, by a depth-first walk that
 * adds every value and text byte to one ExpandedSize and gives up at the first bound passed.
 */
#include "amf3/expansion_bounds.h"

#include <algorithm>
#include <vector>

#include "amf3/script_dictionary.h"

namespace {

class SizeWalk {
 public:
  // False as soon as the size passes a bound.
  bool Value(const Variant& v) {
    ++size_.values;
    if (size_.Exceeds()) return false;
    switch (v.Kind()) {
      case VariantKind::kText:
        size_.text_bytes += v.TextValue().size();
        return !size_.Exceeds();
      case VariantKind::kObject:
        return Dictionary(v.ObjectValue());
      default:
        break;
    }
    if (!v.IsArray()) return true;
    // Byte arrays count one per element without visiting the elements.
    if (v.IsBytes()) {
      size_.values += v.ArraySize();
      return !size_.Exceeds();
    }
    const size_t n = v.ArraySize();
    for (size_t i = 0; i < n; ++i)
      if (!Value(v.Element(i))) return false;
    return true;
  }

 private:
  bool Dictionary(const DictionaryRef& object) {
    if (!object) return true;
    // A dictionary already open on the current path adds nothing more; Value has counted it once
    // already, as the null written in its place.
    if (std::find(open_.begin(), open_.end(), object.get()) != open_.end()) return true;
    open_.push_back(object.get());
    const DictionaryRef hold = object;
    bool within = true;
    for (size_t i = 0; within && i < hold->Entries().size(); ++i) {
      const DictionaryObject::Entry& entry = hold->Entries()[i];
      size_.text_bytes += entry.key->size();
      within = !size_.Exceeds() && Value(entry.value);
    }
    open_.pop_back();
    return within;
  }

  ExpandedSize size_;
  std::vector<const DictionaryObject*> open_;
};

}  // namespace

bool WithinExpansionBounds(const Variant& value) { return SizeWalk().Value(value); }
