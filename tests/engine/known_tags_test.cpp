// SPDX-License-Identifier: GPL-3.0-or-later
// Unknown data that is exactly APEv2 or ID3v2 tags: recognised from its bytes alone, recorded by
// every analysis, and left unknown at the slightest mismatch.
#include "engine/known_tags.h"

#include <gtest/gtest.h>

#include "analysis_harness.h"
#include "support/known_tag_bytes.h"

namespace tarnwick::testing {
namespace {

using Block = std::vector<uint8_t>;

// Drops `back` bytes from the end, then `front` bytes from the start; the two counts together must
// fit within the block.
Block Without(Block bytes, size_t front, size_t back) {
  bytes.erase(bytes.end() - static_cast<long>(back), bytes.end());
  bytes.erase(bytes.begin(), bytes.begin() + static_cast<long>(front));
  return bytes;
}

// `bytes` with the four little-endian bytes at `at` replaced by `value`.
Block Patched32(Block bytes, size_t at, uint32_t value) {
  // Little-endian, like the APEv2 footer fields. At footerAt + 12 this writes the tag size, and at
  // footerAt + 16 the item count.
  for (int k = 0; k < 4; ++k) bytes[at + static_cast<size_t>(k)] = static_cast<uint8_t>(value >> (8 * k));
  return bytes;
}

// An ID3v2.3 header whose last size byte is 0x80: read without its top bit the body would be 0
// bytes, read with it 128; neither is a size.
Block TopBitSize() {
  Block header = Id3v2HeaderBytes("ID3", 3, 0, 0);
  // Byte 9 is the last of the four size bytes at offsets 6 to 9.
  header[9] = 0x80;
  return header;
}

struct Case {
  const char* name;
  Block block;
  // A set of KnownTag bits, where 0 means the block stays unknown.
  uint8_t expected;
};

TEST(KnownTags, FooterDataThatIsExactlyTags) {
  const Block ape = ApeTag(ReplayGainItems(), true);
  const Block apeFooterOnly = ApeTag(ReplayGainItems(), false);
  const Block atEnd = Id3v2TagBytes(4, 64, true);
  // The APEv2 footer is the last 32 bytes, so its size and item-count fields sit 12 and 16 bytes
  // into it.
  const size_t footerAt = apeFooterOnly.size() - 32;
  const uint8_t both = KnownTag::Apev2 | KnownTag::Id3v2AtEnd;
  // Recognition needs the whole block to split into complete tags. APEv2 and ID3v2-at-end tags may
  // come in either order, and both bits are then set.
  const Case cases[] = {
      {"APEv2 with header", ape, KnownTag::Apev2},
      {"APEv2 without header", apeFooterOnly, KnownTag::Apev2},
      {"APEv2 without items", ApeTag({}, false), KnownTag::Apev2},
      {"two APEv2 tags", Concat({apeFooterOnly, ape}), KnownTag::Apev2},
      {"ID3v2.4 with a 3DI footer", atEnd, KnownTag::Id3v2AtEnd},
      {"APEv2, then ID3v2 at the end", Concat({ape, atEnd}), both},
      {"ID3v2 at the end, then APEv2", Concat({atEnd, apeFooterOnly}), both},
      // Near misses stay unknown.
      {"nothing", {}, 0},
      {"APEv2 cut at the front", Without(ape, 1, 0), 0},
      {"APEv2 cut at the end", Without(ape, 0, 1), 0},
      {"APEv2 followed by junk", Concat({ape, Filler(5)}), 0},
      {"junk in front of an APEv2 tag", Concat({Filler(5), apeFooterOnly}), 0},
      {"APEv2 size overruns the data", Patched32(apeFooterOnly, footerAt + 12, apeFooterOnly.size() + 1), 0},
      {"APEv2 size below its footer", Patched32(apeFooterOnly, footerAt + 12, 31), 0},
      {"APEv2 size covering junk in front",
       Concat({Filler(8), Patched32(apeFooterOnly, footerAt + 12, apeFooterOnly.size() + 8)}), 0},
      {"APEv2 item count one too many", Patched32(apeFooterOnly, footerAt + 16, 3), 0},
      {"APEv2 item count one too few", Patched32(apeFooterOnly, footerAt + 16, 1), 0},
      {"APEv2 item value overruns the items", Patched32(apeFooterOnly, 0, 400), 0},
      {"APEv2 key with a control character", ApeTag({{"KEY\x01", "v"}}, false), 0},
      {"APEv1 (version 1000)", Concat({ApeItems({}), ApeHeaderOrFooter(32, 0, 0, 1000)}), 0},
      {"footer flagged as a header", Concat({ApeHeaderOrFooter(32, 0, 1u << 29)}), 0},
      {"header size differs from the footer's", Patched32(ape, 12, 99), 0},
      {"ID3v2 footer whose header differs",
       Concat({Id3v2HeaderBytes("ID3", 4, 0x10, 65), Filler(64, 0), Id3v2HeaderBytes("3DI", 4, 0x10, 64)}), 0},
      {"3DI footer without its header", Concat({Filler(74), Id3v2HeaderBytes("3DI", 4, 0x10, 64)}), 0},
      {"3DI footer size overruns the data", Without(atEnd, 1, 0), 0},
      {"ID3v2.3 tag behind the audio (no footer)", Id3v2TagBytes(3, 64), 0},
  };
  // Sizes are checked against both ends. A size of 31 is below the 32-byte footer, size + 1 runs
  // past the data, and size + 8 would take in the 8 junk bytes in front; each leaves the block
  // unknown.
  for (const Case& c : cases) EXPECT_EQ(KnownTagsInFooterData(c.block), c.expected) << c.name;
}

TEST(KnownTags, HeaderDataThatIsExactlyTags) {
  // Header data may hold several ID3v2 tags back to back. Major version 5, trailing junk or a
  // footer flag without a 3DI footer each leave it unknown.
  const Block v23 = Id3v2TagBytes(3, 100);
  const Case cases[] = {
      {"ID3v2.3", v23, KnownTag::Id3v2},
      {"ID3v2.4 with footer", Id3v2TagBytes(4, 40, true), KnownTag::Id3v2},
      {"two more ID3v2 tags", Concat({v23, Id3v2TagBytes(2, 30)}), KnownTag::Id3v2},
      {"nothing", {}, 0},
      {"followed by junk", Concat({v23, Filler(1)}), 0},
      {"cut at the end", Without(v23, 0, 1), 0},
      {"size overruns the data", Concat({Id3v2HeaderBytes("ID3", 3, 0, 101), Filler(100, 0)}), 0},
      {"size byte with its top bit set", Concat({TopBitSize(), Filler(0x80, 0)}), 0},
      {"major version 5", Concat({Id3v2HeaderBytes("ID3", 5, 0, 20), Filler(20, 0)}), 0},
      {"footer flag without its footer", Concat({Id3v2HeaderBytes("ID3", 4, 0x10, 20), Filler(30, 0)}), 0},
      {"an APEv2 tag", ApeTag(ReplayGainItems(), true), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(KnownTagsInHeaderData(c.block), c.expected) << c.name;
}

TEST(KnownTags, NamesForTheViewerLine) {
  // Names are joined with ", ", APEv2 before ID3v2-at-end, and 0 gives an empty string.
  const std::pair<uint8_t, std::string> cases[] = {
      {0, ""},
      {KnownTag::Apev2, "APEv2 tag"},
      {KnownTag::Id3v2AtEnd, "ID3v2 tag (at the end)"},
      {KnownTag::Id3v2, "ID3v2 tag"},
      {KnownTag::Apev2 | KnownTag::Id3v2AtEnd, "APEv2 tag, ID3v2 tag (at the end)"},
  };
  for (const auto& [tags, names] : cases) EXPECT_EQ(KnownTagNames(tags), names);
}

constexpr int kFrames = 20;
// 20 frames of 417 bytes each, so the audio ends at 8340.
constexpr int64_t kAudioBytes = kFrames * 417;  // 128 kbps, 44.1 kHz

TEST(KnownTags, EveryAnalysisRecordsTheTagsAroundTheAudio) {
  const Block audio = RepeatFrame({}, kFrames);
  const Block ape = ApeTag(ReplayGainItems(), true);
  const Block apeFooterOnly = ApeTag(ReplayGainItems(), false);
  const Block atEnd = Id3v2TagBytes(4, 64, true);
  const Block first = Id3v2TagBytes(3, 200);
  const Block second = Id3v2TagBytes(4, 90);
  Block id3v1 = Filler(128);
  std::copy_n("TAG", 3, id3v1.begin());
  // "LYRICSBEGIN" plus 30 bytes is 41, the six-digit size written in front of "LYRICS200".
  const Block lyrics = Concat({Bytes("LYRICSBEGIN"), Filler(30, 'x'), Bytes("000041LYRICS200")});
  const auto size = [](const Block& b) { return static_cast<int64_t>(b.size()); };
  struct FileCase {
    const char* name;
    Block bytes;
    int64_t headerSize;  // unknown header data; -1 none
    uint8_t headerTags;
    int64_t footerSize;  // unknown footer data; -1 none
    uint8_t footerTags;
  };
  // With two ID3v2 tags in front, only the second lands in unknown header data, so the size is the
  // second tag's. Lyrics3 and ID3v1 stay out of the footer, and junk behind an APEv2 tag leaves
  // the whole block unknown with no tag bits.
  const FileCase cases[] = {
      {"APEv2 behind the audio", Concat({audio, ape}), -1, 0, size(ape), KnownTag::Apev2},
      {"APEv2 without header in front of ID3v1", Concat({audio, apeFooterOnly, id3v1}), -1, 0, size(apeFooterOnly),
       KnownTag::Apev2},
      {"APEv2 in front of Lyrics3 and ID3v1", Concat({audio, ape, lyrics, id3v1}), -1, 0, size(ape), KnownTag::Apev2},
      {"ID3v2 with footer behind the audio", Concat({audio, atEnd}), -1, 0, size(atEnd), KnownTag::Id3v2AtEnd},
      {"two ID3v2 tags in front", Concat({first, second, audio}), size(second), KnownTag::Id3v2, -1, 0},
      {"two ID3v2 tags and an APEv2 tag", Concat({first, second, audio, ape, id3v1}), size(second), KnownTag::Id3v2,
       size(ape), KnownTag::Apev2},
      {"APEv2 and junk behind the audio", Concat({audio, ape, Filler(40)}), -1, 0, size(ape) + 40, 0},
      {"junk behind the first tag", Concat({first, Filler(40), audio}), 40, 0, -1, 0},
      {"nothing unknown", Concat({first, audio, id3v1}), -1, 0, -1, 0},
  };
  for (const FileCase& c : cases) {
    // Both modes must report the same blocks, sizes and tag bits.
    for (const AnalysisMode mode : {AnalysisMode::SingleFile, AnalysisMode::Batch}) {
      SCOPED_TRACE(c.name);
      const Analysis a = AnalyzeBytes(c.bytes, mode);
      ASSERT_TRUE(a.outcome.Ok()) << a.outcome.text;
      const SourceLayout& l = a.state.Layout;
      ASSERT_EQ(a.state.Frames.Count, kFrames);
      EXPECT_EQ(l.Blocks[SourceBlock::UnknownHeader].found, c.headerSize >= 0);
      if (c.headerSize >= 0) {
        EXPECT_EQ(l.Blocks[SourceBlock::UnknownHeader].size, c.headerSize);
      }
      EXPECT_EQ(l.UnknownHeaderTags, c.headerTags);
      EXPECT_EQ(l.Blocks[SourceBlock::UnknownFooter].found, c.footerSize >= 0);
      if (c.footerSize >= 0) {
        EXPECT_EQ(l.Blocks[SourceBlock::UnknownFooter].size, c.footerSize);
      }
      EXPECT_EQ(l.UnknownFooterTags, c.footerTags);
    }
  }
  // The sizes above put the APEv2 tag right behind the last frame.
  const Analysis a = AnalyzeBytes(Concat({audio, ape}), AnalysisMode::SingleFile);
  // The APEv2 block begins at 8340, right where the twenty frames end.
  EXPECT_EQ(a.state.Layout.Blocks[SourceBlock::UnknownFooter].offset, kAudioBytes);
}

// Files tagged by mp3gain, eyeD3 and id3v2 (tests/fixtures/tags/make_fixtures.sh).
TEST(KnownTags, RealTaggedFiles) {
  struct FileCase {
    const char* fixture;
    uint8_t headerTags;
    uint8_t footerTags;
    int64_t blockSize;
  };
  const FileCase cases[] = {
      {"tags/ape_mp3gain.mp3", 0, KnownTag::Apev2, 290}, {"tags/ape_mp3gain_id3v1.mp3", 0, KnownTag::Apev2, 290},
      {"tags/id3v2_twice.mp3", KnownTag::Id3v2, 0, 336}, {"tags/id3v2_at_end.mp3", 0, KnownTag::Id3v2AtEnd, 353},
      {"tagged_id3v2_id3v1_44k.mp3", 0, 0, 0},
  };
  for (const FileCase& c : cases) {
    FakeUserPort port;
    const Analysis a = AnalyzePath(FixturePath(c.fixture), AnalysisMode::SingleFile, OnError::Fail, port);
    ASSERT_TRUE(a.outcome.Ok()) << c.fixture << ": " << a.outcome.text;
    const SourceLayout& l = a.state.Layout;
    EXPECT_EQ(l.UnknownHeaderTags, c.headerTags) << c.fixture;
    EXPECT_EQ(l.UnknownFooterTags, c.footerTags) << c.fixture;
    // In each fixture only one side carries tags, so the size checked is that side's unknown
    // block, or 0 for the fixture with neither.
    const int64_t tagsSize = c.headerTags   ? l.Blocks[SourceBlock::UnknownHeader].size
                             : c.footerTags ? l.Blocks[SourceBlock::UnknownFooter].size
                                            : 0;
    EXPECT_EQ(tagsSize, c.blockSize) << c.fixture;
    // Every fixture must still yield 155 frames.
    EXPECT_EQ(a.state.Frames.Count, 155) << c.fixture;
  }
}

}  // namespace
}  // namespace tarnwick::testing
