// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwick-cli never replaces a file unasked, never reports a failure as success, and leaves every
// existing file byte for byte as it was when it refuses or fails.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <regex>

#include "output/writer_fixture.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

struct CliRun {
  int status = -1;
  std::string out;  // stdout and stderr together
};

// Runs the CLI with standard input on /dev/null, so any question about replacing a target finds no
// terminal and is answered no; stdout and stderr come back merged, and a run ended by a signal
// gets status -1.
CliRun Cli(const std::string& args) {
  CliRun run;
  int status = 0;
  run.out = testing::RunCommand(std::string(TARNWICK_CLI) + " " + args + " </dev/null 2>&1", status);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Every file below `folder` with its bytes: what "left as it was" compares.
std::map<std::string, std::vector<uint8_t>> Snapshot(const fs::path& folder) {
  std::map<std::string, std::vector<uint8_t>> files;
  // Keys are paths relative to `folder`, so two snapshots of the same folder compare directly;
  // folders map to an empty byte list, so a folder made or removed by a run still changes the map.
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    files[name] = entry.is_regular_file() ? testing::ReadBytes(entry.path()) : std::vector<uint8_t>{};
  }
  return files;
}

std::string Expand(std::string args, const fs::path& dir) {
  // Every {dir} in the arguments becomes the temporary folder's path; the braces are escaped
  // because they are regex syntax.
  return std::regex_replace(args, std::regex("\\{dir\\}"), dir.string());
}

// Each case prepares a folder in which some target already exists; without a Yes the command
// refuses with exit status 1 and not one byte changes.
TEST(CliSafety, ExistingTargetsAreAQuestionAnsweredNoWithoutATerminal) {
  struct Case {
    const char* name;
    std::string args;
    std::string expect;
  };
  const Case cases[] = {
      {"-o an existing file, --no", "trim {dir}/song.mp3 --no -o {dir}/other.mp3", "other.mp3 exists. Replace it? no"},
      {"-o the source itself", "trim {dir}/song.mp3 -o {dir}/song.mp3", "song.mp3 exists and was not replaced"},
      {"append1 twice", "trim {dir}/song.mp3 --save-as append1", "song (1).mp3 exists and was not replaced"},
      {"a read-only target", "trim {dir}/song.mp3 -o {dir}/locked.mp3", "locked.mp3 exists. Replace it? no"},
      {"batch into a folder that holds the name", "batch {dir}/song.mp3 --save-as dir:{dir}/out",
       "saving error: The target file exists and was not replaced."},
      {"batch into the sources' own folder", "batch {dir}/song.mp3 --save-as dir:{dir}",
       "saving error: The target file exists and was not replaced."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh folder, so a case that wrongly wrote something cannot change what the
    // next case sees.
    TempDir dir;
    fs::copy_file(fs::path(TARNWICK_FIXTURE_DIR) / "cbr128_joint_44k.mp3", dir / "song.mp3");
    testing::WriteBytes(dir / "other.mp3", {'o', 't', 'h', 'e', 'r'});
    // With "song (1).mp3" already there, the append1 case's target exists and must be refused, not
    // renamed further.
    testing::WriteBytes(dir / "song (1).mp3", {'f', 'i', 'r', 's', 't'});
    testing::WriteBytes(dir / "locked.mp3", {'l', 'o', 'c', 'k'});
    // locked.mp3 is read-only, yet without --yes the expected text is still the question answered
    // no, not a permission error.
    fs::permissions(dir / "locked.mp3", fs::perms::owner_read);
    fs::create_directory(dir / "out");
    // out/song.mp3 exists so the batch into dir:out meets a target of the same name; the batch
    // into {dir} meets song.mp3, its own source.
    testing::WriteBytes(dir / "out" / "song.mp3", {'o', 'u', 't'});
    // Taken after every file and permission is set up, so only what the run itself changes makes
    // the comparison fail.
    const auto before = Snapshot(dir.path());
    const CliRun run = Cli(Expand(c.args, dir.path()));
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find(c.expect), std::string::npos) << run.out;
    EXPECT_EQ(Snapshot(dir.path()), before);
  }
}

TEST(CliSafety, YesReplacesAnExistingTargetButNeverAReadOnlyOne) {
  TempDir dir;
  fs::copy_file(fs::path(TARNWICK_FIXTURE_DIR) / "cbr128_joint_44k.mp3", dir / "song.mp3");
  // Writing over the source itself is allowed once --yes answers the question.
  const CliRun self = Cli(Expand("trim {dir}/song.mp3 -o {dir}/song.mp3 --yes", dir.path()));
  ASSERT_EQ(self.status, 0) << self.out;
  const testing::Decoded decoded = testing::DecodeWithFfmpeg(dir / "song.mp3");
  EXPECT_TRUE(decoded.clean) << decoded.errors;
  // With no --begin or --end given, the fixture's 155 frames less 38 cut at the beginning and 39
  // at the end leave 78 decoded packets.
  EXPECT_EQ(decoded.packets, 155 - 38 - 39);

  testing::WriteBytes(dir / "locked.mp3", {'l', 'o', 'c', 'k'});
  fs::permissions(dir / "locked.mp3", fs::perms::owner_read);
  const auto before = Snapshot(dir.path());
  // --yes answers the question, but the read-only file still cannot be written; the run fails with
  // status 1 and song.mp3, already trimmed above, stays as the second snapshot has it.
  const CliRun locked = Cli(Expand("trim {dir}/song.mp3 -o {dir}/locked.mp3 --yes --begin 0.1", dir.path()));
  EXPECT_EQ(locked.status, 1);
  EXPECT_NE(locked.out.find("locked.mp3 was not written (Permission denied)"), std::string::npos) << locked.out;
  EXPECT_EQ(Snapshot(dir.path()), before);
}

// Files the program cannot trim fail with the analysis' own text unless the user goes on.
TEST(CliSafety, FilesOfOtherFormatsFailUnlessTheUserGoesOn) {
  TempDir dir;
  int status = 0;
  // ffmpeg makes four seconds of a 440 Hz sine as MPEG layer II under an .mp3 name, a file that
  // looks like audio but is not layer III.
  testing::RunCommand(
      "ffmpeg -nostdin -v error -f lavfi -i sine=frequency=440:duration=4:sample_rate=44100 -c:a mp2 -f mp2 " +
          testing::Quoted(dir / "layer2.mp3"),
      status);
  ASSERT_EQ(status, 0);
  std::vector<uint8_t> noise(20000);
  uint32_t seed = 12345;
  // A linear congruential generator with a fixed seed gives the same 20000 bytes on every run;
  // each byte is taken from bits 16 and up of the state.
  for (uint8_t& b : noise) b = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
  testing::WriteBytes(dir / "noise.mp3", noise);
  struct Case {
    std::string args;
    int status;
    std::string expect;
  };
  const Case cases[] = {
      {"{dir}/layer2.mp3 -o {dir}/o.mp3", 1, "layer2.mp3: Error processing file: Seems like mp2, not mp3 file."},
      {"{dir}/layer2.mp3 -o {dir}/o.mp3 --no", 1, "Seems like mp2, not mp3 file."},
      {"{dir}/layer2.mp3 -o {dir}/o.mp3 --on-error fail", 1, "Seems like mp2, not mp3 file."},
      {"{dir}/noise.mp3 -o {dir}/o.mp3", 1, "noise.mp3: Error processing file:"},
      // --yes answers the questions about targets, not whether damaged input is taken.
      {"{dir}/layer2.mp3 -o {dir}/o.mp3 --yes", 1, "Seems like mp2, not mp3 file."},
      {"{dir}/noise.mp3 -o {dir}/o.mp3 --yes", 1, "noise.mp3: Error processing file:"},
      {"{dir}/layer2.mp3 -o {dir}/o.mp3 --on-error sometimes", 2, "--on-error is fail, prompt or continue"},
  };
  // One snapshot before all cases: none of them may create o.mp3 or touch the inputs.
  const auto before = Snapshot(dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const CliRun run = Cli("trim " + Expand(c.args, dir.path()));
    EXPECT_EQ(run.status, c.status) << run.out;
    EXPECT_NE(run.out.find(c.expect), std::string::npos) << run.out;
    EXPECT_EQ(Snapshot(dir.path()), before);
  }
}

TEST(CliSafety, SecondsBeyondTheLimitCutTheLimit) {
  TempDir dir;
  fs::copy_file(fs::path(TARNWICK_FIXTURE_DIR) / "cbr128_joint_44k.mp3", dir / "song.mp3");
  for (const char* seconds : {"5.7e7", "1e9", "1e308"}) {
    SCOPED_TRACE(seconds);
    // --end frames:0 leaves only the beginning's limit in play; 155 / 2 is 77 in integer
    // arithmetic, less one gives the 76 expected for every value, even 1e308.
    const CliRun run =
        Cli(Expand("trim {dir}/song.mp3 -o {dir}/o.mp3 --yes --end frames:0 --begin ", dir.path()) + seconds);
    ASSERT_EQ(run.status, 0) << run.out;
    // 155 frames: the limit of one side is 155 / 2 - 1.
    EXPECT_NE(run.out.find("beginning: cut 76 frames"), std::string::npos) << run.out;
  }
}

// The CLI keeps the program's texts and adds the system's reason; "--" ends the options.
TEST(CliSafety, ReasonsForUnreadableFilesAndTheEndOfOptions) {
  TempDir dir;
  fs::create_directory(dir / "folder.mp3");
  // A FIFO with no writer is expected to be rejected as not a regular file rather than read.
  ASSERT_EQ(mkfifo((dir / "fifo.mp3").c_str(), 0600), 0);
  fs::create_symlink("loop2.mp3", dir / "loop1.mp3");
  fs::create_symlink("loop1.mp3", dir / "loop2.mp3");
  // The name starts with a dash, so it can reach the CLI as a path only after "--".
  fs::copy_file(fs::path(TARNWICK_FIXTURE_DIR) / "cbr128_joint_44k.mp3", dir / "-song.mp3");
  struct Case {
    std::string args;
    int status;
    std::string expect;
  };
  const Case cases[] = {
      {"trim {dir}/missing.mp3 -o {dir}/o.mp3", 1,
       "missing.mp3: Error processing file: Disk error. (No such file or directory)"},
      {"trim {dir}/folder.mp3 -o {dir}/o.mp3", 1, "Disk error. (Is a directory)"},
      {"trim {dir}/fifo.mp3 -o {dir}/o.mp3", 1, "Disk error. (not a regular file)"},
      {"trim {dir}/loop1.mp3 -o {dir}/o.mp3", 1, "Disk error. (Too many levels of symbolic links)"},
      {"analyze {dir}/missing.mp3", 1, "missing.mp3: Disk error. (No such file or directory)"},
      {"view id3v2 {dir}/missing.mp3", 1, "missing.mp3: Disk error. (No such file or directory)"},
      {"analyze -- -song.mp3", 0, "44.1 KHz, JOINT STEREO, 128 kbps"},
      {"view -- id3v2 -song.mp3", 1, "the file has no ID3v2 tag"},
      {"trim -o o.mp3 --begin frames:1 -- -song.mp3", 0, "written:"},
      {"batch --save-as append1 -- -song.mp3", 0, "1 files loaded, 1 files saved."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // Relative names are relative to the temporary folder.
    int status = 0;
    // Run inside the folder so relative names such as -song.mp3 and o.mp3 resolve there.
    const std::string out =
        testing::RunCommand("cd " + testing::Quoted(dir.path()) + " && " + std::string(TARNWICK_CLI) + " " +
                                Expand(c.args, dir.path()) + " </dev/null 2>&1",
                            status);
    // A run ended by a signal gives -1, which matches no expected status.
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status) << out;
    EXPECT_NE(out.find(c.expect), std::string::npos) << out;
  }
  // The successful trim and batch cases also write files, so no .mmtmpmp3 temporary may be left by
  // any of the runs.
  for (const std::string& name : testing::FolderEntries(dir.path())) {
    EXPECT_FALSE(name.ends_with(".mmtmpmp3")) << name << " left behind";
  }
}

}  // namespace
}  // namespace tarnwick
