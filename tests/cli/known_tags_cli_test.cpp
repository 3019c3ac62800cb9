// SPDX-License-Identifier: GPL-3.0-or-later
// Unknown data that is exactly APEv2 or ID3v2 tags, through tarnwick-cli trim and batch: the
// default removal keeps it byte for byte, a removal the user names drops it; every output plays.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/analysis_harness.h"
#include "engine/analyze_file.h"
#include "engine/known_tags.h"
#include "output/writer_fixture.h"
#include "support/known_tag_bytes.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

int Cli(const std::string& args, std::string& out) {
  int status = 0;
  out = testing::RunCommand(std::string(TARNWICK_CLI) + " " + args + " </dev/null 2>&1", status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Block {
  bool found = false;
  uint8_t tags = 0;
  std::vector<uint8_t> bytes;
};

// The unknown header or footer data of a file as an analysis sees it.
Block UnknownBlock(const fs::path& file, bool header) {
  testing::FakeUserPort port;
  ScanBuffer buffer;
  AnalysisState state;
  AnalysisContext context{port, buffer, {}, OnError::TryToContinue};
  Block block;
  if (!AnalyzeFile(file.string(), AnalysisMode::SingleFile, context, state).Ok()) return block;
  const SourceLayout& l = state.Layout;
  const BlockPlace& place = l.Blocks[header ? SourceBlock::UnknownHeader : SourceBlock::UnknownFooter];
  block.found = place.found;
  if (!block.found) return block;
  block.tags = header ? l.UnknownHeaderTags : l.UnknownFooterTags;
  const auto all = testing::ReadBytes(file);
  const auto offset = static_cast<long>(place.offset);
  const auto size = static_cast<long>(place.size);
  block.bytes.assign(all.begin() + offset, all.begin() + offset + size);
  return block;
}

// ffmpeg decodes the file without a complaint. An ID3v2 tag behind the audio is not one ffmpeg
// skips (it complains about the source too), so there the audio in front of it is decoded.
void ExpectPlays(const fs::path& file, size_t tagAtEndBytes) {
  fs::path decoded = file;
  if (tagAtEndBytes > 0) {
    auto bytes = testing::ReadBytes(file);
    bytes.resize(bytes.size() - tagAtEndBytes);
    decoded = file.parent_path() / ("audio-of-" + file.filename().string());
    testing::WriteBytes(decoded, bytes);
  }
  const testing::Decoded result = testing::DecodeWithFfmpeg(decoded);
  EXPECT_TRUE(result.clean) << file << ": " << result.errors;
  EXPECT_GT(result.packets, 0) << file;
}

struct TagCase {
  const char* fixture;  // in tests/fixtures/tags
  bool header;          // the tags are the unknown header data (else the footer data)
  uint8_t tags;
};

const TagCase kTagCases[] = {
    {"ape_mp3gain.mp3", false, KnownTag::Apev2},
    {"ape_mp3gain_id3v1.mp3", false, KnownTag::Apev2},
    {"id3v2_at_end.mp3", false, KnownTag::Id3v2AtEnd},
    {"id3v2_twice.mp3", true, KnownTag::Id3v2},
};

TEST(KnownTagsCli, DefaultTrimKeepsTheTagsAndANamedRemovalDropsThem) {
  for (const TagCase& c : kTagCases) {
    SCOPED_TRACE(c.fixture);
    TempDir dir;
    const fs::path source = dir / "song.mp3";
    fs::copy_file(fs::path(TARNWICK_FIXTURE_DIR) / "tags" / c.fixture, source);
    const Block before = UnknownBlock(source, c.header);
    ASSERT_TRUE(before.found);
    ASSERT_EQ(before.tags, c.tags);
    const size_t atEnd = c.tags == KnownTag::Id3v2AtEnd ? before.bytes.size() : 0;

    std::string out;
    ASSERT_EQ(Cli("trim " + testing::Quoted(source) + " -o " + testing::Quoted(dir / "kept.mp3"), out), 0) << out;
    const Block kept = UnknownBlock(dir / "kept.mp3", c.header);
    EXPECT_EQ(kept.tags, c.tags);
    EXPECT_EQ(kept.bytes, before.bytes);
    EXPECT_LT(fs::file_size(dir / "kept.mp3"), fs::file_size(source));  // the silence was cut
    ExpectPlays(dir / "kept.mp3", atEnd);

    const std::string remove = c.header ? "riff,unknown-header" : "riff,unknown-footer";
    ASSERT_EQ(
        Cli("trim " + testing::Quoted(source) + " -o " + testing::Quoted(dir / "dropped.mp3") + " --remove " + remove,
            out),
        0)
        << out;
    EXPECT_FALSE(UnknownBlock(dir / "dropped.mp3", c.header).found);
    EXPECT_EQ(fs::file_size(dir / "dropped.mp3"), fs::file_size(dir / "kept.mp3") - before.bytes.size());
    ExpectPlays(dir / "dropped.mp3", 0);
  }
}

// The default is decided per file: one file's tags stay while another file's junk goes.
TEST(KnownTagsCli, BatchDefaultKeepsEachFilesTagsOnly) {
  TempDir dir;
  fs::create_directory(dir / "in");
  fs::copy_file(fs::path(TARNWICK_FIXTURE_DIR) / "tags" / "ape_mp3gain.mp3", dir / "in" / "tagged.mp3");
  auto junk = testing::ReadBytes(fs::path(TARNWICK_FIXTURE_DIR) / "cbr128_joint_44k.mp3");
  junk.insert(junk.end(), 300, 0x41);
  testing::WriteBytes(dir / "in" / "junk.mp3", junk);
  const Block tags = UnknownBlock(dir / "in" / "tagged.mp3", false);
  ASSERT_EQ(tags.tags, KnownTag::Apev2);

  struct Case {
    std::string remove;
    bool tagsKept;
  };
  for (const Case& c : {Case{"", true}, Case{" --remove unknown-footer", false}}) {
    SCOPED_TRACE(c.remove);
    const fs::path out = dir / (c.tagsKept ? "default" : "named");
    fs::create_directory(out);
    std::string printed;
    ASSERT_EQ(
        Cli("batch " + testing::Quoted(dir / "in") + " --save-as dir:" + testing::Quoted(out) + c.remove, printed), 0)
        << printed;
    const Block tagged = UnknownBlock(out / "tagged.mp3", false);
    EXPECT_EQ(tagged.found, c.tagsKept);
    if (c.tagsKept) {
      EXPECT_EQ(tagged.bytes, tags.bytes);
    }
    EXPECT_FALSE(UnknownBlock(out / "junk.mp3", false).found);
    ExpectPlays(out / "tagged.mp3", 0);
    ExpectPlays(out / "junk.mp3", 0);
  }
}

// The seek header of a variable-bitrate output stays usable behind known tags (players skip them
// as they skip the first tag), so only unknown data in front of it is warned about.
TEST(KnownTagsCli, OnlyUnknownDataInFrontOfTheSeekHeaderIsWarnedAbout) {
  struct Case {
    const char* name;
    std::vector<uint8_t> behindFirstTag;
    bool warned;
  };
  const Case cases[] = {{"a second ID3v2 tag", testing::Id3v2TagBytes(4, 90), false},
                        {"junk", std::vector<uint8_t>(100, 0x20), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<uint8_t> bytes = testing::Id3v2TagBytes(3, 200);
    bytes.insert(bytes.end(), c.behindFirstTag.begin(), c.behindFirstTag.end());
    const auto audio = testing::ReadBytes(fs::path(TARNWICK_FIXTURE_DIR) / "vbr_joint_48k.mp3");
    bytes.insert(bytes.end(), audio.begin(), audio.end());
    testing::WriteBytes(dir / "song.mp3", bytes);
    std::string out;
    ASSERT_EQ(Cli("trim " + testing::Quoted(dir / "song.mp3") + " -o " + testing::Quoted(dir / "out.mp3") +
                      " --remove none --yes",
                  out),
              0)
        << out;
    EXPECT_EQ(out.find("unknown origin data") != std::string::npos, c.warned) << out;
    EXPECT_EQ(UnknownBlock(dir / "out.mp3", true).bytes, c.behindFirstTag);
    ExpectPlays(dir / "out.mp3", 0);
  }
}

}  // namespace
}  // namespace tarnwick
