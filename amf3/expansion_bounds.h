#pragma once
// How big a value becomes when it is spelled out. In memory a reference shares what it refers
// to, but the writer (which writes no references) and the text form spell it out each time, so
// a few kilobytes of references to arrays of references can stand for billions of values. The
// reader refuses an input beyond these bounds, and the writer and the text form stop at them.
#include <cstdint>

#include "amf3/variant.h"

inline constexpr uint64_t kMaxExpandedValues = 1000000;
inline constexpr uint64_t kMaxExpandedTextBytes = uint64_t{64} << 20;

// Every value counts one (an element of a byte array too); texts and keys count their bytes.
struct ExpandedSize {
  uint64_t values = 0;
  uint64_t text_bytes = 0;

  bool Exceeds() const {
    return values > kMaxExpandedValues || text_bytes > kMaxExpandedTextBytes;
  }
  ExpandedSize& operator+=(const ExpandedSize& other) {
    values += other.values;
    text_bytes += other.text_bytes;
    return *this;
  }
};

// Whether the value spelled out stays within both bounds. The walk stops as soon as it passes
// one, so it never costs more than the bounds. A dictionary met again inside itself counts as
// the one null that the writer and the text form put there.
bool WithinExpansionBounds(const Variant& value);
