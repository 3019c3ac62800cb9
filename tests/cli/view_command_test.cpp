// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwick-cli view, run as a user runs it: analysis first, then the chosen block.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "support/temp_dir.h"
#include "viewers/tag_bytes.h"

namespace tarnwick {
namespace {

using testing::B;
using testing::Bytes;
using testing::Cat;

// TARNWICK_FIXTURE_DIR comes from the build, so the fixtures are found wherever the test binary
// runs.
const std::filesystem::path kDir = std::filesystem::path(TARNWICK_FIXTURE_DIR) / "viewers";

// status is the CLI's exit code, or -1 when the process did not exit normally, for example when a
// signal ended it; out and err hold the full captured texts.
struct CliRun {
  int status;
  std::string out, err;
};

// Reads the whole file as raw bytes, so line endings and zero bytes reach the comparison
// unchanged.
std::string ReadText(const std::filesystem::path& file) {
  const auto bytes = testing::ReadBytes(file);
  return std::string(bytes.begin(), bytes.end());
}

// Runs the CLI with `args` (already quoted where needed), capturing stdout and stderr.
CliRun RunCli(const testing::TempDir& dir, const std::string& args) {
  // Every run in the same TempDir writes to these two files, and each run's redirection overwrites
  // what the previous run left.
  const auto out = dir / "stdout.txt";
  const auto err = dir / "stderr.txt";
  // The binary path is quoted here, but args are pasted in verbatim, so callers wrap file paths
  // with Quoted.
  const std::string command =
      "'" + std::string(TARNWICK_CLI) + "' " + args + " >'" + out.string() + "' 2>'" + err.string() + "'";
  // std::system returns a wait status, not an exit code; WIFEXITED and WEXITSTATUS take the code
  // out of it.
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadText(out), ReadText(err)};
}

// Single quotes keep spaces and other shell characters in the path from splitting it.
std::string Quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// The audio frames of a fixture, without its tags.
Bytes AudioOf(const std::string& fixture) {
  const Bytes all = testing::ReadBytes(kDir / fixture);
  // The ID3v2 size is synchsafe: bytes 6 to 9 carry seven bits each, and the 10-byte header is
  // added. For example, 0,0,2,1 gives (2<<7)|1 = 257, so the tag spans 267 bytes. The last 128
  // bytes are dropped as the ID3v1 tag, so the fixture must have both tags.
  const size_t tagBytes = 10 + ((all[6] << 21) | (all[7] << 14) | (all[8] << 7) | all[9]);
  return Bytes(all.begin() + long(tagBytes), all.end() - 128);
}

// Each block's output must equal the stored .txt beside the fixture byte for byte, and the exit
// status must be 0.
TEST(ViewCommand, PrintsTheTagsOfRealFiles) {
  testing::TempDir dir;
  struct Case {
    const char* block;
    const char* mp3;
  };
  // Most fixtures appear twice, once for each tag block they carry.
  const Case cases[] = {{"id3v2", "eyed3_v24"},  {"id3v2", "eyed3_v23"},  {"id3v1", "eyed3_v23"},
                        {"id3v2", "id3v2_tool"}, {"id3v1", "id3v2_tool"}, {"id3v2", "ffmpeg_meta"},
                        {"id3v1", "ffmpeg_meta"}};
  for (const Case& c : cases) {
    const CliRun run = RunCli(dir, std::string("view ") + c.block + " " + Quoted(kDir / (std::string(c.mp3) + ".mp3")));
    EXPECT_EQ(run.status, 0) << c.mp3 << " " << run.err;
    EXPECT_EQ(run.out, ReadText(kDir / (std::string(c.mp3) + "." + c.block + ".txt"))) << c.mp3 << " " << c.block;
  }
}

TEST(ViewCommand, ShowsLyricsAndUnknownData) {
  testing::TempDir dir;
  const auto file = dir / "blocks.mp3";
  // Each Lyrics3 v2 field is a three-letter name, a five-digit length and its content: IND with
  // the two characters 11, then LYR with the five-letter text Hello.
  const std::string lyricsFields = "IND0000211LYR00005Hello";
  // The size field is six digits counting LYRICSBEGIN (11) plus the fields: 11 + 23 = 34, and
  // 100034 with its first digit removed gives 000034.
  const std::string sizeDigits = std::to_string(100000 + 11 + lyricsFields.size()).substr(1);
  // A zeroed 128-byte ID3v1 tag with only the TAG marker; genre byte 255 is what the expected
  // output shows as Genre:unknown.
  Bytes id3v1(128, 0);
  id3v1[0] = 'T', id3v1[1] = 'A', id3v1[2] = 'G', id3v1[127] = 255;
  // Layout: junk before the audio, six bytes of unknown data after it, then the Lyrics3 block and
  // the ID3v1 tag. The unknown data's zero bytes do not appear in the expected ABC.
  testing::WriteBytes(file, Cat({B("JUNK in front\n"), AudioOf("id3v2_tool.mp3"), Bytes{'A', 0, 'B', 0, 'C', 0},
                                 B("LYRICSBEGIN" + lyricsFields + sizeDigits + "LYRICS200"), id3v1}));
  struct Case {
    const char* block;
    std::string out;
  };
  const Case cases[] = {
      {"lyrics3", "Lyrics3 v2 TAG CONTENT\nHello\n"},
      {"unknown-header", "Behind-header data:\nJUNK in front\n\n"},
      {"unknown-footer", "Unknown footer data:\nABC\n"},
      {"id3v1", "ID3v1 (footer) TAG CONTENT\nGenre:unknown\n"},
  };
  for (const Case& c : cases) {
    const CliRun run = RunCli(dir, std::string("view ") + c.block + " " + Quoted(file));
    EXPECT_EQ(run.status, 0) << c.block << " " << run.err;
    EXPECT_EQ(run.out, c.out) << c.block;
  }
}

// Files whose unknown data is tags that mp3gain, eyeD3 and id3v2 wrote (tests/fixtures/tags).
TEST(ViewCommand, NamesTheTagsThatUnknownDataIs) {
  testing::TempDir dir;
  const auto tags = std::filesystem::path(TARNWICK_FIXTURE_DIR) / "tags";
  struct Case {
    const char* block;
    const char* mp3;
    std::string start;
  };
  // Only the start is compared: the header, the name of the recognised tag, then the first bytes
  // of the dump.
  const Case cases[] = {
      {"unknown-footer", "ape_mp3gain.mp3", "Unknown footer data:\nAPEv2 tag\nAPETAGEX"},
      {"unknown-footer", "ape_mp3gain_id3v1.mp3", "Unknown footer data:\nAPEv2 tag\nAPETAGEX"},
      {"unknown-footer", "id3v2_at_end.mp3", "Unknown footer data:\nID3v2 tag (at the end)\nID3"},
      {"unknown-header", "id3v2_twice.mp3", "Behind-header data:\nID3v2 tag\nID3"},
  };
  for (const Case& c : cases) {
    const CliRun run = RunCli(dir, std::string("view ") + c.block + " " + Quoted(tags / c.mp3));
    EXPECT_EQ(run.status, 0) << c.mp3 << " " << run.err;
    EXPECT_TRUE(run.out.starts_with(c.start)) << c.mp3 << ": " << run.out;
  }
}

TEST(ViewCommand, ReportsWhatCannotBeShown) {
  testing::TempDir dir;
  const auto broken = dir / "broken.mp3";
  // A valid tag header whose one frame claims more bytes than the tag holds.
  const Bytes tag = testing::Tag(3, testing::RawFrame(3, "TIT2", {0, 0, 1, 0}, Cat({Bytes{0}, B("x")})));
  testing::WriteBytes(broken, Cat({tag, AudioOf("id3v2_tool.mp3")}));
  struct Case {
    std::string args;
    int status;
    std::string err;  // a part of stderr
  };
  // Status 1 covers problems with the file itself, and status 2 covers wrong command arguments.
  // The check only needs err to contain the listed text.
  const Case cases[] = {
      {"view id3v2 " + Quoted(broken), 1, "Error. Either file has been altered,\nor id3v2 tag format is invalid."},
      {"view id3v1 " + Quoted(kDir / "eyed3_v24.mp3"), 1, "has no ID3v1 tag"},
      {"view lyrics3 " + Quoted(kDir / "eyed3_v24.mp3"), 1, "has no Lyrics3 tag"},
      {"view id3v2 " + Quoted(dir / "missing.mp3"), 1, "Disk error."},
      {"view id3v2", 2, "expected a BLOCK and a FILE"},
      {"view id3v4 " + Quoted(broken), 2, "unknown block 'id3v4'"},
  };
  for (const Case& c : cases) {
    const CliRun run = RunCli(dir, c.args);
    EXPECT_EQ(run.status, c.status) << c.args;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << c.args << ": " << run.err;
    // A failure writes only to stderr; stdout stays empty in every case.
    EXPECT_EQ(run.out, "") << c.args;
  }
  // Help is a success: exit code 0 and the usage text on stdout.
  const CliRun help = RunCli(dir, "view --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: tarnwick-cli view BLOCK FILE"));
}

}  // namespace
}  // namespace tarnwick
