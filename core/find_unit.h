#pragma once
// The next place of one code unit in a text, eight units at a time where the
// CPU has SSE2 (every x86-64 CPU does), one at a time elsewhere. For short
// searches that run often, such as the closing quotation mark of every
// reference, where the set-up of the longer searches costs more than it
// saves; inline, since a call would cost about as much as such a search.
#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define PICRELINK_FIND_UNIT_SSE2 1
#endif

namespace picrelink {

// 0-based index of the first unit equal to unit in text[from, length), or
// length when there is none.
inline size_t FindUnit(const char16_t* text, size_t length, char16_t unit, size_t from) {
  size_t i = from;
#ifdef PICRELINK_FIND_UNIT_SSE2
  const __m128i wanted = _mm_set1_epi16(static_cast<short>(unit));
  for (; i + 8 <= length; i += 8) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(block, wanted));
    if (mask != 0)
      return i + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(mask))) / 2;
  }
#endif
  for (; i < length; ++i) {
    if (text[i] == unit) return i;
  }
  return length;
}

// Whether text[0, length) holds unit: FindUnit's test, with the last units
// read in a block that ends with the text (overlapping the one before)
// instead of one at a time, for the short texts tested by the million.
inline bool HoldsUnit(const char16_t* text, size_t length, char16_t unit) {
#ifdef PICRELINK_FIND_UNIT_SSE2
  if (length >= 8) {
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(unit));
    const auto holds = [&](size_t at) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
      return _mm_movemask_epi8(_mm_cmpeq_epi16(block, wanted)) != 0;
    };
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
      if (holds(i)) return true;
    }
    return i < length && holds(length - 8);
  }
#endif
  return FindUnit(text, length, unit, 0) != length;
}

// Whether text[from, length) holds a unit of the set: ASCII units below 64,
// given as a mask with bit c set for each unit c (as "%", "#", "?" and "&",
// the units that make a value need a closer reading). Eight units at a time
// as FindUnit, for the short values that every reference of a large text is
// tested for.
inline bool HoldsUnitBelow64(const char16_t* text, size_t length, uint64_t set, size_t from) {
  size_t i = from;
#ifdef PICRELINK_FIND_UNIT_SSE2
  // Up to four units of the set, compared at once; a larger set is read one
  // unit at a time.
  char16_t units[4] = {0, 0, 0, 0};
  int count = 0;
  for (uint64_t bits = set; bits != 0 && count <= 4; bits &= bits - 1) {
    if (count < 4) units[count] = static_cast<char16_t>(std::countr_zero(bits));
    ++count;
  }
  if (count > 0 && count <= 4) {
    for (int k = count; k < 4; ++k) units[k] = units[0];
    const __m128i a = _mm_set1_epi16(static_cast<short>(units[0]));
    const __m128i b = _mm_set1_epi16(static_cast<short>(units[1]));
    const __m128i c = _mm_set1_epi16(static_cast<short>(units[2]));
    const __m128i d = _mm_set1_epi16(static_cast<short>(units[3]));
    for (; i + 8 <= length; i += 8) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
      const __m128i hit =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(block, a), _mm_cmpeq_epi16(block, b)),
                       _mm_or_si128(_mm_cmpeq_epi16(block, c), _mm_cmpeq_epi16(block, d)));
      if (_mm_movemask_epi8(hit) != 0) return true;
    }
  }
#endif
  for (; i < length; ++i) {
    const char16_t unit = text[i];
    if (unit < 64 && ((set >> unit) & 1) != 0) return true;
  }
  return false;
}

// The mask of HoldsUnitBelow64 for the units of an ASCII text below 64.
constexpr uint64_t UnitSet(const char* units) {
  uint64_t set = 0;
  for (; *units != 0; ++units) set |= uint64_t{1} << (static_cast<unsigned char>(*units) & 63);
  return set;
}

}  // namespace picrelink
