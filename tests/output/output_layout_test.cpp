// SPDX-License-Identifier: GPL-3.0-or-later
// What the writer puts where, decided before a byte is written: the blocks kept and their order,
// the seek-header frame, the silent frames and their headers, the kept frame range.
#include "output/output_layout.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace tarnwick {

// Readable failures.
void PrintTo(const FrameHeader& h, std::ostream* os) { *os << std::hex << "header " << h.Bits() << std::dec; }
// Google Test finds these PrintTo overloads by argument-dependent lookup in this namespace, so a
// failed comparison of layout pieces prints each piece as text rather than as raw bytes.
void PrintTo(const CopiedBlock& p, std::ostream* os) { *os << BlockTitle(p.block) << " " << p.offset << "+" << p.size; }
void PrintTo(const VbrHeaderFrame& p, std::ostream* os) {
  *os << "VBR header frame for " << p.framesBehind << " beside " << p.beside << ", ";
  // Reuses the FrameHeader printer, so the audio header's bits show in hex.
  PrintTo(p.audio, os);
}
void PrintTo(const ExactTagFrame& p, std::ostream* os) { *os << "exact tag frame for " << p.framesBehind; }
void PrintTo(const SilentFrames& p, std::ostream* os) {
  *os << p.count << " silent frames beside " << p.beside << ", ";
  PrintTo(p.header, os);
}
void PrintTo(const MadeFrames& p, std::ostream* os) { *os << "made frames " << p.runs; }
void PrintTo(const CopiedFrames& p, std::ostream* os) { *os << "records " << p.first << ".." << p.last; }

namespace {

// 417 bytes is the unpadded length of a 128 kbps (bitrate index 9) Layer III frame at 44.1 kHz:
// 144 × 128000 / 44100 = 417.96, rounded down.
constexpr int64_t kFrameBytes = 417;
constexpr int32_t kFrames = 10;
constexpr int64_t kAudioStart = 1000;
// 1000 + 10 × 417 = 5170, where the tail blocks start.
constexpr int64_t kAudioEnd = kAudioStart + kFrames * kFrameBytes;

// Ten frames at 44.1 kHz in joint stereo, the first audio frame's mode extension 2 and the last
// one's 1; `bitrates` gives each frame's bitrate index (the rest repeat the last one).
AnalysisState Source(std::vector<uint8_t> bitrates = {9}) {
  AnalysisState state;
  for (int32_t k = 0; k < kFrames; ++k) {
    frametype f;
    // Frame k takes bitrates[k] or, past the list's end, its last entry: {9, 10, 11} gives 9, 10,
    // then 11 for frames 2 to 9.
    f.kbps = bitrates[std::min<size_t>(static_cast<size_t>(k), bitrates.size() - 1)];
    f.stereo = 1;
    f.framepos = kAudioStart + k * kFrameBytes;
    f.estimatedlen = static_cast<int32_t>(kFrameBytes);
    f.framelen = static_cast<int32_t>(kFrameBytes);
    // The mode extension sits shifted left by four, as Made's modeExtension also takes it: 0x20 is
    // 2 and 0x10 is 1, and only frame 9 has 1.
    f.spec = k == kFrames - 1 ? 0x10 : 0x20;
    state.Frames.Frames.push_back(f);
  }
  state.Frames.Count = kFrames;
  // 5670 leaves exactly 500 bytes behind the audio, which AllBlocks' tail blocks fill: 100 + 272 +
  // 128.
  state.Layout.FileSize = kAudioEnd + 500;
  state.Summary.MainChannelMode = 1;
  state.Summary.FirstModeExtension = 0x20;
  state.Summary.SilenceBitrateIndex = 4;
  state.AnalysisOk = true;
  return state;
}

// Every block around the audio, the RIFF header in front of the ID3v2 tag.
void AllBlocks(AnalysisState& s) {
  SourceLayout& l = s.Layout;
  // The head blocks tile 0 to 1000 with no gap (0+60, 60+900, 960+40), ending where the first
  // frame starts.
  l.Blocks[SourceBlock::Riff] = {true, 0, 60};
  l.Blocks[SourceBlock::Id3v2] = {true, 60, 900};
  l.Blocks[SourceBlock::UnknownHeader] = {true, 960, 40};
  // The tail blocks tile 5170 to 5670 the same way.
  l.Blocks[SourceBlock::UnknownFooter] = {true, kAudioEnd, 100};
  l.Blocks[SourceBlock::Lyrics3] = {true, kAudioEnd + 100, 272};
  l.Blocks[SourceBlock::Id3v1] = {true, kAudioEnd + 372, 128};
}

// The made frames' headers: 44.1 kHz joint stereo, with the mode extension of the audio beside
// them (none in a batch).
FrameHeader Made(uint8_t bitrateIndex, uint8_t modeExtension) {
  // Channel mode 1 is joint stereo, as in Source; bitrate index 0 is what the expected VBR header
  // frames carry.
  return FrameHeader().WithBitrateIndex(bitrateIndex).WithChannelMode(1).WithModeExtensionInPlace(modeExtension);
}

// Reads the offset and size from the case's own layout, so an expectation follows whatever places
// that case set.
CopiedBlock Block(const AnalysisState& s, SourceBlock block) {
  const BlockPlace& place = s.Layout.Blocks[block];
  return {block, place.offset, place.size};
}

// The added frames default to zero at both ends.
TrimPlan Plan(std::array<int32_t, 2> cut, std::array<int32_t, 2> add = {}) { return TrimPlan{cut, add}; }

TEST(PlanOutputLayout, PiecesInWritingOrder) {
  // Only frames 0 and 1 differ from the rest, so cutting two frames at the front leaves a single
  // bitrate.
  const std::vector<uint8_t> vbr = {9, 10, 11};
  // Mixed bitrates behind unknown header data that is `tags` (KnownTag bits).
  const auto vbrBehindUnknownData = [&](uint8_t tags) {
    // Captures vbr by reference; it outlives every case in the loop below.
    return [&vbr, tags](AnalysisState& s) {
      s = Source(vbr);
      s.Layout.Blocks[SourceBlock::UnknownHeader] = {true, 960, 40};
      // Tags 0 gives the warned case, 1 the case that is not warned.
      s.Layout.UnknownHeaderTags = tags;
    };
  };
  const auto unknownDataThenVbr = [](const AnalysisState& s) {
    // A VBR header frame counting 10 frames, placed beside record 0 and behind the unknown data,
    // then every record.
    return std::vector<LayoutPiece>{Block(s, SourceBlock::UnknownHeader), VbrHeaderFrame{Made(0, 0x20), 10, 0},
                                    CopiedFrames{0, 10}};
  };
  struct Case {
    const char* name;
    // Runs on a fresh Source() before planning.
    std::function<void(AnalysisState&)> source;
    TrimPlan plan;
    RemovalChoice removal;
    bool batch;
    // Built from the state after `source` ran, so blocks placed by the case are found.
    std::function<std::vector<LayoutPiece>(const AnalysisState&)> pieces;
    bool warning;
    // Frames of audio in the output, silent frames included.
    int64_t audioFrames;
  } cases[] = {
      {"frames only",
       [](AnalysisState&) {},
       Plan({0, 0}),
       {},
       false,
       [](const AnalysisState&) {
         return std::vector<LayoutPiece>{CopiedFrames{0, 10}};
       },
       false,
       10},
      {"cut at both ends",
       [](AnalysisState&) {},
       Plan({2, 3}),
       {},
       false,
       [](const AnalysisState&) {
         // Records are a half-open range: cutting 2 and 3 from 10 keeps records 2 to 6, which is 5
         // frames.
         return std::vector<LayoutPiece>{CopiedFrames{2, 7}};
       },
       false,
       5},
      {"everything cut",
       [](AnalysisState&) {},
       Plan({6, 6}),
       {},
       false,
       [](const AnalysisState&) {
         // Cuts of 6 + 6 exceed the 10 frames, and the range collapses to empty at the front cut,
         // giving 0 audio frames.
         return std::vector<LayoutPiece>{CopiedFrames{6, 6}};
       },
       false,
       0},
      {"blocks kept: the head ones in source order",
       AllBlocks,
       Plan({1, 1}),
       {},
       false,
       [](const AnalysisState& s) {
         // A cut of 1 at each end keeps records 1 to 8, which is 8 frames between the head and
         // tail blocks.
         return std::vector<LayoutPiece>{Block(s, SourceBlock::Riff),          Block(s, SourceBlock::Id3v2),
                                         Block(s, SourceBlock::UnknownHeader), CopiedFrames{1, 9},
                                         Block(s, SourceBlock::UnknownFooter), Block(s, SourceBlock::Lyrics3),
                                         Block(s, SourceBlock::Id3v1)};
       },
       false,
       8},
      {"ID3v2 in front of RIFF",
       [](AnalysisState& s) {
         // RIFF now sits behind ID3v2, and the expected pieces keep that order.
         s.Layout.Blocks[SourceBlock::Id3v2] = {true, 0, 900};
         s.Layout.Blocks[SourceBlock::Riff] = {true, 900, 100};
       },
       Plan({0, 0}),
       {},
       false,
       [](const AnalysisState& s) {
         return std::vector<LayoutPiece>{Block(s, SourceBlock::Id3v2), Block(s, SourceBlock::Riff),
                                         CopiedFrames{0, 10}};
       },
       false,
       10},
      {"removed blocks left out", AllBlocks, Plan({0, 0}),
       RemovalOf({SourceBlock::Id3v2, SourceBlock::UnknownHeader, SourceBlock::Id3v1}), false,
       [](const AnalysisState& s) {
         return std::vector<LayoutPiece>{Block(s, SourceBlock::Riff), CopiedFrames{0, 10},
                                         Block(s, SourceBlock::UnknownFooter), Block(s, SourceBlock::Lyrics3)};
       },
       false, 10},
      {"a removal of a block not found changes nothing", [](AnalysisState&) {}, Plan({0, 0}),
       RemovalOf({SourceBlock::Riff, SourceBlock::Lyrics3}), false,
       [](const AnalysisState&) {
         return std::vector<LayoutPiece>{CopiedFrames{0, 10}};
       },
       false, 10},
      {"silence added: the one bitrate, each end's mode extension",
       [](AnalysisState&) {},
       Plan({1, 1}, {3, 2}),
       {},
       false,
       [](const AnalysisState&) {
         // Three silent frames sit beside the first kept record and two beside the last kept one,
         // 8: 8 + 3 + 2 = 13 frames.
         return std::vector<LayoutPiece>{SilentFrames{Made(9, 0x20), 3, 1}, CopiedFrames{1, 9},
                                         SilentFrames{Made(9, 0x10), 2, 8}};
       },
       false,
       13},
      {"mixed bitrates: VBR header frame, 32 kbps silence",
       [&](AnalysisState& s) { s = Source(vbr); },
       Plan({0, 0}, {1, 0}),
       {},
       false,
       [](const AnalysisState&) {
         // The VBR header frame counts 11: the 10 copied frames plus the 1 silent frame.
         return std::vector<LayoutPiece>{VbrHeaderFrame{Made(0, 0x20), 11, 0}, SilentFrames{Made(1, 0x20), 1, 0},
                                         CopiedFrames{0, 10}};
       },
       false,
       11},
      {"one bitrate left after the cut: no VBR header frame",
       [&](AnalysisState& s) { s = Source(vbr); },
       Plan({2, 0}, {0, 1}),
       {},
       false,
       [](const AnalysisState&) {
         // Records 2 to 9 all have bitrate 11, so the silence takes 11 and no VBR header frame is
         // made; 8 + 1 = 9 frames.
         return std::vector<LayoutPiece>{CopiedFrames{2, 10}, SilentFrames{Made(11, 0x10), 1, 9}};
       },
       false,
       9},
      {"batch: no mode extension, the summary's silence bitrate",
       [&](AnalysisState& s) { s = Source(vbr); },
       Plan({0, 0}, {2, 1}),
       {},
       true,
       [](const AnalysisState&) {
         // 10 + 2 + 1 = 13 frames, counted by the VBR header frame; every made header has mode
         // extension 0.
         return std::vector<LayoutPiece>{VbrHeaderFrame{Made(0, 0), 13, 0}, SilentFrames{Made(5, 0), 2, 0},
                                         CopiedFrames{0, 10}, SilentFrames{Made(5, 0), 1, 9}};
       },
       false,
       13},
      {"batch with one bitrate: that bitrate",
       [](AnalysisState&) {},
       Plan({0, 0}, {1, 0}),
       {},
       true,
       [](const AnalysisState&) {
         return std::vector<LayoutPiece>{SilentFrames{Made(9, 0), 1, 0}, CopiedFrames{0, 10}};
       },
       false,
       11},
      {"unknown header data in front of a VBR header frame: warned",
       vbrBehindUnknownData(0),
       Plan({0, 0}),
       {},
       false,
       unknownDataThenVbr,
       true,
       10},
      {"unknown header data that is known tags: not warned",
       vbrBehindUnknownData(1),
       Plan({0, 0}),
       {},
       false,
       unknownDataThenVbr,
       false,
       10},
      {"unknown header data removed: not warned", vbrBehindUnknownData(0), Plan({0, 0}),
       RemovalOf({SourceBlock::UnknownHeader}), false,
       [](const AnalysisState&) {
         // With the unknown data gone, the VBR header frame leads the output.
         return std::vector<LayoutPiece>{VbrHeaderFrame{Made(0, 0x20), 10, 0}, CopiedFrames{0, 10}};
       },
       false, 10},
      {"incomplete last frame left out before silence",
       [](AnalysisState& s) { s.Frames.Frames[9].framelen = 300; },
       Plan({0, 0}, {0, 2}),
       {},
       false,
       [](const AnalysisState&) {
         // Frame 9 is 300 of its 417 bytes, so with silence behind it only records 0 to 8 are
         // copied: 9 + 2 = 11 frames.
         return std::vector<LayoutPiece>{CopiedFrames{0, 9}, SilentFrames{Made(9, 0x10), 2, 8}};
       },
       false,
       11},
      {"free-format last frame shorter than the scan's step left out before silence",
       [](AnalysisState& s) {
         // Bitrate index 0 is free format; the frame's 2 bytes fall short of the 29 estimated.
         s.Frames.Frames[9].kbps = 0;
         s.Frames.Frames[9].estimatedlen = 29;
         s.Frames.Frames[9].framelen = 2;
       },
       Plan({0, 0}, {0, 2}),
       {},
       false,
       [](const AnalysisState&) {
         return std::vector<LayoutPiece>{CopiedFrames{0, 9}, SilentFrames{Made(9, 0x10), 2, 8}};
       },
       false,
       11},
      {"incomplete last frame kept without silence behind it",
       [](AnalysisState& s) { s.Frames.Frames[9].framelen = 300; },
       Plan({0, 0}, {1, 0}),
       {},
       false,
       [](const AnalysisState&) {
         // With nothing added behind it, the short frame 9 stays: 10 + 1 = 11 frames.
         return std::vector<LayoutPiece>{SilentFrames{Made(9, 0x20), 1, 0}, CopiedFrames{0, 10}};
       },
       false,
       11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnalysisState state = Source();
    c.source(state);
    // With no exact output passed, the plan's cuts and additions decide the frames.
    const OutputLayout layout = PlanOutputLayout(state, c.plan, c.removal, nullptr, c.batch);
    EXPECT_EQ(layout.pieces, c.pieces(state));
    EXPECT_EQ(layout.unknownOriginWarning, c.warning);
    EXPECT_EQ(layout.audioFrames, c.audioFrames);
  }
}

// An exact output takes the frames it made and the range it copies; blocks as ever.
TEST(PlanOutputLayout, ExactOutputInPlaceOfThePlansFrames) {
  AnalysisState state = Source();
  AllBlocks(state);
  ExactOutput exact;
  exact.prefix = {FrameRun{std::vector<uint8_t>(417), 2}};
  exact.suffix = {FrameRun{std::vector<uint8_t>(417), 3}};
  // The copied range and the frame count come from here, not from the plan's cuts of 4 and 2.
  exact.copyFirst = 3;
  exact.copyLast = 8;
  exact.audioFrames = 10;
  const auto plan = Plan({4, 2}, {0, 3});
  // RIFF is removed, so ID3v2 comes first; the unknown header data stays in front of the exact tag
  // frame, which gives the warning.
  const OutputLayout layout = PlanOutputLayout(state, plan, RemovalOf({SourceBlock::Riff}), &exact, false);
  const std::vector<LayoutPiece> expected = {Block(state, SourceBlock::Id3v2),
                                             Block(state, SourceBlock::UnknownHeader),
                                             ExactTagFrame{10},
                                             MadeFrames{&exact.prefix},
                                             CopiedFrames{3, 8},
                                             MadeFrames{&exact.suffix},
                                             Block(state, SourceBlock::UnknownFooter),
                                             Block(state, SourceBlock::Lyrics3),
                                             Block(state, SourceBlock::Id3v1)};
  EXPECT_EQ(layout.pieces, expected);
  EXPECT_TRUE(layout.unknownOriginWarning);
  EXPECT_EQ(layout.audioFrames, 10);

  // Nothing made in front: no piece for it.
  exact.prefix.clear();
  exact.suffix.clear();
  const OutputLayout bare =
      PlanOutputLayout(state, plan, RemovalOf({SourceBlock::Riff, SourceBlock::UnknownHeader}), &exact, false);
  // RIFF and the unknown data are removed, so pieces[0] is ID3v2 and the tag frame follows at
  // once.
  EXPECT_EQ(bare.pieces[1], LayoutPiece(ExactTagFrame{10}));
  EXPECT_EQ(bare.pieces[2], LayoutPiece(CopiedFrames{3, 8}));
  EXPECT_FALSE(bare.unknownOriginWarning);
}

TEST(RemovesFoundBlock, OnlyABlockThatWasFound) {
  for (const SourceBlock found : kSourceBlocks) {
    SourceLayout layout;
    // Exactly one block is found per outer pass; removing it, and only it, must report true, and
    // an empty removal must report false.
    layout.Blocks[found].found = true;
    for (const SourceBlock removed : kSourceBlocks) {
      EXPECT_EQ(RemovesFoundBlock(layout, RemovalOf({removed})), found == removed)
          << BlockTitle(found) << " / " << BlockTitle(removed);
    }
    EXPECT_FALSE(RemovesFoundBlock(layout, RemovalChoice{}));
  }
}

}  // namespace
}  // namespace tarnwick
