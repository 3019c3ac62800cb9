// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/number_text.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tarnwick
