// SPDX-License-Identifier: GPL-3.0-or-later
// The ID3v2 timing rewriter over handmade tags of every layout (versions 2.2 to 2.4, the tag's
// and the frames' unsynchronisation, extended headers with and without CRC, grouped frames,
// footers, padding, 32-bit sizes in 2.4) and a table of trims: the timing frames hold the
// expected times, every other frame is copied byte for byte in its place, and the tag keeps its
// version, flags and size.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "tag_builder.h"
#include "tag_frames.h"
#include "tags/id3v2_bytes.h"
#include "tags/id3v2_timing.h"

namespace tarnwick {
namespace {

using namespace testing;

// Every trim here is at 44.1 kHz with 1152 samples per MPEG frame, so one frame is about 26.1 ms
// and 1000 ms is 38.28 frames.
constexpr int32_t kRate = 44100;
constexpr int32_t kSamplesPerFrame = 1152;
constexpr int64_t Samples(int64_t ms) { return ms * kRate / 1000; }  // whole ms at 44.1 kHz

// What the timing frames hold; nullopt or false for a frame that is not (any more) there.
struct TimingValues {
  // The TLEN text in milliseconds; TimingFrames writes it as TLE in 2.2.
  std::string length;
  // Child element IDs of the CTOC frame named toc.
  std::vector<std::string> tocChildren;
  // Start and end in ms of chapters ch0, ch1 and ch2; an empty one means that chapter's frame is
  // gone.
  std::optional<std::pair<uint32_t, uint32_t>> ch0, ch1, ch2;
  // SYLT entries as (text, ms), written with time stamp format 2.
  std::vector<std::pair<std::string, uint32_t>> lyricsMs;
  // ETCO events as (type, MPEG frame), written with time stamp format 1.
  std::vector<std::pair<uint8_t, uint32_t>> eventsInFrames;
  std::vector<std::pair<uint8_t, uint32_t>> tempiMs;
  // The POSS position; like CTOC and CHAP it is written only for 2.3 and 2.4.
  uint32_t positionMs = 0;
  // AENC's preview as start and length in MPEG frames.
  std::pair<uint16_t, uint16_t> previewFrames;
  // Whether MLLT (MLL in 2.2) is present; every trim in kTrims that cuts or adds audio drops it.
  bool seekTable = true;
};

// 7000 ms of audio in three touching chapters, four lyrics, four events (the one at frame 300 is
// 7837 ms, past the end), two tempi and a preview of frames 50 to 150.
const TimingValues kBefore = {
    "7000",
    {"ch0", "ch1", "ch2"},
    std::pair{0u, 2000u},
    std::pair{2000u, 5000u},
    std::pair{5000u, 7000u},
    {{"a", 0}, {"b", 1000}, {"c", 2500}, {"d", 6500}},
    {{1, 0}, {2, 50}, {3, 100}, {0xFD, 300}},
    {{120, 0}, {130, 3000}},
    2500,
    {50, 100},
    true,
};

// The owner, its terminating zero, then data where 0xFF stands before 0xE0, 0x00, 0xFF and 0xF0,
// each a pair unsynchronisation must escape, so stored and read bytes differ in the unsynchronised
// layouts.
Bytes Priv() { return Cat({B("owner"), Bytes{0, 0xFF, 0xE0, 0x01, 0xFF, 0x00, 0xFF, 0xFF, 0xF0}}); }

// The chapters' sub-frames, in the tag's own frame format.
Bytes ChapterContent(uint8_t major, const std::string& element, std::pair<uint32_t, uint32_t> times) {
  // ch2 gets no sub-frame; ch0 gets a title and ch1 the PRIV, so a rewritten CHAP must carry its
  // sub-frame bytes along unchanged.
  Bytes sub;
  if (element == "ch0") sub = Frame(major, "TIT2", Text("Intro"));
  if (element == "ch1") sub = Frame(major, "PRIV", Priv());  // 0xFF bytes inside a changed frame
  return Chap(element, times.first, times.second, sub);
}

// The timing frames in tag order, as (id, content).
std::vector<std::pair<std::string, Bytes>> TimingFrames(uint8_t major, const TimingValues& v) {
  // EveryLayoutAndTrim compares TimingContents of the rewritten tag with this list, so both the
  // content and the order of the frames matter.
  std::vector<std::pair<std::string, Bytes>> out;
  // 2.2 has three-letter IDs and no CTOC, CHAP or POSS, so those are left out there.
  const bool v22 = major == 2;
  out.emplace_back(v22 ? "TLE" : "TLEN", Text(v.length));
  if (!v22) {
    out.emplace_back("CTOC", Ctoc("toc", 0x03, v.tocChildren, Frame(major, "TIT2", Text("Contents"))));
    if (v.ch0) out.emplace_back("CHAP", ChapterContent(major, "ch0", *v.ch0));
    if (v.ch1) out.emplace_back("CHAP", ChapterContent(major, "ch1", *v.ch1));
    if (v.ch2) out.emplace_back("CHAP", ChapterContent(major, "ch2", *v.ch2));
  }
  // An empty lyric or event list leaves its frame out, since the expected tag then has none; SYTC
  // and AENC are always written.
  if (!v.lyricsMs.empty()) out.emplace_back(v22 ? "SLT" : "SYLT", Sylt(2, v.lyricsMs));
  if (!v.eventsInFrames.empty()) out.emplace_back(v22 ? "ETC" : "ETCO", Etco(1, v.eventsInFrames));
  out.emplace_back(v22 ? "STC" : "SYTC", Sytc(2, v.tempiMs));
  if (!v22) out.emplace_back("POSS", Poss(2, v.positionMs));
  out.emplace_back(v22 ? "CRA" : "AENC", Aenc("owner", v.previewFrames.first, v.previewFrames.second));
  // The MLLT content is fixed; only whether the frame is present is checked.
  if (v.seekTable) out.emplace_back(v22 ? "MLL" : "MLLT", Bytes{0, 1, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x10, 0x12});
  return out;
}

// The frames without time, in tag order: two in front of the timing frames, two behind them
// (the long one has a size that differs between 32-bit and synchsafe).
std::vector<Bytes> FramesWithoutTimeOf(uint8_t major, FrameOptions o) {
  // The layout's frame options apply to these frames too, so grouping, data length and
  // unsynchronisation also shape the frames that must stay untouched.
  const bool v22 = major == 2;
  return {Frame(major, v22 ? "TT2" : "TIT2", Text("Song"), o), Frame(major, v22 ? "PIC" : "PRIV", Priv(), o),
          Frame(major, v22 ? "TXX" : "TXXX", Cat({Text("long"), Bytes{0}, Bytes(150, 'x')}), o),
          Frame(major, v22 ? "COM" : "COMM", Cat({Bytes{0}, B("eng"), Bytes{0}, B("comment")}), o)};
}

Bytes AllFrames(uint8_t major, const TimingValues& v, FrameOptions o) {
  const std::vector<Bytes> plain = FramesWithoutTimeOf(major, o);
  // Two plain frames, then the timing frames, then the last two, so every changed frame sits
  // between frames that must not move.
  Bytes out = Cat({plain[0], plain[1]});
  for (const auto& [id, content] : TimingFrames(major, v)) out = Cat({out, Frame(major, id, content, o)});
  return Cat({out, plain[2], plain[3]});
}

// One tag layout: version, frame options, tag options, and which extended-header CRC ExpectCrc
// checks.
struct Layout {
  const char* name;
  uint8_t major;
  FrameOptions frame;
  TagOptions tag;
  enum class Crc : uint8_t { None, Of23, Of24 } crc = Crc::None;
};

// Fourteen layouts. Every one except 2.3 without padding and 2.4 with a footer has 64 bytes of
// padding, which is what lets EveryLayoutAndTrim demand an unchanged size.
const Layout kLayouts[] = {
    {"2.2", 2, {}, {.padding = 64}},
    {"2.2 unsynchronised", 2, {}, {.flags = 0x80, .padding = 64}},
    {"2.3", 3, {}, {.padding = 64}},
    {"2.3 unsynchronised", 3, {}, {.flags = 0x80, .padding = 64}},
    {"2.3 without padding", 3, {}, {}},
    {"2.3 extended header", 3, {}, {.extended = Extended23(64, false), .padding = 64}},
    {"2.3 unsynchronised, extended header with CRC",
     3,
     {},
     {.flags = 0x80, .extended = Extended23(64, true, 0xFFE0FF00), .padding = 64},
     Layout::Crc::Of23},
    {"2.3 grouped frames", 3, {.format = kGrouping23}, {.padding = 64}},
    {"2.4", 4, {}, {.padding = 64}},
    {"2.4 frames unsynchronised with data length", 4, {.format = kUnsync24 | kDataLength24}, {.padding = 64}},
    {"2.4 grouped frames with data length", 4, {.format = kGrouping24 | kDataLength24}, {.padding = 64}},
    {"2.4 unsynchronised by the tag's flag", 4, {.unsynchronise = true}, {.flags = 0x80, .padding = 64}},
    {"2.4 extended header with CRC, footer",
     4,
     {},
     {.extended = Extended24WithCrc(0), .footer = true},
     Layout::Crc::Of24},
    {"2.4 with 32-bit frame sizes", 4, {.plainSizeIn24 = true}, {.padding = 64}},
};

// One trim: the shift handed to the rewriter and the timing values expected afterwards. The case
// names show the shift's order: first kept sample, samples kept, samples before, rate, samples per
// frame.
struct Trim {
  const char* name;
  TimingShift shift;
  std::optional<TimingValues> after;  // nullopt: the tag does not change
};

// Copies kBefore and applies the change, so each expected state lists only what the trim alters.
TimingValues With(std::function<void(TimingValues&)> change) {
  TimingValues v = kBefore;
  change(v);
  return v;
}

// 2 s = 88200 samples = 76.6 MPEG frames (77); 4 s = 153.1 frames (153); 1 s = 38.3 frames;
// 8 s = 306.25 frames; 6 s = 229.7 frames (230).
const Trim kTrims[] = {
    {"listing", ListingShift(kRate, kSamplesPerFrame), std::nullopt},
    {"audio as it was", {0, Samples(7000), Samples(7000), kRate, kSamplesPerFrame}, std::nullopt},
    {"audio as it was, length differs from TLEN",
     {0, Samples(7500), Samples(7500), kRate, kSamplesPerFrame},
     With([](TimingValues& v) { v.length = "7500"; })},
    {"2 s off the start, 4 s left",
     {Samples(2000), Samples(4000), Samples(7000), kRate, kSamplesPerFrame},
     With([](TimingValues& v) {
       v.length = "4000";
       v.tocChildren = {"ch1", "ch2"};
       v.ch0.reset();  // ends where the audio now starts
       v.ch1 = {0, 3000};
       v.ch2 = {3000, 4000};
       v.lyricsMs = {{"b", 0}, {"c", 500}};  // "a" is no longer in effect, "d" is past the end
       // In frames the start moves by 77. Event 3 at 100 lands at 23, and event 2 at 50 is in
       // effect at the cut, so it goes to 0. Event 1 is superseded, and the one at 300 would land
       // at 223, past 153.
       v.eventsInFrames = {{2, 0}, {3, 23}};
       // The tempo at 3000 ms moves to 1000; 120 is in effect at the cut and stays at 0.
       v.tempiMs = {{120, 0}, {130, 1000}};
       v.positionMs = 500;
       // Preview frames 50..150 lose the first 77, so they start at 0 and end at 73.
       v.previewFrames = {0, 73};
       v.seekTable = false;
     })},
    {"1 s of silence added in front",
     {-Samples(1000), Samples(8000), Samples(7000), kRate, kSamplesPerFrame},
     With([](TimingValues& v) {
       v.length = "8000";
       // Every time moves 1000 ms later, and ch2 now ends exactly at the new 8000 ms length.
       v.ch0 = {1000, 3000};
       v.ch1 = {3000, 6000};
       v.ch2 = {6000, 8000};
       v.lyricsMs = {{"a", 1000}, {"b", 2000}, {"c", 3500}, {"d", 7500}};
       v.eventsInFrames = {{1, 38}, {2, 88}, {3, 138}};  // 338 is past frame 306
       v.tempiMs = {{120, 1000}, {130, 4000}};
       v.positionMs = 3500;
       // The preview moves 38 frames (1 s is 38.28), from 50 to 88. Its end at 188 is still inside
       // 306 frames, so the length 100 stays.
       v.previewFrames = {88, 100};
       v.seekTable = false;
     })},
    {"the end cut at 6 s", {0, Samples(6000), Samples(7000), kRate, kSamplesPerFrame}, With([](TimingValues& v) {
       v.length = "6000";
       // The audio now ends at 6000, so ch2 is clipped and lyric d at 6500 is dropped. The event
       // at frame 300 is past 229.7 and goes too; everything earlier stays in place.
       v.ch2 = {5000, 6000};
       v.lyricsMs = {{"a", 0}, {"b", 1000}, {"c", 2500}};
       v.eventsInFrames = {{1, 0}, {2, 50}, {3, 100}};
       v.seekTable = false;
     })},
};

Bytes BuildTag(const Layout& layout, const TimingValues& values) {
  return Tag(layout.major, AllFrames(layout.major, values, layout.frame), layout.tag);
}

// Checks that a rewritten tag carries a CRC recomputed over its new bytes; an ASSERT here returns
// only from this helper, not from the test.
void ExpectCrc(const Layout& layout, const Bytes& tag) {
  Id3v2Tag parsed;
  ASSERT_TRUE(ReadId3v2Tag(tag, parsed).Ok());
  const auto extended = parsed.ExtendedHeader();
  if (layout.crc == Layout::Crc::Of23) {
    // Over the frames as a reader sees them, before unsynchronisation.
    const auto frames =
        std::span(parsed.stream).subspan(parsed.extendedHeaderBytes, parsed.framesEnd - parsed.extendedHeaderBytes);
    // The 2.3 extended header holds its size (4 bytes), its flags (2), the padding size (4, at
    // offset 6) and the CRC (4, at offset 10).
    EXPECT_EQ(ReadBigEndian(extended.subspan(10, 4)), Crc32(frames));
    EXPECT_EQ(ReadBigEndian(extended.subspan(6, 4)), parsed.StoredPaddingBytes());
  } else if (layout.crc == Layout::Crc::Of24) {
    // Over frames and padding as stored: 35 bits in five synchsafe bytes.
    const auto stored = std::span(tag).subspan(10 + extended.size(), parsed.storedBodyBytes - extended.size());
    // The first of the five bytes carries the CRC's top four bits, shifted up by 28; the next four
    // give the low 28 bits, seven per byte.
    const uint32_t crc = (uint32_t{extended[7]} << 28) | ReadSynchsafe(extended.subspan(8, 4));
    EXPECT_EQ(crc, Crc32(stored));
  }
}

// Runs every trim over every layout, 84 combinations, each traced by its names.
TEST(Id3v2Timing, EveryLayoutAndTrim) {
  for (const Layout& layout : kLayouts) {
    const Bytes before = BuildTag(layout, kBefore);
    for (const Trim& trim : kTrims) {
      SCOPED_TRACE(std::string(layout.name) + ", " + trim.name);
      const RewrittenTag result = RewriteId3v2Timing(before, trim.shift);
      // The streamed note is evaluated only when the expectation fails, that is when notes is not
      // empty, so front() is never reached on an empty vector.
      EXPECT_TRUE(result.notes.empty()) << result.notes.front();
      // The listing and the two trims that leave the tag alone must report no change; an ASSERT
      // failure ends the whole test, not just this combination.
      ASSERT_EQ(result.changed, trim.after.has_value());
      if (!result.changed) {
        // An unchanged result carries no bytes at all.
        EXPECT_TRUE(result.bytes.empty());
        continue;
      }
      const Bytes& after = result.bytes;
      // The first six bytes are the ID3 marker, version, revision and flags; the size bytes after
      // them may differ for tags without padding.
      EXPECT_EQ(Bytes(after.begin(), after.begin() + 6), Bytes(before.begin(), before.begin() + 6));
      // FramesWithoutTime and TimingContents go through the reader;
      // FramesWithoutTimeKeepTheirStoredBytesInOrder checks the stored bytes without it.
      EXPECT_EQ(FramesWithoutTime(after), FramesWithoutTime(before));
      EXPECT_EQ(TimingContents(after), TimingFrames(layout.major, *trim.after));
      // Padding takes up what the frames gave back; a tag with a footer and no padding shrinks.
      if (layout.tag.padding > 0) {
        // 64 bytes of padding absorb every change in frame sizes these trims cause, so the size
        // must match exactly.
        EXPECT_EQ(after.size(), before.size());
      } else {
        EXPECT_LE(after.size(), before.size());
      }
      ExpectCrc(layout, after);
      // The written tag is a fixed point: listing it changes nothing.
      EXPECT_FALSE(RewriteId3v2Timing(after, ListingShift(kRate, kSamplesPerFrame)).changed);
    }
  }
}

TEST(Id3v2Timing, FramesWithoutTimeKeepTheirStoredBytesInOrder) {
  // Independent of the reader: the builder's own frame bytes stand in the new tag in order.
  for (const Layout& layout : kLayouts) {
    if (layout.tag.flags & 0x80) continue;  // the tag's unsynchronisation changes the stored bytes
    SCOPED_TRACE(layout.name);
    // kTrims[3] cuts 2 s off the start, which rewrites timing frames on both sides of these
    // frames.
    const RewrittenTag result = RewriteId3v2Timing(BuildTag(layout, kBefore), kTrims[3].shift);
    ASSERT_TRUE(result.changed);
    auto from = result.bytes.begin();
    for (const Bytes& frame : FramesWithoutTimeOf(layout.major, layout.frame)) {
      // Each search starts where the previous frame was found, so the four frames must appear in
      // this order, each with the bytes the builder made.
      from = std::search(from, result.bytes.end(), frame.begin(), frame.end());
      ASSERT_NE(from, result.bytes.end());
    }
  }
}

TEST(Id3v2Timing, ReportsEachTimingFrame) {
  const Layout& layout = kLayouts[8];  // 2.4
  // The listing reports each timing frame's times without changing the tag; the trim reports old
  // and new times per frame.
  const RewrittenTag listed = RewriteId3v2Timing(BuildTag(layout, kBefore), ListingShift(kRate, kSamplesPerFrame));
  const RewrittenTag trimmed = RewriteId3v2Timing(BuildTag(layout, kBefore), kTrims[3].shift);
  using C = TimingFrameChange;
  // ETCO's frames 0..300 are 0..7837 ms; AENC's preview 50..150 frames is 1306..3918 ms.
  const std::vector<C> listing = {
      {"TLEN", "", -1, 7000, -1, 7000, false},        {"CHAP", "ch0", 0, 2000, 0, 2000, false},
      {"CHAP", "ch1", 2000, 5000, 2000, 5000, false}, {"CHAP", "ch2", 5000, 7000, 5000, 7000, false},
      {"SYLT", "", 0, 6500, 0, 6500, false},          {"ETCO", "", 0, 7837, 0, 7837, false},
      {"SYTC", "", 0, 3000, 0, 3000, false},          {"POSS", "", 2500, 2500, 2500, 2500, false},
      {"AENC", "", 1306, 3918, 1306, 3918, false},    {"MLLT", "", -1, -1, -1, -1, false},
  };
  // Each entry is id, element, old start and end, new start and end in ms, and whether the frame
  // is removed. -1 marks a time the frame does not have, such as TLEN's start or any of MLLT's
  // times.
  EXPECT_EQ(listed.changes, listing);
  EXPECT_FALSE(listed.changed);
  // Only the trim lists CTOC, whose children lose ch0. ETCO's new end 601 is frame 23 (23 × 1152 /
  // 44100 s = 600.8 ms), and AENC's 1907 is frame 73 (1906.9 ms).
  const std::vector<C> trim = {
      {"TLEN", "", -1, 7000, -1, 4000, false},
      {"CTOC", "toc", -1, -1, -1, -1, false},
      {"CHAP", "ch0", 0, 2000, -1, -1, true},
      {"CHAP", "ch1", 2000, 5000, 0, 3000, false},
      {"CHAP", "ch2", 5000, 7000, 3000, 4000, false},
      {"SYLT", "", 0, 6500, 0, 500, false},
      {"ETCO", "", 0, 7837, 0, 601, false},
      {"SYTC", "", 0, 3000, 0, 1000, false},
      {"POSS", "", 2500, 2500, 500, 500, false},
      {"AENC", "", 1306, 3918, 0, 1907, false},
      {"MLLT", "", -1, -1, -1, -1, true},
  };
  EXPECT_EQ(trimmed.changes, trim);
}

TEST(Id3v2Timing, ChapterCutAwayLeavesEveryTableOfContents) {
  // top (top level) -> part1 -> ch0, ch1; top -> part2 -> ch2; a table that empties goes, but
  // the top-level table stays even when empty.
  const auto frames = [](bool part1, bool part2, const std::vector<std::string>& top,
                         const std::vector<std::pair<std::string, std::pair<uint32_t, uint32_t>>>& chapters) {
    // top carries 0x03 and the parts 0x01; in ID3v2 chapter flags the difference is the top-level
    // bit.
    Bytes out = Frame(4, "CTOC", Ctoc("top", 0x03, top));
    if (part1) out = Cat({out, Frame(4, "CTOC", Ctoc("part1", 0x01, {"ch0", "ch1"}))});
    if (part2) out = Cat({out, Frame(4, "CTOC", Ctoc("part2", 0x01, {"ch2"}))});
    for (const auto& [element, times] : chapters)
      out = Cat({out, Frame(4, "CHAP", Chap(element, times.first, times.second))});
    return Tag(4, out);
  };
  // Three 1000 ms chapters: ch0 and ch1 under part1, ch2 under part2.
  const Bytes before =
      frames(true, true, {"part1", "part2"}, {{"ch0", {0, 1000}}, {"ch1", {1000, 2000}}, {"ch2", {2000, 3000}}});
  struct Case {
    const char* name;
    TimingShift shift;
    Bytes after;
  };
  // Cutting 2 s off the start removes ch0 and ch1, so part1 empties and goes. Keeping zero samples
  // removes every chapter and both parts, leaving top empty. Keeping the first 2 s removes ch2,
  // which starts at the new end.
  const Case cases[] = {
      {"the first part cut away",
       {Samples(2000), Samples(1000), Samples(3000), kRate, kSamplesPerFrame},
       frames(false, true, {"part2"}, {{"ch2", {0, 1000}}})},
      {"every chapter cut away",
       {Samples(3000), Samples(0), Samples(3000), kRate, kSamplesPerFrame},
       frames(false, false, {}, {})},
      {"the last part cut away at the end",
       {0, Samples(2000), Samples(3000), kRate, kSamplesPerFrame},
       frames(true, false, {"part1"}, {{"ch0", {0, 1000}}, {"ch1", {1000, 2000}}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RewrittenTag result = RewriteId3v2Timing(before, c.shift);
    ASSERT_TRUE(result.changed);
    EXPECT_EQ(TimingContents(result.bytes), TimingContents(c.after));
  }
}

TEST(Id3v2Timing, AChapterIdStillInUseStaysInTheTable) {
  // Two chapters share an element ID; one is cut away, the other stays, so the table keeps it.
  const Bytes before = Tag(3, Cat({Frame(3, "CTOC", Ctoc("toc", 0x03, {"c"})), Frame(3, "CHAP", Chap("c", 0, 1000)),
                                   Frame(3, "CHAP", Chap("c", 1000, 3000))}));
  // The first chapter, 0..1000, ends where the kept audio starts and goes. The second moves from
  // 1000..3000 to 0..2000, so ID c is still used and CTOC is left as it was.
  const RewrittenTag result = RewriteId3v2Timing(before, {Samples(1000), Samples(2000), Samples(3000), kRate, 1152});
  ASSERT_TRUE(result.changed);
  EXPECT_EQ(
      TimingContents(result.bytes),
      (std::vector<std::pair<std::string, Bytes>>{{"CTOC", Ctoc("toc", 0x03, {"c"})}, {"CHAP", Chap("c", 0, 2000)}}));
}

TEST(Id3v2Timing, ChapterByteOffsetsBecomeUnusedWhenTheAudioChanges) {
  // Besides its times, the chapter gives byte offsets 4000 and 8000 into the file.
  const Bytes before = Tag(4, Frame(4, "CHAP", Chap("c", 1000, 2000, {}, 4000, 8000)));
  const RewrittenTag unchanged = RewriteId3v2Timing(before, {0, Samples(3000), Samples(3000), kRate, 1152});
  EXPECT_FALSE(unchanged.changed);
  // Cutting the end at 2500 ms leaves the chapter's times alone but changes the bytes, so the
  // expected frame is built with Chap's default offsets.
  const RewrittenTag endCut = RewriteId3v2Timing(before, {0, Samples(2500), Samples(3000), kRate, 1152});
  ASSERT_TRUE(endCut.changed);
  EXPECT_EQ(TimingContents(endCut.bytes),
            (std::vector<std::pair<std::string, Bytes>>{{"CHAP", Chap("c", 1000, 2000)}}));
}

TEST(Id3v2Timing, LengthKeepsItsEncoding) {
  struct Case {
    const char* name;
    Bytes before;
    Bytes after;  // for a new length of 12345 ms
  };
  // Each ASCII character becomes two bytes, with the zero after it here and before it in the
  // big-endian lambda.
  const auto utf16le = [](std::string_view text) {
    Bytes out;
    for (const char c : text) out = Cat({out, Bytes{uint8_t(c), 0}});
    return out;
  };
  const auto utf16be = [](std::string_view text) {
    Bytes out;
    for (const char c : text) out = Cat({out, Bytes{0, uint8_t(c)}});
    return out;
  };
  // Each case keeps its encoding byte, byte order mark and terminator; a TLEN that is not a number
  // is written anew as Text gives it.
  const Case cases[] = {
      {"ISO-8859-1", Text("7000"), Text("12345")},
      {"ISO-8859-1 with terminator", Cat({Text("7000"), Bytes{0}}), Cat({Text("12345"), Bytes{0}})},
      {"UTF-16 little-endian", Cat({Bytes{1, 0xFF, 0xFE}, utf16le("7000")}),
       Cat({Bytes{1, 0xFF, 0xFE}, utf16le("12345")})},
      {"UTF-16 big-endian with mark", Cat({Bytes{1, 0xFE, 0xFF}, utf16be("7000"), Bytes{0, 0}}),
       Cat({Bytes{1, 0xFE, 0xFF}, utf16be("12345"), Bytes{0, 0}})},
      {"UTF-16BE", Cat({Bytes{2}, utf16be("7000")}), Cat({Bytes{2}, utf16be("12345")})},
      {"UTF-8", Cat({Bytes{3}, B("7000")}), Cat({Bytes{3}, B("12345")})},
      {"not a number", Text("7 s"), Text("12345")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The audio is unchanged, but TLEN differs from it. Samples(12345) is 544414 samples, which is
    // 12344.99 ms, so the expected 12345 shows the length is rounded, not cut off.
    const RewrittenTag result = RewriteId3v2Timing(Tag(4, Frame(4, "TLEN", c.before)),
                                                   {0, Samples(12345), Samples(12345), kRate, kSamplesPerFrame});
    ASSERT_TRUE(result.changed);
    EXPECT_EQ(TimingContents(result.bytes), (std::vector<std::pair<std::string, Bytes>>{{"TLEN", c.after}}));
  }
}

TEST(Id3v2Timing, PaddingTakesUpChangesAndTheTagGrowsOnlyWhenItMust) {
  struct Case {
    const char* name;
    size_t padding;
    ptrdiff_t growth;  // for TLEN "999" becoming "10000"
  };
  // TLEN's content grows by two bytes. Padding takes what it can and the tag grows by the rest: 2
  // with none, 1 with one byte, 0 with ten.
  const Case cases[] = {{"no padding", 0, 2}, {"one byte of padding", 1, 1}, {"padding", 10, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes before =
        Tag(3, Cat({Frame(3, "TIT2", Text("x")), Frame(3, "TLEN", Text("999"))}), {.padding = c.padding});
    const RewrittenTag result = RewriteId3v2Timing(before, {0, Samples(10000), Samples(999), kRate, 1152});
    ASSERT_TRUE(result.changed);
    EXPECT_EQ(static_cast<ptrdiff_t>(result.bytes.size()) - static_cast<ptrdiff_t>(before.size()), c.growth);
    EXPECT_EQ(TimingContents(result.bytes), (std::vector<std::pair<std::string, Bytes>>{{"TLEN", Text("10000")}}));
  }
}

TEST(Id3v2Timing, FramesThatCannotBeReadAreKeptWithANote) {
  struct Case {
    const char* name;
    uint8_t major;
    Bytes frame;
    const char* note;
  };
  const Bytes chap = Chap("c", 1000, 5000);
  // Frames the rewriter cannot read: compressed or encrypted frames, a data length indicator of 9
  // that the content does not match, a SYLT whose text has no terminator, an ETCO in time stamp
  // format 3, and a CHAP too short for its times.
  const Case cases[] = {
      {"2.3 compressed CHAP", 3, RawFrame(3, "CHAP", Cat({BigEndian(100, 4), chap}), {.format = kCompression23}),
       "CHAP frame kept as it was: it is compressed."},
      {"2.3 encrypted SYLT", 3, RawFrame(3, "SYLT", Cat({Bytes{1}, Sylt(2, {{"x", 1000}})}), {.format = kEncryption23}),
       "SYLT frame kept as it was: it is encrypted."},
      {"2.4 compressed CHAP", 4,
       RawFrame(4, "CHAP", Cat({Synchsafe(100), chap}), {.format = kCompression24 | kDataLength24}),
       "CHAP frame kept as it was: it is compressed."},
      {"2.4 encrypted ETCO", 4, RawFrame(4, "ETCO", Cat({Bytes{1}, Etco(2, {{1, 1000}})}), {.format = kEncryption24}),
       "ETCO frame kept as it was: it is encrypted."},
      {"2.4 data length that does not match", 4,
       RawFrame(4, "POSS", Cat({Synchsafe(9), Poss(2, 1000)}), {.format = kDataLength24}),
       "POSS frame kept as it was: its data length indicator does not match its data."},
      {"SYLT without terminator", 3, Frame(3, "SYLT", Bytes{0, 'e', 'n', 'g', 2, 1, 'x'}),
       "SYLT frame kept as it was: its entries do not add up."},
      {"ETCO in an unknown unit", 4, Frame(4, "ETCO", Etco(3, {{1, 1000}})),
       "ETCO frame kept as it was: its time stamp format is unknown."},
      {"CHAP without times", 4, Frame(4, "CHAP", Bytes{'c', 0, 1, 2}),
       "CHAP frame kept as it was: its element ID or times cannot be read."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A frame the rewriter can read beside it still moves.
    const Bytes before = Tag(c.major, Cat({c.frame, Frame(c.major, "POSS", Poss(2, 3000))}));
    // Cutting 2 s off 7 s moves the POSS beside each case from 3000 to 1000 ms.
    const RewrittenTag result = RewriteId3v2Timing(before, {Samples(2000), Samples(5000), Samples(7000), kRate, 1152});
    EXPECT_EQ(result.notes, std::vector<std::string>{c.note});
    ASSERT_TRUE(result.changed);
    const auto frames = FramesOf(result.bytes);
    ASSERT_EQ(frames.size(), 2u);
    // The kept frame is compared by its whole stored bytes, header included.
    EXPECT_EQ(frames[0].stored, c.frame);
    EXPECT_EQ(frames[1].content, Poss(2, 1000));
  }
}

TEST(Id3v2Timing, SeekTablesGoEvenWhenCompressed) {
  const Bytes before = Tag(
      4,
      Cat({Frame(4, "TIT2", Text("x")),
           RawFrame(4, "SEEK", Cat({Synchsafe(4), Bytes{0x78, 1, 2, 3}}), {.format = kCompression24 | kDataLength24}),
           Frame(4, "ASPI", Bytes(12, 1))}));
  // The audio changes (10 ms cut from the front, 100 kept of 110), so both seek frames go, the
  // compressed SEEK too, and only the title is left.
  const RewrittenTag result = RewriteId3v2Timing(before, {Samples(10), Samples(100), Samples(110), kRate, 1152});
  ASSERT_TRUE(result.changed);
  ASSERT_EQ(FramesOf(result.bytes).size(), 1u);
  EXPECT_EQ(FramesOf(result.bytes)[0].id, "TIT2");
}

TEST(Id3v2Timing, EncryptionPreviews) {
  struct Case {
    const char* name;
    std::pair<uint16_t, uint16_t> before, after;  // start and length in MPEG frames
  };
  // 2 s off the start is 77 frames, 4 s left are 153.
  const Case cases[] = {
      {"inside", {100, 20}, {23, 20}},          {"across the start", {50, 100}, {0, 73}},
      {"across the end", {150, 100}, {73, 80}}, {"wholly cut away", {10, 50}, {0, 0}},
      {"no preview", {0, 0}, {0, 0}},           {"a preview of no frames", {30, 0}, {30, 0}},
  };
  // Previews move back 77 frames and are clipped to 0..153. So 100..120 becomes 23..43, 150..250
  // becomes 73..153 with length 80, and 10..60 ends before the cut and becomes 0, 0. A length of 0
  // means no preview, so its start 30 stays.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // POSS at 5000 ms moves to 3000, so the tag changes even when AENC does not.
    const Bytes before =
        Tag(3, Cat({Frame(3, "AENC", Aenc("o", c.before.first, c.before.second)), Frame(3, "POSS", Poss(2, 5000))}));
    const RewrittenTag result = RewriteId3v2Timing(before, kTrims[3].shift);
    ASSERT_TRUE(result.changed);
    // AENC is the first timing frame in this tag.
    EXPECT_EQ(TimingContents(result.bytes)[0].second, Aenc("o", c.after.first, c.after.second));
  }
}

TEST(Id3v2Timing, ASeekFrameGoesWhenTheTagChangesItsSize) {
  // SEEK gives the offset from this tag to the next one, which stays right only while the tag
  // keeps its size.
  const Bytes seek = Frame(4, "SEEK", Bytes{0, 0, 0x10, 0});
  const TimingShift longer = {0, Samples(10000), Samples(10000), kRate, kSamplesPerFrame};
  // The audio stays as it was; only TLEN ("999" to "10000") changes.
  const Bytes padded = Tag(4, Cat({Frame(4, "TLEN", Text("999")), seek}), {.padding = 8});
  const RewrittenTag fits = RewriteId3v2Timing(padded, longer);
  ASSERT_TRUE(fits.changed);
  EXPECT_EQ(fits.bytes.size(), padded.size());
  EXPECT_EQ(FramesOf(fits.bytes).back().stored, seek);
  // Without padding the tag grows by two bytes, so SEEK is removed and reported as removed.
  const Bytes full = Tag(4, Cat({Frame(4, "TLEN", Text("999")), seek}));
  const RewrittenTag grows = RewriteId3v2Timing(full, longer);
  ASSERT_TRUE(grows.changed);
  EXPECT_EQ(TimingContents(grows.bytes), (std::vector<std::pair<std::string, Bytes>>{{"TLEN", Text("10000")}}));
  EXPECT_EQ(grows.changes.back(), (TimingFrameChange{"SEEK", "", -1, -1, -1, -1, true}));
}

TEST(Id3v2Timing, ChangedFramesLoseTheirReadOnlyFlag) {
  // Status byte 0x20 is the 2.3 read-only flag.
  const Bytes before = Tag(3, Frame(3, "POSS", Poss(2, 3000), {.status = 0x20}));
  const RewrittenTag result = RewriteId3v2Timing(before, {Samples(1000), Samples(5000), Samples(6000), kRate, 1152});
  ASSERT_TRUE(result.changed);
  // POSS moves from 3000 to 2000 ms, and the frame comes back as Frame builds it with default
  // options.
  EXPECT_EQ(FramesOf(result.bytes)[0].stored, Frame(3, "POSS", Poss(2, 2000)));
}

TEST(Id3v2Timing, DamagedTagsAreKeptWithANote) {
  // 29 bytes: 10 of tag header, a 10-byte TLEN header at 10..19, 5 bytes of content at 20..24 and
  // 4 of padding at 25..28. The edits below hit those offsets.
  const Bytes good = Tag(3, Frame(3, "TLEN", Text("7000")), {.padding = 4});
  const auto edited = [&](size_t at, uint8_t value) {
    Bytes out = good;
    out[at] = value;
    return out;
  };
  struct Case {
    const char* name;
    Bytes tag;
    const char* note;
  };
  // Byte 3 is the major version, 5 the flags and 9 the last size byte. Byte 11 is a letter of
  // TLEN. Byte 17 is the last byte of the frame size, and 20 would run to byte 40. Byte 27 lies in
  // the padding.
  const Case cases[] = {
      {"no tag", B("TAG and more"), "ID3v2 tag kept as it was: it is not an ID3v2 tag."},
      {"version 2.5", edited(3, 5), "ID3v2 tag kept as it was: version 2.5 is not known."},
      {"version 2.1", edited(3, 1), "ID3v2 tag kept as it was: version 2.1 is not known."},
      {"size not synchsafe", edited(9, 0x80), "ID3v2 tag kept as it was: its size is not a synchsafe number."},
      {"size past the block", Bytes(good.begin(), good.end() - 1),
       "ID3v2 tag kept as it was: its header gives 29 bytes, the block holds 28."},
      {"frame past the tag", edited(17, 20), "ID3v2 tag kept as it was: frame TLEN runs past the end of the tag."},
      {"bad identifier", edited(11, 'l'), "ID3v2 tag kept as it was: a frame has an identifier that is not one."},
      {"junk in the padding", edited(good.size() - 2, 1),
       "ID3v2 tag kept as it was: its padding holds bytes other than zero."},
      {"unknown header flag", edited(5, 0x01),
       "ID3v2 tag kept as it was: it has header flags this program does not know."},
      {"2.2 compression", Tag(2, Frame(2, "TLE", Text("7000")), {.flags = 0x40}),
       "ID3v2 tag kept as it was: it has header flags this program does not know."},
      {"extended header of size 7",
       Tag(3, Frame(3, "TLEN", Text("7000")), {.extended = Cat({BigEndian(7, 4), Bytes(7, 0)})}),
       "ID3v2 tag kept as it was: its extended header has a size of neither 6 nor 10 bytes."},
      {"footer that differs",
       [&] {
         // Byte size - 5 is the footer's flags byte; setting it to zero makes the footer stop
         // repeating the header.
         Bytes t = Tag(4, Frame(4, "TLEN", Text("7000")), {.footer = true});
         t[t.size() - 5] = 0;
         return t;
       }(),
       "ID3v2 tag kept as it was: its footer does not repeat its header."},
      {"frame header cut off", Tag(4, Cat({Frame(4, "TLEN", Text("7000")), B("TIT2")})),
       "ID3v2 tag kept as it was: a frame header runs past the end of the tag."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every damage here rejects the whole tag, so there are no bytes and no changes, only the one
    // note.
    const RewrittenTag result = RewriteId3v2Timing(c.tag, {Samples(1000), Samples(5000), Samples(6000), kRate, 1152});
    EXPECT_FALSE(result.changed);
    EXPECT_TRUE(result.bytes.empty());
    EXPECT_TRUE(result.changes.empty());
    EXPECT_EQ(result.notes, std::vector<std::string>{c.note});
  }
}

TEST(Id3v2Timing, ATrimThatCannotBeConvertedChangesNothing) {
  const Bytes tag = Tag(4, Frame(4, "TLEN", Text("7000")));
  // These figures are plain samples, not Samples(); a rate of 0 leaves no way to turn them into
  // ms.
  const RewrittenTag noRate = RewriteId3v2Timing(tag, {1000, 2000, 3000, 0, 1152});
  EXPECT_FALSE(noRate.changed);
  EXPECT_EQ(noRate.notes, std::vector<std::string>{"ID3v2 tag kept as it was: the sample rate is not known."});
  // A start of 2 to the 50th samples rejects the whole tag with one note.
  const RewrittenTag absurd = RewriteId3v2Timing(tag, {int64_t{1} << 50, 2000, 3000, kRate, 1152});
  EXPECT_FALSE(absurd.changed);
  EXPECT_EQ(absurd.notes, std::vector<std::string>{"ID3v2 tag kept as it was: the trim's figures are out of range."});
  // Stamps in MPEG frames need the frame size; the frame is kept with a note.
  const RewrittenTag noFrameSize =
      RewriteId3v2Timing(Tag(4, Frame(4, "ETCO", Etco(1, {{1, 10}}))), {1000, 2000, 3000, kRate, 0});
  EXPECT_FALSE(noFrameSize.changed);
  EXPECT_EQ(noFrameSize.notes,
            std::vector<std::string>{
                "ETCO frame kept as it was: its time stamps count MPEG frames and the frame size is not known."});
}

}  // namespace
}  // namespace tarnwick
