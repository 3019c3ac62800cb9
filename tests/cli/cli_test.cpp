// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwick-cli trim and batch run as a user would: exit status, printed lines, files written, and
// every output played by a real decoder to the frame count the command reported.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>

#include "output/writer_fixture.h"
#include "support/frame_builder.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

struct CliRun {
  int status = -1;
  std::string out;  // stdout and stderr together
};

// Runs tarnwick-cli through the shell with stdin from /dev/null, so a question the CLI asks gets
// no typed answer; the batch test below expects that to count as No. Stderr is merged into the
// captured text. The status is -1 when the process did not exit normally, for example when a
// signal killed it.
CliRun Cli(const std::string& args) {
  CliRun run;
  int status = 0;
  run.out = testing::RunCommand(std::string(TARNWICK_CLI) + " " + args + " </dev/null 2>&1", status);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Frames in the output as the trim report tells them: the source's frames - cut + added.
long ReportedFrames(const std::string& out, long sourceFrames) {
  // Matches a report line such as "beginning: cut 19 frames (0.496 s), added 4 frames (0.104 s)".
  // Group 2 is the number of frames cut and group 3 the number added.
  const std::regex line(R"((beginning|end):\s+cut (\d+) frames? \(.*\), added (\d+) frames?)");
  long frames = sourceFrames;
  int sides = 0;
  // Each match is one side. Its added count minus its cut count shifts the total; with 155 source
  // frames, the beginning line above gives 155 + 4 - 19 = 140 before the end line is applied.
  for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it, ++sides) {
    frames += std::stol((*it)[3]) - std::stol((*it)[2]);
  }
  // The result is -1 unless exactly two side lines were printed, so a missing report cannot pass
  // for a frame count.
  return sides == 2 ? frames : -1;
}

TEST(CliTrim, WritesWhatItReportsAndTheOutputPlays) {
  struct Case {
    std::string args;  // {in} and {dir} are replaced
    std::string target;
    std::string expectLine;
  };
  // The expected output name follows the mode: append1 gives "song (1).mp3", trimmed gives "song
  // trimmed.mp3", and dir:{dir}/out gives out/song.mp3.
  const Case cases[] = {
      {"{in} --save-as append1 --leave 2,8", "song (1).mp3", "written:"},
      {"{in} -o {dir}/o.mp3 --begin 0.5 --end frames:3 --leave-method replace --leave 4,4", "o.mp3",
       "beginning: cut 19 frames (0.496 s), added 4 frames (0.104 s)"},
      {"{in} --save-as trimmed --begin m2 --end m3 --remove none", "song trimmed.mp3", "written:"},
      {"{in} --save-as dir:{dir}/out --end 999", "out/song.mp3", "end:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // Each case gets a fresh folder, so one case's outputs cannot collide with another's names.
    TempDir dir;
    fs::create_directory(dir / "out");
    fs::copy_file(fs::path(TARNWICK_FIXTURE_DIR) / "cbr128_joint_44k.mp3", dir / "song.mp3");
    // The input path is quoted because it is spliced into a shell command line.
    std::string args = std::regex_replace(c.args, std::regex("\\{in\\}"), testing::Quoted(dir / "song.mp3"));
    args = std::regex_replace(args, std::regex("\\{dir\\}"), dir.path().string());
    const CliRun run = Cli("trim " + args);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find(c.expectLine), std::string::npos) << run.out;
    const testing::Decoded decoded = testing::DecodeWithFfmpeg(dir / c.target);
    EXPECT_TRUE(decoded.clean) << decoded.errors;
    // The decoder's packet count must equal what the printed report implies for the 155-frame
    // source.
    EXPECT_EQ(decoded.packets, ReportedFrames(run.out, 155)) << run.out;
  }
}

TEST(CliTrim, WrongUsageFailuresAndDeclinedQuestions) {
  struct Case {
    std::string args;
    int status;
    std::string expect;
  };
  // The exit status is 2 for wrong usage and 1 for a processing failure. The two frames:0 cases
  // with --remove none leave nothing to change, so they exit 0 with "Nothing written.", with or
  // without --no.
  const Case cases[] = {
      {"{in}", 2, "give either -o OUT or --save-as MODE"},
      {"{in} -o {dir}/a.mp3 --save-as append1", 2, "give either"},
      {"{in} -o {dir}/a.mp3 --begin abc", 2, "expected m1, m2, m3"},
      {"{in} -o {dir}/a.mp3 --leave 3", 2, "--leave needs two frame counts"},
      {"{in} -o {dir}/a.mp3 --remove tags", 2, "unknown block"},
      {"{in} -o {dir}/a.mp3 --frobnicate", 2, "unknown option"},
      {"{dir}/missing.mp3 -o {dir}/a.mp3", 1, "Error processing file: Disk error."},
      {"{in} -o {dir}/nowhere/a.mp3", 1, "Disk error.\nFile in use?"},
      {"{in} -o {dir}/a.mp3 --begin frames:0 --end frames:0 --remove none", 0, "Nothing written."},
      {"{in} -o {dir}/a.mp3 --begin frames:0 --end frames:0 --remove none --no", 0, "Nothing written."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    TempDir dir;
    fs::copy_file(fs::path(TARNWICK_FIXTURE_DIR) / "cbr128_joint_44k.mp3", dir / "song.mp3");
    std::string args = std::regex_replace(c.args, std::regex("\\{in\\}"), (dir / "song.mp3").string());
    args = std::regex_replace(args, std::regex("\\{dir\\}"), dir.path().string());
    const CliRun run = Cli("trim " + args);
    EXPECT_EQ(run.status, c.status) << run.out;
    EXPECT_NE(run.out.find(c.expect), std::string::npos) << run.out;
    // Whatever the outcome, the folder must still hold only the source: a failing, declined or
    // empty trim writes no file.
    EXPECT_EQ(testing::FolderEntries(dir.path()), std::vector<std::string>{"song.mp3"});
  }
  // Asking for help is not an error.
  EXPECT_EQ(Cli("trim --help").status, 0);
}

TEST(CliBatch, ClosingLineFailedFilesAndExitStatus) {
  TempDir dir;
  fs::create_directories(dir / "in" / "sub");
  fs::create_directory(dir / "out");
  fs::copy_file(fs::path(TARNWICK_FIXTURE_DIR) / "cbr64_mono_32k.mp3", dir / "in" / "a.mp3");
  fs::copy_file(fs::path(TARNWICK_FIXTURE_DIR) / "vbr_joint_48k.mp3", dir / "in" / "sub" / "b.mp3");
  // 2000 bytes of one repeated value, with no audio frames, so this file fails while the others
  // succeed.
  testing::WriteBytes(dir / "in" / "bad.mp3", std::vector<uint8_t>(2000, 0x41));
  const std::string in = testing::Quoted(dir / "in");

  // Loading the folder also picks up sub/b.mp3. The exit status is 1 because bad.mp3 fails, even
  // though the two good files are saved.
  const CliRun appended = Cli("batch " + in + " --save-as trimmed --leave 3,3");
  EXPECT_EQ(appended.status, 1);
  // rfind with position 0 checks that the output begins with the closing line.
  EXPECT_EQ(appended.out.rfind("3 files loaded, 3 files processed, 2 files saved.\n", 0), 0u) << appended.out;
  EXPECT_NE(appended.out.find((dir / "in" / "bad.mp3").string() + ": processing error:"), std::string::npos);
  for (const fs::path& out : {dir / "in" / "a.trimmed.mp3", dir / "in" / "sub" / "b.trimmed.mp3"}) {
    const testing::Decoded decoded = testing::DecodeWithFfmpeg(out);
    EXPECT_TRUE(decoded.clean) << out << decoded.errors;
    EXPECT_GT(decoded.packets, 0);
  }

  // Everything into one folder while the loaded folder has a subfolder: asked, and No stops it.
  const CliRun declined = Cli("batch " + in + " --save-as dir:" + testing::Quoted(dir / "out"));
  // With no --yes the question about subfolders is answered No, the batch stops with status 1, and
  // nothing reaches out.
  EXPECT_EQ(declined.status, 1);
  EXPECT_NE(declined.out.find("Subfolders exist in the loaded folder."), std::string::npos);
  EXPECT_TRUE(fs::is_empty(dir / "out"));

  // Naming the two files one by one, instead of loading the folder, means there is no subfolder
  // question, so both land in out.
  const CliRun oneFolder =
      Cli("batch " + testing::Quoted(dir / "in" / "a.mp3") + " " + testing::Quoted(dir / "in" / "sub" / "b.mp3") +
          " --save-as dir:" + testing::Quoted(dir / "out"));
  EXPECT_EQ(oneFolder.status, 0) << oneFolder.out;
  EXPECT_EQ(oneFolder.out, "2 files loaded, 2 files saved.\n");
  EXPECT_EQ(testing::FolderEntries(dir / "out"), (std::vector<std::string>{"a.mp3", "b.mp3"}));

  // Status 2 is expected for three wrong command lines: save mode overwrite, no --save-as at all,
  // and no input.
  EXPECT_EQ(Cli("batch " + in + " --save-as overwrite").status, 2);
  EXPECT_EQ(Cli("batch " + in).status, 2);
  EXPECT_EQ(Cli("batch --save-as append1").status, 2);
}

// Files the CLI test batches work on: good files of several kinds, one without frames, and two
// sources of one name that go into one folder. Returns them, quoted, in a fixed order.
std::string MakeBatchFolder(const fs::path& in) {
  // Ten files f0 to f9 cycle through the five fixtures, and bad.mp3 is added after f4. sub/f3.mp3
  // shares the name of f3, so a dir: save puts two sources of one name into one folder. That makes
  // twelve files in all, returned as one quoted, space-separated string.
  fs::create_directories(in / "sub");
  const char* fixtures[] = {"cbr64_mono_32k.mp3", "vbr_joint_48k.mp3", "cbr128_joint_44k.mp3",
                            "tagged_id3v2_id3v1_44k.mp3", "vbr_mono_44k.mp3"};
  std::string files;
  for (int k = 0; k < 10; ++k) {
    const fs::path file = in / ("f" + std::to_string(k) + ".mp3");
    fs::copy_file(fs::path(TARNWICK_FIXTURE_DIR) / fixtures[k % 5], file);
    files += testing::Quoted(file) + " ";
    if (k == 4) {
      testing::WriteBytes(in / "bad.mp3", std::vector<uint8_t>(2000, 0x41));
      files += testing::Quoted(in / "bad.mp3") + " ";
    }
  }
  fs::copy_file(fs::path(TARNWICK_FIXTURE_DIR) / "cbr96_stereo_44k.mp3", in / "sub" / "f3.mp3");
  return files + testing::Quoted(in / "sub" / "f3.mp3");
}

// frames:N counts audio frames in a batch as in trim: a source's seek-header frame is not one.
TEST(CliBatch, FramesCountAudioFramesAsTrimDoes) {
  for (const char* fixture : {"vbr_joint_48k.mp3", "cbr128_joint_44k.mp3", "cbr64_mono_32k.mp3"}) {
    SCOPED_TRACE(fixture);
    TempDir dir;
    fs::create_directory(dir / "out");
    fs::copy_file(fs::path(TARNWICK_FIXTURE_DIR) / fixture, dir / "song.mp3");
    const std::string song = testing::Quoted(dir / "song.mp3");
    // The same frame counts go through trim and through batch. The packet counts of the two
    // outputs must match for every fixture, VBR and CBR alike.
    const CliRun trim = Cli("trim " + song + " --begin frames:10 --end frames:5 -o " + testing::Quoted(dir / "t.mp3"));
    ASSERT_EQ(trim.status, 0) << trim.out;
    const CliRun batch =
        Cli("batch " + song + " --begin frames:10 --end frames:5 --save-as dir:" + testing::Quoted(dir / "out"));
    ASSERT_EQ(batch.status, 0) << batch.out;
    EXPECT_EQ(testing::DecodeWithFfmpeg(dir / "out" / "song.mp3").packets,
              testing::DecodeWithFfmpeg(dir / "t.mp3").packets);
  }
}

TEST(CliBatch, JobsGiveThePrintedLinesAndFilesOfOneAtATime) {
  struct Case {
    const char* saveAs;
    const char* answer;
  };
  // Covers saving beside the sources, plus one target folder with the name clash answered Yes and
  // then No.
  const Case cases[] = {{"trimmed", "--no"}, {"dir:{dir}/out", "--yes"}, {"dir:{dir}/out", "--no"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.saveAs) + " " + c.answer);
    // Index 0 holds the results of the --jobs 1 run and index 1 those of the --jobs 3 run.
    std::map<std::string, std::vector<uint8_t>> files[2];
    std::string printed[2];
    for (int run = 0; run < 2; ++run) {
      TempDir dir;
      const std::string sources = MakeBatchFolder(dir / "in");
      fs::create_directory(dir / "out");
      const std::string saveAs = std::regex_replace(c.saveAs, std::regex("\\{dir\\}"), dir.path().string());
      const CliRun batch =
          Cli("batch " + sources + " --jobs " + (run == 0 ? "1" : "3") + " --leave 2,2 --leave-method fill " +
              c.answer + " --save-as " + testing::Quoted(saveAs));
      EXPECT_EQ(batch.status, 1) << batch.out;  // bad.mp3 fails
      // The temporary folder differs between the two runs, so it is replaced by "{dir}" before the
      // printed text is compared.
      printed[run] = std::regex_replace(batch.out, std::regex(dir.path().string()), "{dir}");
      // Every regular file under the folder, sources included, is recorded by relative path with
      // its bytes, so files[1] == files[0] requires identical names and contents.
      for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        if (entry.is_regular_file())
          files[run][fs::relative(entry.path(), dir.path()).string()] = testing::ReadBytes(entry.path());
      }
    }
    EXPECT_EQ(printed[1], printed[0]);
    EXPECT_TRUE(files[1] == files[0]);
    // Twelve files means the ten good ones, bad.mp3 and sub/f3.mp3 from MakeBatchFolder.
    EXPECT_NE(printed[0].find("12 files loaded, 12 files processed, "), std::string::npos) << printed[0];
  }
  // Covers zero, a negative, non-numbers, a trailing letter, 65 (one above the limit) and an empty
  // argument. The single quotes keep the empty value as its own argument.
  for (const char* jobs : {"0", "-1", "x", "2x", "65", ""}) {
    TempDir dir;
    MakeBatchFolder(dir / "in");
    const CliRun wrong = Cli("batch " + testing::Quoted(dir / "in") + " --save-as trimmed --jobs '" + jobs + "'");
    EXPECT_EQ(wrong.status, 2) << jobs;
    EXPECT_NE(wrong.out.find("--jobs is a whole number from 1 to 64"), std::string::npos) << wrong.out;
  }
}

// The trimmed outputs ("x.trimmed.mp3" beside each source) in a folder.
std::vector<fs::path> TrimmedOutputs(const fs::path& folder) {
  std::vector<fs::path> outputs;
  // Only the folder's top level is listed, not its subfolders.
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().string().ends_with(".trimmed.mp3")) outputs.push_back(entry.path());
  }
  return outputs;
}

// Ctrl+C while two jobs work on many small files: whenever it arrives, the files the closing line
// counts are whole and as one job at a time writes them, and no other output or temporary file is
// left.
TEST(CliBatch, InterruptWithSeveralJobsLeavesOnlyCountedOutputs) {
  TempDir reference;
  fs::copy_file(fs::path(TARNWICK_FIXTURE_DIR) / "vbr_mono_44k.mp3", reference / "f.mp3");
  const std::string trim = " --leave 1,1 --leave-method fill --save-as trimmed";
  // One file trimmed alone with one job gives the bytes every output of the big batch must equal.
  ASSERT_EQ(Cli("batch " + testing::Quoted(reference / "f.mp3") + " --jobs 1" + trim).status, 0);
  const std::vector<uint8_t> expected = testing::ReadBytes(reference / "f.trimmed.mp3");
  TempDir dir;
  // Many files keep the batch running long enough for the interrupt to land while it is still
  // working.
  constexpr int kFiles = 1500;
  for (int k = 0; k < kFiles; ++k) {
    fs::copy_file(fs::path(TARNWICK_FIXTURE_DIR) / "vbr_mono_44k.mp3", dir / ("f" + std::to_string(k) + ".mp3"));
  }
  // exec replaces the shell with the CLI, so the SIGINT sent to the child's pid reaches the CLI
  // itself.
  const std::string command = "exec " + std::string(TARNWICK_CLI) + " batch " + testing::Quoted(dir.path()) +
                              " --jobs 2" + trim + " </dev/null >" + testing::Quoted(dir / "log.txt") + " 2>&1";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    // _exit is used if execl fails, so the forked child does not run the test process's exit
    // handlers.
    _exit(127);
  }
  // Once the first outputs are there, the batch is under way.
  for (int wait = 0; wait < 3000 && TrimmedOutputs(dir.path()).size() < 2; ++wait) usleep(10000);
  kill(child, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The CLI must exit on its own after SIGINT rather than be killed by the signal.
  ASSERT_TRUE(WIFEXITED(status));
  const std::vector<uint8_t> log = testing::ReadBytes(dir / "log.txt");
  const std::string printed(log.begin(), log.end());
  std::smatch counts;
  ASSERT_TRUE(std::regex_search(printed, counts, std::regex(R"(^(\d+) files loaded, (\d+) files saved\.)"))) << printed;
  EXPECT_EQ(counts[1], std::to_string(kFiles));
  // If fewer than kFiles were saved, the interrupt stopped the batch and the status must be 1. If
  // the batch finished first, it must be 0.
  const bool stopped = std::stoi(counts[2]) < kFiles;
  EXPECT_EQ(WEXITSTATUS(status), stopped ? 1 : 0) << printed;
  if (stopped) {
    EXPECT_NE(printed.find("batch processing"), std::string::npos) << printed;
  }
  const std::vector<fs::path> outputs = TrimmedOutputs(dir.path());
  // Every output on disk is one the closing line counted, and each is byte-identical to the
  // single-job reference.
  EXPECT_EQ(outputs.size(), std::stoul(counts[2])) << printed;
  for (const fs::path& output : outputs) EXPECT_TRUE(testing::ReadBytes(output) == expected) << output;
  // The entries are the sources, the counted outputs and log.txt, so any leftover partial or
  // temporary file breaks this count.
  EXPECT_EQ(testing::FolderEntries(dir.path()).size(), kFiles + outputs.size() + 1);  // and the log
}

// The play length the closing lines give, and what ffmpeg's gapless decode of the file holds.
long ReportedSamples(const std::string& text) {
  // Accepts both "exact: N samples" (trim) and "exact, N samples" (batch), where N may use commas
  // as thousands separators.
  const std::regex length(R"(exact[:,]\s+([\d,]+) samples)");
  std::smatch match;
  if (!std::regex_search(text, match, length)) return -1;
  // "87,552" becomes 87552 once the commas are removed.
  return std::stol(std::regex_replace(match[1].str(), std::regex(","), ""));
}

long DecodedSamples(const fs::path& file, int channels) {
  int status = 0;
  const std::string pcm =
      testing::RunCommand("ffmpeg -nostdin -v error -i " + testing::Quoted(file) + " -f s16le - 2>/dev/null", status);
  // s16le uses 2 bytes per sample per channel, so 350208 bytes of stereo give 350208 / 4 = 87552
  // samples. The result is -1 if ffmpeg fails.
  return status == 0 ? static_cast<long>(pcm.size()) / (2 * channels) : -1;
}

TEST(CliExact, TrimAndBatchTellTheGaplessPlayLength) {
  TempDir dir;
  fs::create_directories(dir / "in");
  fs::create_directories(dir / "out");
  const fs::path fixtures(TARNWICK_FIXTURE_DIR);
  fs::copy_file(fixtures / "speech_cbr128_44k.mp3", dir / "in" / "stereo.mp3");
  fs::copy_file(fixtures / "speech_mono64_32k.mp3", dir / "in" / "mono.mp3");

  const fs::path trimmed = dir / "trimmed.mp3";
  const CliRun trim = Cli("trim " + testing::Quoted(dir / "in" / "stereo.mp3") + " -o " + testing::Quoted(trimmed) +
                          " --begin frames:30 --end frames:20 --exact");
  ASSERT_EQ(trim.status, 0) << trim.out;
  // The source has 126 frames. Cutting 30 and 20 leaves 76, and 76 × 1152 samples per frame =
  // 87552.
  EXPECT_EQ(ReportedSamples(trim.out), (126 - 50) * 1152) << trim.out;
  EXPECT_EQ(DecodedSamples(trimmed, 2), ReportedSamples(trim.out));

  const CliRun batch = Cli("batch --exact --save-as dir:" + testing::Quoted(dir / "out") +
                           " --begin frames:30 --end frames:20 " + testing::Quoted(dir / "in"));
  ASSERT_EQ(batch.status, 0) << batch.out;
  for (const auto& [name, channels] : {std::pair{"stereo.mp3", 2}, std::pair{"mono.mp3", 1}}) {
    SCOPED_TRACE(name);
    // Searching from that file's own line keeps ReportedSamples from reading the other file's
    // count.
    const size_t line = batch.out.find(std::string(name) + ": exact, ");
    ASSERT_NE(line, std::string::npos) << batch.out;
    const long reported = ReportedSamples(batch.out.substr(line));
    EXPECT_GT(reported, 0);
    EXPECT_EQ(DecodedSamples(dir / "out" / name, channels), reported);
  }
}

TEST(CliExact, FileThatCannotBeExactIsWrittenPlainWithANote) {
  TempDir dir;
  // This FrameSpec differs from the default only in sampleRateIndex, so the file is 40 frames of
  // one kind followed by 40 of the other.
  testing::FrameSpec at48;
  at48.sampleRateIndex = 1;
  const fs::path mixed = testing::WriteFrames(
      dir, "mixed.mp3",
      testing::Concat({testing::RepeatFrame(testing::FrameSpec{}, 40), testing::RepeatFrame(at48, 40)}));
  const CliRun run =
      Cli("trim " + testing::Quoted(mixed) + " -o " + testing::Quoted(dir / "out.mp3") + " --begin frames:5 --exact");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("note:      not sample-exact: the file mixes sample rates; written as a plain trim"),
            std::string::npos)
      << run.out;
  // No exact sample count is printed for this file, yet the plain trim is still written and exits
  // 0.
  EXPECT_EQ(ReportedSamples(run.out), -1);
  EXPECT_TRUE(fs::exists(dir / "out.mp3"));
}

}  // namespace
}  // namespace tarnwick
