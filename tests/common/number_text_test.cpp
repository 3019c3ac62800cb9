// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/number_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string_view>

#include "common/paths.h"

namespace tarnwick {
namespace {

TEST(FormatFixed, SecondsWithThreeTrimmedDecimals) {
  struct Case {
    double value;
    const char* expected;
  } cases[] = {
      {12.5, "12.5"},
      {3.0, "3"},
      {0.0261, "0.026"},
      {0.0, "0"},
      {0.0125, "0.012"},  // a scaled value of exactly one half goes to the even neighbour
      {0.0135, "0.014"},
      {100.0, "100"},
      {0.0004, "0"},
      {65.042, "65.042"},
      {1152.0 / 44100.0, "0.026"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFixed(c.value, 3, true), c.expected) << c.value;
}

TEST(FormatFixed, UntrimmedAndOtherPlaces) {
  struct Case {
    double value;
    int decimals;
    const char* expected;
  } cases[] = {
      {3.0, 3, "3.000"}, {0.5, 1, "0.5"}, {2.5, 0, "2."}, {3.5, 0, "4."}, {0.000001, 6, "0.000001"}, {7.25, 2, "7.25"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFixed(c.value, c.decimals, false), c.expected) << c.value;
}

TEST(FormatZeroPadded, PadsToWidth) {
  struct Case {
    int32_t value;
    unsigned width;
    const char* expected;
  } cases[] = {{7, 3, "007"}, {1234, 2, "1234"}, {0, 1, "0"}, {42, 0, "42"}, {5, 6, "000005"}};
  for (const Case& c : cases) EXPECT_EQ(FormatZeroPadded(c.value, c.width), c.expected);
}

TEST(FormatThousands, GroupsOfThree) {
  struct Case {
    int64_t value;
    const char* expected;
  } cases[] = {{0, "0"},
               {999, "999"},
               {1000, "1,000"},
               {1234567, "1,234,567"},
               {100000000, "100,000,000"},
               {2147483647, "2,147,483,647"},
               {4294967296, "4,294,967,296"}};
  for (const Case& c : cases) EXPECT_EQ(FormatThousands(c.value), c.expected);
}

TEST(WithTrailingSeparator, AppendsOnlyWhenMissing) {
  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {{"", ""}, {"/home/a", "/home/a/"}, {"/", "/"}, {"/music/", "/music/"}, {"x", "x/"}};
  for (const Case& c : cases) EXPECT_EQ(WithTrailingSeparator(c.path), c.expected);
}

// The browser build reads numbers with strtod where its library has no from_chars for double: both
// must take the same texts, stop at the same character and give the same value.
TEST(FromCharsDouble, ReadingByStrtodAgreesWithFromChars) {
  // The texts cover leading blanks and plus signs, which from_chars refuses, hex floats,
  // infinities, values out of range, cut-off exponents and commas.
  const char* const texts[] = {
      "0.5",  "-45", "1e3",   "2.5E-2", ".5",    "5.",     "007.25", "-0",  "inf",   "-Infinity", "12abc",
      "1e",   "1e+", "3.0.1", "",       "-",     "+1",     " 1",     "\t2", "-+1",   "--1",       "0x1p3",
      "-0X2", "0x",  "x1",    "abc",    "1e400", "-1e400", ",5",     "1,5", "1 000",
  };
  for (const char* text : texts) {
    const std::string_view view(text);
    // Both outputs start at -7, so when a read fails and leaves its value untouched, the two must
    // still compare equal.
    double expected = -7.0, got = -7.0;
    const auto want = std::from_chars(view.data(), view.data() + view.size(), expected);
    const auto have = FromCharsDoubleByStrtod(view.data(), view.data() + view.size(), got);
    EXPECT_EQ(have.ec, want.ec) << '"' << text << '"';
    // The offsets show that both readers stopped at the same character, not only that both
    // reported success.
    EXPECT_EQ(have.ptr - view.data(), want.ptr - view.data()) << '"' << text << '"';
    EXPECT_EQ(got, expected) << '"' << text << '"';
  }
}

TEST(FromCharsDouble, NotANumberAsFromCharsReadsIt) {
  // NaN never equals itself, so these texts are checked with isnan here instead of in the equality
  // test above. The payload in parentheses must be consumed to the end.
  for (const std::string_view text : {std::string_view("nan"), std::string_view("-NaN(123)")}) {
    double value = 0.0;
    const auto read = FromCharsDoubleByStrtod(text.data(), text.data() + text.size(), value);
    EXPECT_EQ(read.ec, std::errc()) << text;
    EXPECT_EQ(read.ptr, text.data() + text.size()) << text;
    EXPECT_TRUE(std::isnan(value)) << text;
  }
}

}  // namespace
}  // namespace tarnwick
