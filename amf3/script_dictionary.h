#pragma once
// The object codec's object type: unique text keys compared exactly, each with a Variant, listed
// in the order in which the keys were added. Nested dictionaries are shared by reference.
//
// A dictionary may hold a reference to itself; such a cycle keeps it alive until one of its
// holders lets go of the inner reference (as with any reference-counted object).
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "amf3/variant.h"

// The ordered map itself.
class DictionaryObject {
 public:
  struct Entry {
    SharedText key;  // never null
    Variant value;
  };

  size_t Count() const { return entries_.size(); }
  bool Exists(std::string_view key) const { return index_.count(key) != 0; }
  // Null when the key is missing.
  const Variant* Find(std::string_view key) const;
  // Replaces a present key's value in place or adds the key at the end.
  void Set(std::string_view key, Variant value);
  void Set(const SharedText& key, Variant value);
  void Remove(std::string_view key);
  void RemoveAll();
  // False when the key is missing or the new key is present already.
  bool Rename(std::string_view key, std::string_view new_key);
  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
  // Keys point into the entries' shared texts, which never move. An ordered map keeps the
  // lookups logarithmic whatever keys an input brings.
  std::map<std::string_view, size_t> index_;
};

// The wrapper that the codec and the program use: it holds a dictionary or nothing, and every
// operation but Copy and Destroy creates an empty one first when it holds nothing.
class ScriptDictionary {
 public:
  ScriptDictionary() = default;

  // Lifecycle and the held object.
  void Destroy() { object_.reset(); }
  ScriptDictionary Copy() const { return *this; }
  void EnsureCreated();
  DictionaryRef GetObject();
  void SetObject(DictionaryRef object);
  Variant ToVariant();
  void FromVariant(const Variant& value);
  bool HoldsObject() const { return object_ != nullptr; }

  // Container.
  int32_t Count();
  bool Exists(std::string_view key);
  int32_t Items(std::vector<Variant>& out);
  int32_t Keys(std::vector<std::string>& out);
  std::vector<std::string> Keys();
  void Remove(std::string_view key);
  void RemoveAll();
  void RenameKey(std::string_view key, std::string_view new_key);

  // Setters: an empty key stores nothing and creates nothing.
  void SetItem(std::string_view key, const Variant& value);
  // The same with a key text that the entry shares (the codec's member names).
  void SetItem(const SharedText& key, const Variant& value);
  void SetText(std::string_view key, std::string_view text);
  void SetNumber(std::string_view key, double value);
  void SetBytes(std::string_view key, std::string_view bytes);
  void SetBool(std::string_view key, bool value);
  void SetDate(std::string_view key, double date);
  void SetValue(std::string_view key, const Variant& value) { SetItem(key, value); }
  void SetVariantObject(std::string_view key, DictionaryRef object);
  void SetDictionary(std::string_view key, ScriptDictionary& dictionary);
  void SetArray(std::string_view key, const std::vector<double>& values);
  void SetArray2(std::string_view key, const std::vector<std::string>& texts);
  void SetArray3(std::string_view key, const std::vector<DictionaryRef>& objects);
  void SetArray4(std::string_view key, const std::vector<bool>& values);
  void SetArray5(std::string_view key, const std::vector<double>& dates);
  void SetDictionaryArray(std::string_view key, std::vector<ScriptDictionary>& dictionaries);
  void SetVariantArray(std::string_view key, std::vector<Variant> values);
  void SetEmpty(std::string_view key);
  // A negative count stores nothing.
  void SetEmptyArray(std::string_view key, int32_t count);

  // Getters: a missing key reads as an empty value and is not added.
  Variant GetItem(std::string_view key);
  int32_t GetType(std::string_view key);
  std::string GetText(std::string_view key);
  double GetNumber(std::string_view key);
  std::string GetBytes(std::string_view key);
  bool GetBool(std::string_view key);
  double GetDate(std::string_view key);
  DictionaryRef GetObjectItem(std::string_view key);
  Variant GetVariant(std::string_view key) { return GetItem(key); }
  // Shares the nested dictionary, or holds a new one of its own when the value is no object.
  ScriptDictionary GetDictionary(std::string_view key);
  int32_t GetVariantArray(std::string_view key, std::vector<Variant>& out);
  int32_t GetObjectArray(std::string_view key, std::vector<DictionaryRef>& out);
  int32_t GetBoolArray(std::string_view key, std::vector<bool>& out);
  int32_t GetDateArray(std::string_view key, std::vector<double>& out);
  int32_t GetNumberArray(std::string_view key, std::vector<double>& out);
  int32_t GetTextArray(std::string_view key, std::vector<std::string>& out);
  int32_t GetDictionaryArray(std::string_view key, std::vector<ScriptDictionary>& out);

  // The dictionary as one line of JSON-style text; modes 0 to 3 choose the escapes.
  std::string ToText(int32_t escape_mode = 0, bool mode_given = false);

 private:
  DictionaryRef object_;
};
