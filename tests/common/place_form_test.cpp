// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/place_form.h"

#include <gtest/gtest.h>

#include <climits>

namespace tarnwick {
namespace {

TEST(PlaceForm, KeepsWindowOnScreen) {
  struct Case {
    int32_t width, height;
    WindowPlace stored;
    WindowPlace expected;
  } cases[] = {
      {481, 547, {5000, -20}, {1439, 0}},         // off to the right and above
      {481, 547, {100, 200}, {100, 200}},         // already inside
      {481, 547, {-300, 900}, {0, 533}},          // off to the left and below
      {2500, 1200, {10, 10}, {0, 0}},             // larger than the screen: top-left corner
      {481, 547, {INT_MAX, INT_MIN}, {1439, 0}},  // damaged settings values
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlaceForm(c.width, c.height, c.stored, 1920, 1080), c.expected) << c.stored.left << "," << c.stored.top;
  }
}

// The area a window may use: a second screen right of the first, with a panel along its top.
TEST(PlaceForm, KeepsWindowInTheAvailableArea) {
  const ScreenArea area{1920, 32, 1366, 736};
  struct Case {
    int32_t width, height;
    WindowPlace stored;
    WindowPlace expected;
  } cases[] = {
      {481, 547, {2000, 100}, {2000, 100}},  // inside
      {481, 547, {100, 100}, {1920, 100}},   // on the first screen's place: pulled onto this one
      {481, 547, {3200, 600}, {2805, 221}},  // past the right and bottom edges
      {481, 900, {2000, 0}, {2000, 32}},     // taller than the area: its top under the panel
      {481, 547, {INT_MIN, INT_MAX}, {1920, 221}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlaceForm(c.width, c.height, c.stored, area), c.expected) << c.stored.left << "," << c.stored.top;
  }
}

}  // namespace
}  // namespace tarnwick
