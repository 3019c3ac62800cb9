// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewers/id3v2_text.h"

#include <gtest/gtest.h>

#include "tag_bytes.h"
#include "viewers/id3v2_frame_table.h"

namespace tarnwick {
namespace {

using testing::Bytes;

// RemoveUnsynchronisation works in place and returns the new length, which the caller applies with
// resize. Only a zero directly after 255 is dropped: {255,255,0,1} keeps both 255s and gives
// {255,255,1}, and {255,0,0} loses just one zero.
TEST(Id3v2Text, RemovesUnsynchronisation) {
  struct Case {
    Bytes in, out;
  };
  const Case cases[] = {
      {{255, 0, 224}, {255, 224}},       {{255, 0, 0}, {255, 0}},  // only the zero right after 255 goes
      {{255, 255, 0, 1}, {255, 255, 1}}, {{0, 255}, {0, 255}},    {{}, {}},
  };
  for (Case c : cases) {
    c.in.resize(RemoveUnsynchronisation(c.in));
    EXPECT_EQ(c.in, c.out);
  }
}

// Each row holds identifiers in four columns, one per major version, and FrameIdColumn maps
// versions 2 to 5 onto columns 0 to 3. Columns 3 and 2 are equal on every row. Lookup is
// case-sensitive and uses only the given column: EQUA is found in column 1 but not column 2, and
// ASPI only in column 2.
TEST(Id3v2Text, FrameTableHasItsRows) {
  const auto& table = FrameTable();
  EXPECT_EQ(table[0].description, "undefined");
  EXPECT_EQ(table[90].description, "Extended tag header");
  EXPECT_EQ(table[80].description, "Unsychronized lyrics");
  for (const tagelement& row : table) EXPECT_EQ(row.kod[3], row.kod[2]) << row.description;

  struct Case {
    const char* id;
    size_t column;
    const char* description;  // nullptr: no row
  };
  const Case cases[] = {
      {"TT2", 0, "Title"},
      {"TIT2", 1, "Title"},
      {"TIT2", 2, "Title"},
      {"TIT2", 3, "Title"},
      {"EQUA", 1, "Equalization"},
      {"EQU2", 2, "Equalization"},
      {"EQUA", 2, nullptr},
      {"tit2", 1, nullptr},
      {"", 0, nullptr},
      {"ASPI", 1, nullptr},
      {"ASPI", 2, "Audio seek point index"},
  };
  for (const Case& c : cases) {
    const tagelement* row = FindFrameRow(c.id, c.column);
    if (c.description) {
      ASSERT_NE(row, nullptr) << c.id;
      EXPECT_EQ(row->description, c.description) << c.id;
    } else {
      EXPECT_EQ(row, nullptr) << c.id;
    }
  }
  EXPECT_EQ(FrameIdColumn(2), 0u);
  EXPECT_EQ(FrameIdColumn(3), 1u);
  EXPECT_EQ(FrameIdColumn(4), 2u);
  EXPECT_EQ(FrameIdColumn(5), 3u);
}

}  // namespace
}  // namespace tarnwick
