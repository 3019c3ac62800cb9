// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/target_names.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

// Save As names put the suffix before the last point of the file name, joined by a space:
// "song.mp3" becomes "song (1).mp3". A point in a folder name is never taken for an extension, so
// "/my.music/track" just gets the suffix at its end. SameNameDir keeps the file name but moves it
// into the given folder, and Prompt yields an empty target.
TEST(SaveAsTarget, SuffixesAndOtherFolder) {
  struct Case {
    uint8_t mode;
    const char* source;
    const char* expected;
  };
  const Case cases[] = {
      {SaveAsMode::AppendOne, "/a/song.mp3", "/a/song (1).mp3"},
      {SaveAsMode::AppendTrimmed, "/a/song.mp3", "/a/song trimmed.mp3"},
      {SaveAsMode::AppendOne, "/my.music/track", "/my.music/track (1)"},
      {SaveAsMode::AppendTrimmed, "/a/x.y.mp3", "/a/x.y trimmed.mp3"},
      {SaveAsMode::SameNameDir, "/a/song.mp3", "/out/song.mp3"},
      {SaveAsMode::Prompt, "/a/song.mp3", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SaveAsTarget(c.mode, c.source, "/out"), c.expected) << c.source;
}

// Unlike Save As, the batch "trimmed" suffix is joined with a point ("song.trimmed.mp3"). The
// "/last/" folder's trailing slash still gives a single slash in "/last/x.mp3". Overwrite returns
// the source path itself, while Cancelled and the unknown mode 7 both give an empty target.
TEST(BatchTarget, EachModeAndTheLastPointOfTheFileName) {
  const BatchFolders folders{"/batch", "/last/", "/same"};
  struct Case {
    uint8_t mode;
    const char* source;
    const char* expected;
  };
  const Case cases[] = {
      {BatchSaveMode::AppendOne, "/a/x.mp3", "/a/x (1).mp3"},
      {BatchSaveMode::AppendTrimmed, "/a/song.mp3", "/a/song.trimmed.mp3"},
      // A dotted folder never moves the output; a name without a point gets the suffix appended.
      {BatchSaveMode::AppendTrimmed, "/my.music/track", "/my.music/track.trimmed"},
      {BatchSaveMode::AppendOne, "/my.music/track", "/my.music/track (1)"},
      {BatchSaveMode::BatchDir, "/a/x.mp3", "/batch/x.mp3"},
      {BatchSaveMode::LastSaveDir, "/a/x.mp3", "/last/x.mp3"},
      {BatchSaveMode::SameNameDir, "/a/x.mp3", "/same/x.mp3"},
      {BatchSaveMode::Overwrite, "/a/x.mp3", "/a/x.mp3"},
      {BatchSaveMode::Cancelled, "/a/x.mp3", ""},
      {7, "/a/x.mp3", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(BatchTarget(c.mode, c.source, folders), c.expected) << c.source;
}

}  // namespace
}  // namespace tarnwick
