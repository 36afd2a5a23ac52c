// FindUnit against a plain unit-by-unit search, wherever the unit stands
// relative to the eight-unit blocks.
#include "core/find_unit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>

namespace picrelink {
namespace {

TEST(FindUnitProperty, AgreesWithAPlainSearch) {
  std::mt19937 rng(31u);
  for (int round = 0; round < 20000; ++round) {
    std::u16string text(rng() % 40, u'a');
    for (char16_t& c : text)
      c = static_cast<char16_t>(u'"' + rng() % 3 * 0x2000);  // ", U+2022, U+4022
    const size_t from = text.empty() ? 0 : rng() % (text.size() + 1);
    const size_t expected = static_cast<size_t>(
        std::find(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), u'"') -
        text.begin());
    ASSERT_EQ(FindUnit(text.data(), text.size(), u'"', from), expected) << round;
    ASSERT_EQ(HoldsUnit(text.data() + from, text.size() - from, u'"'), expected != text.size())
        << round;
  }
  // The unit's high byte counts: U+2222 is not "\"".
  const std::u16string look = u"\u2222\u2222\u2222\u2222\u2222\u2222\u2222\u2222\"";
  EXPECT_EQ(FindUnit(look.data(), look.size(), u'"', 0), 8u);
  EXPECT_EQ(FindUnit(look.data(), 0, u'"', 0), 0u);
}

// HoldsUnitBelow64 against a plain test of each unit, for sets of one to five
// units (five are read one unit at a time), wherever the units stand.
TEST(FindUnitProperty, HoldsUnitBelow64AgreesWithAPlainTest) {
  std::mt19937 rng(37u);
  const char* const sets[] = {"%", "&", "%#?", "%#?&", "%#?&:"};
  const char16_t alphabet[] = {u'a', u'%',  u'#',      u'?',      u'&',
                               u':', u'\\', u'\u2325', u'\u2326', u'\u0125'};
  for (int round = 0; round < 20000; ++round) {
    const char* units = sets[rng() % std::size(sets)];
    const uint64_t set = UnitSet(units);
    std::u16string text(rng() % 40, u'a');
    for (char16_t& c : text) c = rng() % 4 == 0 ? alphabet[rng() % std::size(alphabet)] : u'a';
    const size_t from = text.empty() ? 0 : rng() % (text.size() + 1);
    const bool expected = std::any_of(
        text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), [units](char16_t c) {
          return c < 128 && std::string_view(units).find(static_cast<char>(c)) != std::string::npos;
        });
    ASSERT_EQ(HoldsUnitBelow64(text.data(), text.size(), set, from), expected)
        << round << " " << units;
  }
  // A unit whose low bits match one of the set's is not one of them: "%" is
  // 0x25, U+2325 and U+0125 are not.
  const std::u16string look = u"\u2325\u2325\u2325\u2325\u2325\u2325\u2325\u2325\u0125";
  EXPECT_FALSE(HoldsUnitBelow64(look.data(), look.size(), UnitSet("%"), 0));
}

}  // namespace
}  // namespace picrelink
