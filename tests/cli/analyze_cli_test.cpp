// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwick-cli analyze as a user runs it: exit status, text and JSON lines.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>
#include <string>

#include "engine/analysis_harness.h"

namespace tarnwick::testing {
namespace {

// status stays -1 when popen fails or the program does not exit normally.
struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Wraps text in single quotes for the shell. Each embedded quote becomes '\'' (close, escaped
// quote, reopen), so it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string q = "'";
  for (const char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// stdin comes from /dev/null, so there is no terminal. stderr goes to a file in dir that each call
// overwrites, so runs must not overlap.
CliRun Cli(const TempDir& dir, const std::string& arguments) {
  const auto errFile = dir / "stderr.txt";
  const std::string command =
      std::string(TARNWICK_CLI_PATH) + " analyze " + arguments + " </dev/null 2>" + Quoted(errFile.string());
  CliRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char chunk[4096];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) run.out.append(chunk, got);
  // pclose returns the wait status. Only a normal exit yields a code; death by a signal leaves -1.
  const int raw = pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  // Read only after pclose, when the child has finished writing stderr.
  const auto err = ReadBytes(errFile);
  run.err.assign(err.begin(), err.end());
  return run;
}

// An empty part is always found, so "" in a case sets no requirement.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(AnalyzeCli, UsageAndExitStatus) {
  TempDir dir;
  const std::string good = Quoted(FixturePath("cbr128_joint_44k.mp3"));
  // Frames, then filler bytes, then frames again. With continue, the 20 frames around the filler
  // are still counted.
  const std::string junk =
      Quoted(WriteFrames(dir, "junk.mp3", Concat({RepeatFrame({}, 10), Filler(50), RepeatFrame({}, 10)})).string());
  struct Case {
    std::string arguments;
    int status;
    const char* inOut;  // must appear on stdout ("" for none)
    const char* inErr;  // must appear on stderr
  } cases[] = {
      {"--help", 0, "Usage: tarnwick-cli analyze", ""},
      {"", 2, "", "no FILE given"},
      {"--loud " + good, 2, "", "unknown option '--loud'"},
      {"--on-error maybe " + good, 2, "", "unknown --on-error choice 'maybe'"},
      {"--on-error", 2, "", "--on-error needs"},
      {"--records " + good, 2, "", "--records needs --json"},
      {good, 0, "44.1 KHz, JOINT STEREO, 128 kbps, 4.049 sec", ""},
      {Quoted((dir / "missing.mp3").string()) + " " + good, 1, "frames: 155", "missing.mp3: Disk error."},
      {"--on-error fail " + junk, 1, "", "junk.mp3: Improper frame size."},
      // Without a terminal a prompt is answered No.
      {"--on-error prompt " + junk, 1, "", "Improper frame size at position 3,753 to 4,220."},
      {"--on-error=continue " + junk, 0, "frames: 20", ""},
      {"--batch --on-error fail " + junk, 0, "frames: 20", ""},
      {"-- " + good, 0, "frames: 155", ""},
  };
  for (const Case& c : cases) {
    const CliRun run = Cli(dir, c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.err;
    EXPECT_TRUE(Contains(run.out, c.inOut)) << c.arguments << "\n" << run.out;
    EXPECT_TRUE(Contains(run.err, c.inErr)) << c.arguments << "\n" << run.err;
  }
}

// The text report names each tag block with offset and size, and one line per method.
TEST(AnalyzeCli, TextNamesEveryBlockAndTheMethods) {
  TempDir dir;
  const CliRun run = Cli(dir, Quoted(FixturePath("tagged_id3v2_id3v1_44k.mp3")));
  ASSERT_EQ(run.status, 0);
  for (const char* line : {"tagged_id3v2_id3v1_44k.mp3\n", "  frames: 155\n", "  ID3v2 tag: offset 0, 494 bytes\n",
                           "  ID3v1 tag: offset 65,694, 128 bytes\n", "  method 1: beginning ",
                           "  method 2: beginning ", "  method 3: beginning "}) {
    EXPECT_TRUE(Contains(run.out, line)) << line << "\n" << run.out;
  }
}

TEST(AnalyzeCli, NamesTheTagsThatUnknownDataIs) {
  TempDir dir;
  struct Case {
    const char* fixture;
    const char* textLine;
    const char* jsonTags;
  };
  const Case cases[] = {
      {"tags/ape_mp3gain_id3v1.mp3", "  unknown footer data: offset 65,694, 290 bytes (APEv2 tag)\n",
       "\"unknown_header_tags\":\"\",\"unknown_footer_tags\":\"APEv2 tag\"}"},
      {"tags/id3v2_at_end.mp3", "  unknown footer data: offset 65,200, 353 bytes (ID3v2 tag (at the end))\n",
       "\"unknown_header_tags\":\"\",\"unknown_footer_tags\":\"ID3v2 tag (at the end)\"}"},
      {"tags/id3v2_twice.mp3", "  unknown header data: offset 343, 336 bytes (ID3v2 tag)\n",
       "\"unknown_header_tags\":\"ID3v2 tag\",\"unknown_footer_tags\":\"\"}"},
  };
  for (const Case& c : cases) {
    const CliRun text = Cli(dir, Quoted(FixturePath(c.fixture)));
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_TRUE(Contains(text.out, c.textLine)) << text.out;
    const CliRun json = Cli(dir, "--json " + Quoted(FixturePath(c.fixture)));
    EXPECT_TRUE(Contains(json.out, c.jsonTags)) << json.out;
  }
}

TEST(AnalyzeCli, JsonLinesPerFile) {
  TempDir dir;
  // A name with a quote, a backslash and a line break must come out as a valid JSON string.
  const auto odd = dir / "odd \"name\\\n.mp3";
  std::filesystem::copy_file(FixturePath("vbr_joint_48k.mp3"), odd);
  // The second file does not exist, so the exit status is 1 while the first record still reports
  // ok.
  const CliRun run = Cli(dir, "--json --records " + Quoted(odd.string()) + " " + Quoted((dir / "none.mp3").string()));
  EXPECT_EQ(run.status, 1);
  // The name's line break is escaped in JSON, so the first raw newline ends the first record.
  const size_t lineBreak = run.out.find('\n');
  ASSERT_NE(lineBreak, std::string::npos);
  const std::string first = run.out.substr(0, lineBreak);
  const std::string second = run.out.substr(lineBreak + 1);
  EXPECT_TRUE(Contains(first,
                       "odd \\\"name\\\\\\n.mp3\",\"ok\":true,\"error\":null,\"warning\":null,"
                       "\"info\":\"48 KHz, JOINT STEREO, var.kbps, 4.032 sec\",\"frames\":168,"))
      << first;
  for (const char* key : {"\"play_time\":4.032,",
                          "\"layout\":{\"file_size\":", "\"audio_end\":", "\"summary\":{\"frequency_counts\":[0,168,0]",
                          "\"first_mode_extension\":", "\"silence\":{\"limit\":83,\"frames\":[0,0,",
                          "\"records\":[{\"freqb\":1,\"stereo\":1,", "\"amplify1\":["}) {
    EXPECT_TRUE(Contains(first, key)) << key;
  }
  // 168 frames give 4 + 168 = 172 opening braces on the first line.
  EXPECT_EQ(std::count(first.begin(), first.end(), '{'), 4 + 168);  // object, layout, summary, silence; one per record
  EXPECT_TRUE(Contains(second, "\"ok\":false,\"error\":\"Disk error.\",\"warning\":null,\"info\":null")) << second;
  // The last record ends with a newline too.
  EXPECT_EQ(second.back(), '\n');
}

// The source's own gapless information, from its LAME tag, in the single-file and the batch
// analysis (where the tag frame is record 0), and null for a file without one.
TEST(AnalyzeCli, JsonGivesTheEncoderDelayAndPaddingOfALameTag) {
  TempDir dir;
  struct Case {
    const char* fixture;
    const char* options;
    const char* expected;
  };
  // The batch case reads the tag from record 0. A file without a LAME tag gives null for all three
  // fields, while the level threshold is always present.
  const Case cases[] = {
      {"speech_cbr128_44k.mp3", "--json",
       "\"lame_encoder\":\"LAME3.100\",\"encoder_delay\":576,\"encoder_padding\":1251,\"level_threshold_db\":-50,"},
      {"speech_crc160_48k.mp3", "--json --batch",
       "\"lame_encoder\":\"LAME3.100\",\"encoder_delay\":576,\"encoder_padding\":1248,\"level_threshold_db\":-50,"},
      {"speech_notag96_44k.mp3", "--json",
       "\"lame_encoder\":null,\"encoder_delay\":null,\"encoder_padding\":null,\"level_threshold_db\":-50,"},
  };
  for (const Case& c : cases) {
    const CliRun run = Cli(dir, std::string(c.options) + " " + Quoted(FixturePath(c.fixture)));
    EXPECT_EQ(run.status, 0) << c.fixture;
    EXPECT_TRUE(Contains(run.out, c.expected)) << run.out;
  }
}

}  // namespace
}  // namespace tarnwick::testing
