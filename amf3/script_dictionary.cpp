/*
 * Implements the ordered dictionary and its wrapper. DictionaryObject keeps its entries in a
 * vector in insertion order plus an ordered map from key to vector position, and every change must
 * leave each map position pointing at the entry with that key. ScriptDictionary holds a
 * DictionaryRef that it creates empty on first use; copies and ToVariant share that same object,
 * so a change through one shows through all. Typed setters go through SetItem, typed getters
 * through GetItem, and array getters through ConvertElements.
 */
#include "amf3/script_dictionary.h"

#include "amf3/dictionary_text.h"

const Variant* DictionaryObject::Find(std::string_view key) const {
  auto it = index_.find(key);
  // The pointer lasts only until the next Set that adds a key, Remove or RemoveAll, since each can
  // move the entries.
  return it == index_.end() ? nullptr : &entries_[it->second].value;
}

// Looks the key up first so that replacing a value makes no new key text.
void DictionaryObject::Set(std::string_view key, Variant value) {
  auto it = index_.find(key);
  if (it != index_.end()) {
    entries_[it->second].value = std::move(value);
    return;
  }
  Set(std::make_shared<const std::string>(key), std::move(value));
}

void DictionaryObject::Set(const SharedText& key, Variant value) {
  auto it = index_.find(*key);
  if (it != index_.end()) {
    entries_[it->second].value = std::move(value);
    return;
  }
  entries_.push_back(Entry{key, std::move(value)});
  // The map's view points into the shared key text, and the position is that of the entry just
  // appended.
  index_.emplace(std::string_view(*key), entries_.size() - 1);
}

void DictionaryObject::Remove(std::string_view key) {
  auto it = index_.find(key);
  if (it == index_.end()) return;
  size_t pos = it->second;
  index_.erase(it);
  // The value may hold the last reference to a dictionary that refers back here; let it go
  // only once this dictionary is consistent again.
  Entry removed = std::move(entries_[pos]);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(pos));
  // Entries after the removed one moved down one place; for example removing b from a, b, c turns
  // c's position 2 into 1.
  for (auto& [k, i] : index_)
    if (i > pos) --i;
}

void DictionaryObject::RemoveAll() {
  // The entries move out and the index is cleared before their values are let go at return, so the
  // dictionary is already empty and consistent by then.
  std::vector<Entry> removed;
  removed.swap(entries_);
  index_.clear();
}

bool DictionaryObject::Rename(std::string_view key, std::string_view new_key) {
  auto it = index_.find(key);
  // Renaming a key to itself returns false, because the new key counts as present.
  if (it == index_.end() || index_.count(new_key) != 0) return false;
  size_t pos = it->second;
  // The old index entry goes before the key text is replaced, since its view points into that old
  // text.
  index_.erase(it);
  entries_[pos].key = std::make_shared<const std::string>(new_key);
  // The entry keeps its position, so the order of keys is unchanged.
  index_.emplace(std::string_view(*entries_[pos].key), pos);
  return true;
}

void ScriptDictionary::EnsureCreated() {
  if (!object_) object_ = std::make_shared<DictionaryObject>();
}

DictionaryRef ScriptDictionary::GetObject() {
  EnsureCreated();
  return object_;
}

void ScriptDictionary::SetObject(DictionaryRef object) {
  EnsureCreated();
  // A null object is replaced by a new empty dictionary, so the wrapper never holds null after
  // this call.
  object_ = object ? std::move(object) : std::make_shared<DictionaryObject>();
}

Variant ScriptDictionary::ToVariant() {
  EnsureCreated();
  return Variant::Object(object_);
}

// Shares the variant's dictionary; when AsObject yields null the wrapper gets an empty one of its
// own.
void ScriptDictionary::FromVariant(const Variant& value) { SetObject(value.AsObject()); }

int32_t ScriptDictionary::Count() {
  EnsureCreated();
  return static_cast<int32_t>(object_->Count());
}

bool ScriptDictionary::Exists(std::string_view key) {
  EnsureCreated();
  return object_->Exists(key);
}

int32_t ScriptDictionary::Items(std::vector<Variant>& out) {
  EnsureCreated();
  out.clear();
  // Values come out in key order.
  for (const auto& e : object_->Entries()) out.push_back(e.value);
  return static_cast<int32_t>(out.size());
}

int32_t ScriptDictionary::Keys(std::vector<std::string>& out) {
  EnsureCreated();
  out.clear();
  for (const auto& e : object_->Entries()) out.push_back(*e.key);
  return static_cast<int32_t>(out.size());
}

std::vector<std::string> ScriptDictionary::Keys() {
  std::vector<std::string> out;
  Keys(out);
  return out;
}

void ScriptDictionary::Remove(std::string_view key) {
  EnsureCreated();
  object_->Remove(key);
}

void ScriptDictionary::RemoveAll() {
  EnsureCreated();
  object_->RemoveAll();
}

void ScriptDictionary::RenameKey(std::string_view key, std::string_view new_key) {
  EnsureCreated();
  object_->Rename(key, new_key);
}

void ScriptDictionary::SetItem(std::string_view key, const Variant& value) {
  // An empty key returns before EnsureCreated, so a wrapper without an object stays without one.
  if (key.empty()) return;
  EnsureCreated();
  object_->Set(key, value);
}

void ScriptDictionary::SetItem(const SharedText& key, const Variant& value) {
  // A null shared key is ignored as well as an empty one.
  if (!key || key->empty()) return;
  EnsureCreated();
  object_->Set(key, value);
}

void ScriptDictionary::SetText(std::string_view key, std::string_view text) {
  SetItem(key, Variant::Text(text));
}

void ScriptDictionary::SetNumber(std::string_view key, double value) {
  SetItem(key, Variant::Number(value));
}

void ScriptDictionary::SetBytes(std::string_view key, std::string_view bytes) {
  SetItem(key, Variant::FromBytes(bytes));
}

void ScriptDictionary::SetBool(std::string_view key, bool value) {
  SetItem(key, Variant::Boolean(value));
}

void ScriptDictionary::SetDate(std::string_view key, double date) {
  SetItem(key, Variant::Date(date));
}

void ScriptDictionary::SetVariantObject(std::string_view key, DictionaryRef object) {
  SetItem(key, Variant::Object(std::move(object)));
}

void ScriptDictionary::SetDictionary(std::string_view key, ScriptDictionary& dictionary) {
  SetVariantObject(key, dictionary.GetObject());
}

void ScriptDictionary::SetArray(std::string_view key, const std::vector<double>& values) {
  SetItem(key, Variant::NumberArray(values));
}

void ScriptDictionary::SetArray2(std::string_view key, const std::vector<std::string>& texts) {
  SetItem(key, Variant::TextArray(texts));
}

void ScriptDictionary::SetArray3(std::string_view key, const std::vector<DictionaryRef>& objects) {
  SetItem(key, Variant::ObjectArray(objects));
}

void ScriptDictionary::SetArray4(std::string_view key, const std::vector<bool>& values) {
  SetItem(key, Variant::BooleanArray(values));
}

void ScriptDictionary::SetArray5(std::string_view key, const std::vector<double>& dates) {
  SetItem(key, Variant::DateArray(dates));
}

void ScriptDictionary::SetDictionaryArray(std::string_view key,
                                          std::vector<ScriptDictionary>& dictionaries) {
  std::vector<Variant> elements;
  elements.reserve(dictionaries.size());
  // Each wrapper without an object gets one created here, and the array shares those dictionaries.
  for (auto& d : dictionaries) elements.push_back(Variant::Object(d.GetObject()));
  SetVariantArray(key, std::move(elements));
}

void ScriptDictionary::SetVariantArray(std::string_view key, std::vector<Variant> values) {
  SetItem(key, Variant::VariantArray(std::move(values)));
}

void ScriptDictionary::SetEmpty(std::string_view key) { SetItem(key, Variant()); }

void ScriptDictionary::SetEmptyArray(std::string_view key, int32_t count) {
  // Otherwise count empty Variants, so zero stores an empty array.
  if (count < 0) return;
  SetVariantArray(key, std::vector<Variant>(static_cast<size_t>(count)));
}

Variant ScriptDictionary::GetItem(std::string_view key) {
  EnsureCreated();
  const Variant* v = object_->Find(key);
  // A missing key is not added, but the wrapper's own dictionary is created.
  return v ? *v : Variant();
}

int32_t ScriptDictionary::GetType(std::string_view key) { return GetItem(key).KindNumber(); }
std::string ScriptDictionary::GetText(std::string_view key) { return GetItem(key).AsText(); }
double ScriptDictionary::GetNumber(std::string_view key) { return GetItem(key).AsNumber(); }
std::string ScriptDictionary::GetBytes(std::string_view key) { return GetItem(key).AsBytes(); }
bool ScriptDictionary::GetBool(std::string_view key) { return GetItem(key).AsBool(); }
double ScriptDictionary::GetDate(std::string_view key) { return GetItem(key).AsDate(); }

DictionaryRef ScriptDictionary::GetObjectItem(std::string_view key) {
  return GetItem(key).AsObject();
}

// Shares the nested dictionary; SetObject gives a new empty one when the item is no object.
ScriptDictionary ScriptDictionary::GetDictionary(std::string_view key) {
  ScriptDictionary d;
  d.SetObject(GetObjectItem(key));
  return d;
}

int32_t ScriptDictionary::GetVariantArray(std::string_view key, std::vector<Variant>& out) {
  out = GetItem(key).Elements();
  return static_cast<int32_t>(out.size());
}

namespace {
template <typename T, typename Convert>
int32_t ConvertElements(ScriptDictionary& d, std::string_view key, std::vector<T>& out,
                        Convert convert) {
  std::vector<Variant> elements;
  d.GetVariantArray(key, elements);
  // out is cleared and refilled, so the count returned is the number of elements under the key.
  out.clear();
  out.reserve(elements.size());
  for (const auto& e : elements) out.push_back(convert(e));
  return static_cast<int32_t>(out.size());
}
}  // namespace

int32_t ScriptDictionary::GetObjectArray(std::string_view key, std::vector<DictionaryRef>& out) {
  return ConvertElements(*this, key, out, [](const Variant& v) { return v.AsObject(); });
}

int32_t ScriptDictionary::GetBoolArray(std::string_view key, std::vector<bool>& out) {
  return ConvertElements(*this, key, out, [](const Variant& v) { return v.AsBool(); });
}

int32_t ScriptDictionary::GetDateArray(std::string_view key, std::vector<double>& out) {
  return ConvertElements(*this, key, out, [](const Variant& v) { return v.AsDate(); });
}

int32_t ScriptDictionary::GetNumberArray(std::string_view key, std::vector<double>& out) {
  return ConvertElements(*this, key, out, [](const Variant& v) { return v.AsNumber(); });
}

int32_t ScriptDictionary::GetTextArray(std::string_view key, std::vector<std::string>& out) {
  return ConvertElements(*this, key, out, [](const Variant& v) { return v.AsText(); });
}

int32_t ScriptDictionary::GetDictionaryArray(std::string_view key,
                                             std::vector<ScriptDictionary>& out) {
  // Each element gets its own wrapper that shares the element's dictionary, or an empty one of its
  // own.
  return ConvertElements(*this, key, out, [](const Variant& v) {
    ScriptDictionary d;
    d.FromVariant(v);
    return d;
  });
}

std::string ScriptDictionary::ToText(int32_t escape_mode, bool mode_given) {
  // GetObject creates an empty dictionary first when none is held.
  return DictionaryToText(GetObject(), escape_mode, mode_given);
}
