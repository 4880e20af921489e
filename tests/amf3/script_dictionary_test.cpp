/*
 * Checks ScriptDictionary's behaviour: missing and empty keys, insertion order, shared nested
 * dictionaries, typed arrays with their type codes, the conversions made by its typed getters, OLE
 * date parts, and a dictionary that holds itself. The underlying dictionary is created only on
 * first use, which the copy and empty-key tests show, and nested dictionaries are held by
 * reference, so a write through one wrapper is seen through every other. Each test builds fresh
 * dictionaries and checks values, counts and key order through the public getters.
 */
#include "amf3/script_dictionary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "amf3/variant.h"
#include "tests/support/test_support.h"

namespace {

// Fills DateParts field by field; if PartsToOleDate rejects them, the test fails and 0 is
// returned.
double MakeDate(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  double date = 0;
  DateParts p;
  p.year = y;
  p.month = mo;
  p.day = d;
  p.hour = h;
  p.minute = mi;
  p.second = s;
  EXPECT_TRUE(PartsToOleDate(p, &date));
  return date;
}

std::vector<std::string> KeysOf(ScriptDictionary& d) { return d.Keys(); }

}  // namespace

TEST(ScriptDictionary, MissingKeyReadsEmptyAndIsNotAdded) {
  ScriptDictionary d;
  EXPECT_EQ(d.Count(), 0);  // never used
  d.SetEmpty("present");
  // GetType gives 0 for an empty entry and for a missing key alike, so only Exists tells them
  // apart.
  EXPECT_EQ(d.GetType("present"), 0);
  EXPECT_EQ(d.GetType("missing"), 0);
  EXPECT_TRUE(d.Exists("present"));
  EXPECT_FALSE(d.Exists("missing"));
  d.GetText("missing");
  d.GetNumber("missing");
  d.GetDictionary("missing");
  std::vector<Variant> items{Variant::Number(1)};
  // On a missing key the array getter returns 0 and clears the output vector rather than leaving
  // its old items.
  EXPECT_EQ(d.GetVariantArray("missing", items), 0);
  EXPECT_TRUE(items.empty());
  EXPECT_EQ(d.Count(), 1);
  EXPECT_EQ(KeysOf(d), std::vector<std::string>{"present"});
}

// Every setter ignores an empty key, and the dictionary is not even created, so HoldsObject stays
// false.
TEST(ScriptDictionary, EmptyKeyStoresAndCreatesNothing) {
  ScriptDictionary d;
  d.SetText("", "x");
  d.SetNumber("", 1);
  d.SetEmptyArray("", 2);
  EXPECT_FALSE(d.HoldsObject());
  EXPECT_EQ(d.Count(), 0);
}

TEST(ScriptDictionary, EntriesKeepTheOrderTheirKeysWereAdded) {
  ScriptDictionary d;
  d.SetNumber("a", 1);
  d.SetNumber("b", 2);
  d.SetNumber("c", 3);
  d.SetText("a", "again");  // replaced in place
  EXPECT_EQ(KeysOf(d), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(d.GetText("a"), "again");
  d.Remove("a");
  d.SetNumber("a", 4);  // back at the end
  EXPECT_EQ(KeysOf(d), (std::vector<std::string>{"b", "c", "a"}));
  d.RenameKey("c", "C");  // keeps its place and value
  EXPECT_EQ(KeysOf(d), (std::vector<std::string>{"b", "C", "a"}));
  EXPECT_EQ(d.GetNumber("C"), 3);
  d.RenameKey("missing", "x");
  // Renaming a missing key, renaming onto a key that exists, and removing a missing key all change
  // nothing; b keeps its value 2.
  d.RenameKey("b", "a");  // onto a present key
  d.Remove("missing");
  EXPECT_EQ(KeysOf(d), (std::vector<std::string>{"b", "C", "a"}));
  EXPECT_EQ(d.GetNumber("b"), 2);
  d.SetNumber("B", 5);  // keys are compared exactly
  EXPECT_EQ(d.Count(), 4);
  std::vector<Variant> items;
  // Items returns the values in key order, so index 3 is B with 5.
  EXPECT_EQ(d.Items(items), 4);
  EXPECT_EQ(items[3].NumberValue(), 5);
  d.RemoveAll();
  EXPECT_EQ(d.Items(items), 0);
  EXPECT_TRUE(items.empty());
}

// SetDictionary stores a reference: a write through inner shows up through outer, and a write
// through the dictionary GetDictionary returns shows up in inner.
TEST(ScriptDictionary, NestedDictionariesAreShared) {
  ScriptDictionary outer, inner;
  outer.SetDictionary("in", inner);
  inner.SetText("through wrapper", "1");
  ScriptDictionary got = outer.GetDictionary("in");
  EXPECT_EQ(got.GetText("through wrapper"), "1");
  got.SetText("through getter", "2");
  EXPECT_EQ(inner.GetText("through getter"), "2");

  outer.SetText("text", "t");
  // GetDictionary on an entry that is not a dictionary returns a separate dictionary; writing to
  // it leaves the text entry (type 2) as it was.
  ScriptDictionary own = outer.GetDictionary("text");
  own.SetText("x", "y");
  EXPECT_EQ(outer.GetType("text"), 2);
  EXPECT_EQ(outer.GetText("text"), "t");

  // A copy taken before first use shares nothing; after first use it shares the dictionary.
  ScriptDictionary fresh;
  ScriptDictionary early = fresh.Copy();
  fresh.SetText("k", "v");
  EXPECT_FALSE(early.Exists("k"));
  ScriptDictionary late = fresh.Copy();
  late.SetText("k2", "v2");
  EXPECT_TRUE(fresh.Exists("k2"));

  std::vector<ScriptDictionary> list(2);
  list[0].SetNumber("n", 1);
  outer.SetDictionaryArray("list", list);
  std::vector<ScriptDictionary> back;
  EXPECT_EQ(outer.GetDictionaryArray("list", back), 2);
  back[1].SetNumber("n", 2);
  EXPECT_EQ(list[1].GetNumber("n"), 2);  // list[1] had no dictionary: SetDictionaryArray made one
  outer.SetVariantArray("mixed", {Variant::Text("no object"), outer.GetItem("in")});
  // One element per item: an empty dictionary for the text item, and the shared dictionary for the
  // other.
  EXPECT_EQ(outer.GetDictionaryArray("mixed", back), 2);
  EXPECT_EQ(back[0].Count(), 0);
  EXPECT_EQ(back[1].GetText("through getter"), "2");
}

TEST(ScriptDictionary, BytesAndArrays) {
  ScriptDictionary d;
  // Type code 7 covers both bytes and number arrays, but GetBytes returns bytes only for the
  // first; GetNumberArray reads each byte as 0 to 255.
  d.SetBytes("b", FromHex("00 7F FF"));
  EXPECT_EQ(d.GetType("b"), 7);
  EXPECT_EQ(ToHex(d.GetBytes("b")), "00 7F FF");
  std::vector<double> numbers;
  EXPECT_EQ(d.GetNumberArray("b", numbers), 3);
  EXPECT_EQ(numbers, (std::vector<double>{0, 127, 255}));

  d.SetArray("doubles", {1, 2});
  EXPECT_EQ(d.GetType("doubles"), 7);
  EXPECT_EQ(d.GetBytes("doubles"), "");

  d.SetArray2("texts", {"1.5", "x"});
  EXPECT_EQ(d.GetType("texts"), 8);
  // Texts are read by their number, so "x" gives 0.
  EXPECT_EQ(d.GetNumberArray("texts", numbers), 2);
  EXPECT_EQ(numbers, (std::vector<double>{1.5, 0}));
  std::vector<bool> flags;
  d.SetArray4("flags", {true, false});
  EXPECT_EQ(d.GetType("flags"), 9);
  EXPECT_EQ(d.GetBoolArray("flags", flags), 2);
  EXPECT_EQ(flags, (std::vector<bool>{true, false}));
  d.SetArray5("dates", {MakeDate(2024, 1, 2)});
  EXPECT_EQ(d.GetType("dates"), 10);
  std::vector<std::string> texts;
  EXPECT_EQ(d.GetTextArray("dates", texts), 1);
  // A date at midnight converts to text without a time part.
  EXPECT_EQ(texts[0], "2024/1/2");
  ScriptDictionary inner;
  // Objects are kept by reference, and a null entry stays null (type 11).
  d.SetArray3("objects", {inner.GetObject(), nullptr});
  EXPECT_EQ(d.GetType("objects"), 11);
  std::vector<DictionaryRef> objects;
  EXPECT_EQ(d.GetObjectArray("objects", objects), 2);
  EXPECT_EQ(objects[0], inner.GetObject());
  EXPECT_EQ(objects[1], nullptr);

  std::vector<Variant> items{Variant::Number(9)};
  d.SetText("text", "abc");
  EXPECT_EQ(d.GetVariantArray("text", items), 0);
  EXPECT_TRUE(items.empty());

  // SetEmptyArray(n) stores n empty items under type 13, and a negative size stores nothing,
  // keeping the old entry.
  d.SetEmptyArray("none", 0);
  EXPECT_EQ(d.GetType("none"), 13);
  EXPECT_EQ(d.GetVariantArray("none", items), 0);
  d.SetEmptyArray("three", 3);
  EXPECT_EQ(d.GetVariantArray("three", items), 3);
  EXPECT_EQ(items[2].Kind(), VariantKind::kEmpty);
  d.SetEmptyArray("text", -1);  // stores nothing
  EXPECT_EQ(d.GetText("text"), "abc");
}

// The typed getters convert as OLE Automation's VariantChangeType does.
TEST(ScriptDictionary, ConversionsTable) {
  const double kEmptyDate = 0.0;  // 1899-12-30 00:00:00
  ScriptDictionary inner;
  inner.EnsureCreated();
  struct Case {
    const char* name;
    Variant value;
    double number;
    std::string text;
    bool flag;
    double date;
  };
  // Text becomes a number only when all of it parses, spaces allowed; an overflow or "nan" gives
  // 0. A true boolean reads as -1 and "-1". Any value that cannot be read as a date gives
  // kOleDateMin, while a missing key gives 0. NaN prints as "NAN" and counts as true. Objects,
  // errors, other values, arrays and bytes give 0, "" and false.
  const Case cases[] = {
      {"missing", Variant(), 0, "", false, kEmptyDate},
      {"number", Variant::Number(2.5), 2.5, "2.5", true, 2.5},
      {"integer text", Variant::Text(" 42 "), 42, " 42 ", true, kOleDateMin},
      {"exponent text", Variant::Text("-1.5e3"), -1500, "-1.5e3", true, kOleDateMin},
      {"word text", Variant::Text("abc"), 0, "abc", false, kOleDateMin},
      {"true text", Variant::Text("True"), 0, "True", true, kOleDateMin},
      {"overflowing text", Variant::Text("1e999"), 0, "1e999", false, kOleDateMin},
      {"nan text", Variant::Text("nan"), 0, "nan", false, kOleDateMin},
      {"date text", Variant::Text("2024-01-02 03:04:05"), 0, "2024-01-02 03:04:05", false,
       MakeDate(2024, 1, 2, 3, 4, 5)},
      {"boolean", Variant::Boolean(true), -1, "-1", true, -1},
      {"date", Variant::Date(MakeDate(2024, 1, 2, 3, 4, 5)), MakeDate(2024, 1, 2, 3, 4, 5),
       "2024/1/2 3:04:05", true, MakeDate(2024, 1, 2, 3, 4, 5)},
      {"time of day", Variant::Date(0.5), 0.5, "12:00:00", true, 0.5},
      {"number out of date range", Variant::Number(1e10), 1e10, "10000000000", true, kOleDateMin},
      {"nan", Variant::Number(std::nan("")), std::nan(""), "NAN", true, kOleDateMin},
      {"object", inner.ToVariant(), 0, "", false, kOleDateMin},
      {"error", Variant::Error(5), 0, "", false, kOleDateMin},
      {"other", Variant::Other(), 0, "", false, kOleDateMin},
      {"number array", Variant::NumberArray({1}), 0, "", false, kOleDateMin},
      {"bytes", Variant::FromBytes("ab"), 0, "", false, kOleDateMin},
  };
  for (const auto& c : cases) {
    ScriptDictionary d;
    // The missing case never stores k, so it tests the absent key rather than an empty value.
    if (std::string(c.name) != "missing") d.SetValue("k", c.value);
    // NaN never compares equal, even to itself, so it is checked with isnan instead.
    if (std::isnan(c.number))
      EXPECT_TRUE(std::isnan(d.GetNumber("k"))) << c.name;
    else
      EXPECT_EQ(d.GetNumber("k"), c.number) << c.name;
    EXPECT_EQ(d.GetText("k"), c.text) << c.name;
    EXPECT_EQ(d.GetBool("k"), c.flag) << c.name;
    EXPECT_EQ(d.GetDate("k"), c.date) << c.name;
  }
  ScriptDictionary d;
  d.SetDictionary("obj", inner);
  // GetObjectItem returns the same reference that was stored, and nullptr for an entry that is not
  // a dictionary.
  EXPECT_EQ(d.GetObjectItem("obj"), inner.GetObject());
  d.SetText("t", "x");
  EXPECT_EQ(d.GetObjectItem("t"), nullptr);
}

TEST(ScriptDictionary, DatePartsRoundTrip) {
  struct Case {
    double date;
    DateParts parts;
  };
  // OLE dates count days from 1899-12-30, and for a negative date the fraction runs forward from
  // its day: -1.25 is 1899-12-29 06:00. NaN and out-of-range values give the parts of the minimum
  // date, 100-01-01. Seconds round to the nearest: 86399.6 s carries into the next day.
  const Case cases[] = {
      {0.0, {1899, 12, 30, 0, 0, 0}},
      {-1.25, {1899, 12, 29, 6, 0, 0}},
      {25569.0, {1970, 1, 1, 0, 0, 0}},
      {kOleDateMin, {100, 1, 1, 0, 0, 0}},
      {2958465.0 + 86399.0 / 86400.0, {9999, 12, 31, 23, 59, 59}},
      {std::nan(""), {100, 1, 1, 0, 0, 0}},
      {1e300, {100, 1, 1, 0, 0, 0}},
      {45000.0 + 0.4999999 / 86400.0, {2023, 3, 15, 0, 0, 0}},  // to the nearest second
      {45000.0 + 86399.6 / 86400.0, {2023, 3, 16, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    DateParts p = OleDateToParts(c.date);
    EXPECT_EQ(std::vector<int32_t>({p.year, p.month, p.day, p.hour, p.minute, p.second}),
              std::vector<int32_t>({c.parts.year, c.parts.month, c.parts.day, c.parts.hour,
                                    c.parts.minute, c.parts.second}))
        << c.date;
  }
  // 2023 has no 29 February, so those parts are rejected; the leap day of 2024 is accepted.
  double date = 0;
  EXPECT_FALSE(PartsToOleDate({2023, 2, 29, 0, 0, 0}, &date));
  EXPECT_TRUE(PartsToOleDate({2024, 2, 29, 0, 0, 0}, &date));
}

TEST(ScriptDictionary, DictionaryHoldingItselfCopiesAndPrints) {
  ScriptDictionary d;
  d.SetNumber("n", 1);
  d.SetDictionary("self", d);
  d.SetVariantArray("list", {d.GetItem("self")});
  // Copying a dictionary that holds itself ends, and the copy's self entry still reads n as 1.
  ScriptDictionary copy = d.Copy();
  EXPECT_EQ(copy.GetDictionary("self").GetNumber("n"), 1);
  // Wherever the dictionary would print itself again, directly or inside the array, null is
  // printed instead.
  EXPECT_EQ(d.ToText(), "{\"n\":1,\"self\":null,\"list\":[null]}");
  // Break the cycle, or the dictionary would outlive the test.
  d.RemoveAll();
}
