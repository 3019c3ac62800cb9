// SPDX-License-Identifier: GPL-3.0-or-later
// Tags written by the peer tools (ffmpeg from an ffmetadata file: chapters and TLEN; mutagen:
// SYLT, ETCO, SYTC and POSS besides, which eyeD3 and id3v2 cannot write) and handmade tags with
// unsynchronisation, taken through the rewriter for 2 s cut off the start and 4 s left, put back
// in front of the audio, and read again by ffprobe, mutagen and eyeD3: the times moved, nothing
// reads worse than before, and the file still decodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli_run.h"
#include "support/temp_dir.h"
#include "tag_builder.h"
#include "tags/id3v2_timing.h"

namespace tarnwick {
namespace {

using testing::Bytes;
namespace fs = std::filesystem;

constexpr TimingShift kTrim = {88200, 176400, 308700, 44100, 1152};  // 2 s off, 4 s of 7 left
const fs::path kPeerTags = fs::path(TARNWICK_TAGS_TEST_DIR) / "peer_tags.py";

std::string Quoted(const fs::path& path) {
  std::string out = "'";
  for (const char c : path.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Runs a command that must succeed; its output (stdout and stderr) as lines.
std::vector<std::string> Output(const std::string& command) {
  const testing::CliRun run = testing::RunCli(command);
  EXPECT_EQ(run.status, 0) << command << "\n" << run.out;
  return Lines(run.out);
}

// 7 s of a tone, MPEG-1 Layer III at 44.1 kHz.
fs::path MakeTone(const testing::TempDir& dir) {
  const fs::path tone = dir / "tone.mp3";
  Output(
      "ffmpeg -nostdin -v error -f lavfi -i sine=frequency=440:duration=7 -ac 1 -ar 44100 -c:a libmp3lame "
      "-b:a 64k -id3v2_version 0 -fflags +bitexact " +
      Quoted(tone));
  return tone;
}

size_t TagSize(const Bytes& file) {
  if (file.size() < 10 || file[0] != 'I' || file[1] != 'D' || file[2] != '3') return 0;
  const size_t body = (size_t{file[6]} << 21) | (size_t{file[7]} << 14) | (size_t{file[8]} << 7) | file[9];
  return 10 + body + ((file[3] == 4 && (file[5] & 0x10)) ? 10 : 0);
}

// The file with its tag rewritten by kTrim, written beside it as NAME.trimmed.mp3.
fs::path Rewritten(const fs::path& file) {
  const Bytes bytes = testing::ReadBytes(file);
  const size_t tagSize = TagSize(bytes);
  EXPECT_GT(tagSize, 0u);
  const RewrittenTag result = RewriteId3v2Timing(std::span(bytes).first(tagSize), kTrim);
  EXPECT_TRUE(result.changed);
  EXPECT_TRUE(result.notes.empty()) << result.notes.front();
  Bytes out = result.bytes;
  out.insert(out.end(), bytes.begin() + static_cast<ptrdiff_t>(tagSize), bytes.end());
  const fs::path trimmed = fs::path(file).replace_extension(".trimmed.mp3");
  testing::WriteBytes(trimmed, out);
  return trimmed;
}

// Chapters as ffprobe reads them ("start=0 end=3000 TAG:title=Middle", by start time), then
// TLEN, and every line it logs ("[mp3 @ ...] ...").
std::vector<std::string> ProbeChapters(const fs::path& file) {
  std::vector<std::string> chapters;
  std::vector<std::string> rest;
  for (const std::string& line : Output("ffprobe -v warning -show_chapters -show_entries format_tags=TLEN "
                                        "-of default=noprint_wrappers=1 " +
                                        Quoted(file))) {
    if (line.starts_with("start=")) {
      chapters.push_back(line);
    } else if ((line.starts_with("end=") || line.starts_with("TAG:title=")) && !chapters.empty()) {
      chapters.back() += " " + line;
    } else if (line.starts_with("TAG:TLEN=") || line.starts_with("[")) {
      rest.push_back(line);
    }
  }
  std::sort(chapters.begin(), chapters.end(), [](const std::string& a, const std::string& b) {
    return std::stoll(a.substr(6)) < std::stoll(b.substr(6));
  });
  chapters.insert(chapters.end(), rest.begin(), rest.end());
  return chapters;
}

std::vector<std::string> Dump(const fs::path& file) {
  return Output("/usr/bin/python3 " + Quoted(kPeerTags) + " dump " + Quoted(file));
}

std::vector<std::string> Warnings(const std::vector<std::string>& dump) {
  std::vector<std::string> out;
  std::copy_if(dump.begin(), dump.end(), std::back_inserter(out),
               [](const std::string& line) { return line.starts_with("warning:"); });
  return out;
}

void ExpectDecodes(const fs::path& file) {
  EXPECT_EQ(Output("ffmpeg -nostdin -v error -i " + Quoted(file) + " -f null -"), std::vector<std::string>{});
}

// What every kind of tag below holds after kTrim: ch0 (0-2 s) is gone, ch1 and ch2 moved.
const std::vector<std::string> kProbedChapters = {"start=0 end=3000 TAG:title=Middle",
                                                  "start=3000 end=4000 TAG:title=Outro", "TAG:TLEN=4000"};
const std::vector<std::string> kChapterLines = {"CTOC toc 3 ch1,ch2", "CHAP ch1 0 3000 ffffffff ffffffff Middle",
                                                "CHAP ch2 3000 4000 ffffffff ffffffff Outro", "TLEN 4000"};
const std::vector<std::string> kEyeD3Chapters = {"eyeD3 chapter ch1 0 3000 Middle",
                                                 "eyeD3 chapter ch2 3000 4000 Outro"};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(PeerTools, FfmpegChaptersAndLength) {
  testing::TempDir dir;
  const fs::path tone = MakeTone(dir);
  const fs::path metadata = dir / "chapters.txt";
  const std::string text =
      ";FFMETADATA1\ntitle=Tone\nTLEN=7000\n"
      "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=2000\ntitle=Intro\n"
      "[CHAPTER]\nTIMEBASE=1/1000\nSTART=2000\nEND=5000\ntitle=Middle\n"
      "[CHAPTER]\nTIMEBASE=1/1000\nSTART=5000\nEND=7000\ntitle=Outro\n";
  testing::WriteBytes(metadata, Bytes(text.begin(), text.end()));
  for (const int version : {3, 4}) {
    SCOPED_TRACE(version);
    const fs::path tagged = dir / ("ffmpeg_v" + std::to_string(version) + ".mp3");
    Output("ffmpeg -nostdin -v error -i " + Quoted(tone) + " -i " + Quoted(metadata) +
           " -map 0 -map_metadata 1 -map_chapters 1 -c copy -fflags +bitexact -id3v2_version " +
           std::to_string(version) + " " + Quoted(tagged));
    const fs::path trimmed = Rewritten(tagged);
    EXPECT_EQ(ProbeChapters(trimmed), kProbedChapters);
    const std::vector<std::string> before = Dump(tagged);
    EXPECT_EQ(Dump(trimmed),
              Join({{"version 2." + std::to_string(version)}, kChapterLines, kEyeD3Chapters, Warnings(before)}));
    ExpectDecodes(trimmed);
  }
}

TEST(PeerTools, MutagenSynchronisedFrames) {
  testing::TempDir dir;
  const fs::path tone = MakeTone(dir);
  for (const int version : {3, 4}) {
    SCOPED_TRACE(version);
    const fs::path tagged = dir / ("mutagen_v" + std::to_string(version) + ".mp3");
    fs::copy_file(tone, tagged);
    Output("/usr/bin/python3 " + Quoted(kPeerTags) + " write " + Quoted(tagged) + " " + std::to_string(version));
    const fs::path trimmed = Rewritten(tagged);
    // mutagen pads its tags: the tag keeps its size, so the audio stays where it was.
    EXPECT_EQ(fs::file_size(trimmed), fs::file_size(tagged));
    EXPECT_EQ(ProbeChapters(trimmed), kProbedChapters);
    const std::vector<std::string> before = Dump(tagged);
    EXPECT_EQ(Dump(trimmed), Join({{"version 2." + std::to_string(version)},
                                   kChapterLines,
                                   {"SYLT 2 b@0 c@500", "ETCO 1 2@0 3@23", "SYTC 2 780000000082000003e8", "POSS 2 500",
                                    "PRIV tarnwick ffe0ff00ffe0ff00ffe0ff00ffe0ff00ffe0ff00ffe0ff00ffe0ff00ffe0ff00"},
                                   kEyeD3Chapters,
                                   Warnings(before)}));
    ExpectDecodes(trimmed);
  }
}

TEST(PeerTools, UnsynchronisedTagsReadByThePeers) {
  using namespace testing;
  const auto frames = [](uint8_t major, FrameOptions o) {
    const auto chap = [&](std::string_view element, uint32_t start, uint32_t end, std::string_view title) {
      return Frame(major, "CHAP", Chap(element, start, end, Frame(major, "TIT2", Text(title))), o);
    };
    return Cat({Frame(major, "TIT2", Text("Tone"), o),
                Frame(major, "PRIV", Cat({B("tarnwick"), Bytes{0}, Bytes{0xFF, 0xE0, 0xFF, 0x00, 0xFF, 0xFB}}), o),
                Frame(major, "TLEN", Text("7000"), o),
                Frame(major, "CTOC", Ctoc("toc", 0x03, {"ch0", "ch1", "ch2"}), o), chap("ch0", 0, 2000, "Intro"),
                chap("ch1", 2000, 5000, "Middle"), chap("ch2", 5000, 7000, "Outro"),
                Frame(major, "SYLT", Sylt(2, {{"a", 0}, {"b", 1000}, {"c", 2500}, {"d", 6500}}), o)});
  };
  struct Case {
    const char* name;
    uint8_t major;
    Bytes tag;
    // ffmpeg 5 takes a 2.3 frame's size for its unsynchronised bytes rather than its own, so it
    // loses its way at the first frame that unsynchronisation lengthened (the tag as written here
    // too): only that it reads no worse than before is asked of it there.
    bool ffprobeReadsIt;
  };
  const Case cases[] = {
      // Without an extended header: mutagen 1.46 reads as many bytes past the tag as it has,
      // and then fails to undo the unsynchronisation where audio follows.
      {"2.3 unsynchronised", 3, Tag(3, frames(3, {}), {.flags = 0x80, .padding = 32}), false},
      {"2.4 frames unsynchronised with data length", 4,
       Tag(4, frames(4, {.format = kUnsync24 | kDataLength24}), {.padding = 32}), true},
  };
  testing::TempDir dir;
  const Bytes tone = ReadBytes(MakeTone(dir));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path tagged = dir / (std::string("handmade_v") + std::to_string(c.major) + ".mp3");
    WriteBytes(tagged, Cat({c.tag, tone}));
    const fs::path trimmed = Rewritten(tagged);
    EXPECT_EQ(ProbeChapters(trimmed), c.ffprobeReadsIt ? kProbedChapters : ProbeChapters(tagged));
    const std::vector<std::string> before = Dump(tagged);
    EXPECT_EQ(Dump(trimmed), Join({{"version 2." + std::to_string(c.major)},
                                   kChapterLines,
                                   {"SYLT 2 b@0 c@500", "PRIV tarnwick ffe0ff00fffb"},
                                   kEyeD3Chapters,
                                   Warnings(before)}));
    ExpectDecodes(trimmed);
  }
}

}  // namespace
}  // namespace tarnwick
