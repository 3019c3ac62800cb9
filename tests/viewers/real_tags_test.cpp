// SPDX-License-Identifier: GPL-3.0-or-later
// Tags written by real tag tools (see tests/fixtures/viewers/make_fixtures.sh), compared with
// the expected texts beside them: the caption on the first line, then the box text with its
// line breaks as "\n".
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "support/temp_dir.h"
#include "viewers/block_view.h"
#include "viewers/id3v1_viewer.h"
#include "viewers/id3v2_viewer.h"
#include "viewers/viewer_source.h"

namespace tarnwick {
namespace {

const std::filesystem::path kDir = std::filesystem::path(TARNWICK_FIXTURE_DIR) / "viewers";

std::string AsTerminalText(const ViewerOutcome& outcome) {
  if (!outcome.box) return "warning: " + outcome.warning;
  std::string out = outcome.box->caption + "\n";
  const std::string& t = outcome.box->text;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') continue;
    out += t[i];
  }
  return out + "\n";
}

std::string ReadText(const std::filesystem::path& file) {
  const auto bytes = testing::ReadBytes(file);
  return std::string(bytes.begin(), bytes.end());
}

// The blocks these files have: an ID3v2 tag at the start, an ID3v1 tag in the last 128 bytes.
SourceLayout LayoutOf(const std::filesystem::path& file) {
  const auto bytes = testing::ReadBytes(file);
  SourceLayout layout;
  layout.FileSize = static_cast<int64_t>(bytes.size());
  layout.Blocks[SourceBlock::Id3v2].found = bytes.size() >= 10 && std::memcmp(bytes.data(), "ID3", 3) == 0;
  if (bytes.size() >= 128 && std::memcmp(&bytes[bytes.size() - 128], "TAG", 3) == 0) {
    layout.Blocks[SourceBlock::Id3v1] = {true, layout.FileSize - 128, 128};
  }
  return layout;
}

TEST(RealTags, ViewersShowWhatTheToolsWrote) {
  struct Case {
    const char* mp3;
    bool hasId3v1;
  };
  const Case cases[] = {{"eyed3_v24", false},
                        {"eyed3_v23", true},
                        {"id3v2_tool", true},
                        {"ffmpeg_meta", true},
                        {"ffmpeg_chapters", false}};
  for (const Case& c : cases) {
    const auto mp3 = kDir / (std::string(c.mp3) + ".mp3");
    const SourceLayout layout = LayoutOf(mp3);
    ASSERT_TRUE(layout.Blocks[SourceBlock::Id3v2].found) << c.mp3;
    ASSERT_EQ(layout.Blocks[SourceBlock::Id3v1].found, c.hasId3v1) << c.mp3;
    EXPECT_EQ(AsTerminalText(ViewId3v2Tag(*testing::ViewerSource(mp3.string()), layout)),
              ReadText(kDir / (std::string(c.mp3) + ".id3v2.txt")))
        << c.mp3;
    if (c.hasId3v1) {
      EXPECT_EQ(AsTerminalText(ViewId3v1Tag(*testing::ViewerSource(mp3.string()), layout)),
                ReadText(kDir / (std::string(c.mp3) + ".id3v1.txt")))
          << c.mp3;
    }
  }
}

TEST(RealTags, LinesAreJoinedByCarriageReturnAndLineFeed) {
  const auto mp3 = kDir / "eyed3_v24.mp3";
  const ViewerOutcome outcome = ViewId3v2Tag(*testing::ViewerSource(mp3.string()), LayoutOf(mp3));
  ASSERT_TRUE(outcome.box);
  EXPECT_EQ(outcome.box->text.substr(0, 30), "Comment:A comment\r\nAlbum:Album");
  EXPECT_TRUE(outcome.box->text.ends_with("03\r\n\n- more mixed/binary field exist -"));
}

// The view of each block kind reads the loaded file's own source. A file replaced or edited since
// its load no longer holds the blocks where the load found them: every view gives its read error.
TEST(RealTags, ABlockIsViewedFromTheLoadedSourceOnlyWhileItIsUnchanged) {
  testing::TempDir dir;
  const auto mp3 = dir / "tagged.mp3";
  std::filesystem::copy_file(kDir / "id3v2_tool.mp3", mp3);
  const SourceLayout layout = LayoutOf(mp3);
  const std::shared_ptr<const ByteSource> source = testing::ViewerSource(mp3.string());
  for (const SourceBlock block : {SourceBlock::Id3v2, SourceBlock::Id3v1}) {
    EXPECT_TRUE(ViewBlock(block, *source, layout).box.has_value()) << BlockKey(block);
  }
  EXPECT_FALSE(ViewBlock(SourceBlock::Riff, *source, layout).box.has_value());  // no viewer
  EXPECT_TRUE(ViewBlock(SourceBlock::Riff, *source, layout).warning.empty());

  // Replaced by a copy under the same name: the open file still reads, but it is not the file now.
  std::filesystem::copy_file(mp3, dir / "copy.mp3");
  std::filesystem::rename(dir / "copy.mp3", mp3);
  for (const SourceBlock block : {SourceBlock::Id3v2, SourceBlock::Id3v1}) {
    const ViewerOutcome outcome = ViewBlock(block, *source, layout);
    EXPECT_FALSE(outcome.box.has_value()) << BlockKey(block);
    EXPECT_EQ(outcome.warning, ViewerOutcome::ReadError().warning) << BlockKey(block);
  }
}

}  // namespace
}  // namespace tarnwick
