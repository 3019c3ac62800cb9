// SPDX-License-Identifier: GPL-3.0-or-later
// Targets that are not regular files, readers that go away, size limits and temporaries left by a
// process that was killed: the command line writes into what the user named and loses nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>

#include "output/writer_fixture.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

constexpr const char* kTrim = " trim --begin frames:10 --end frames:10 ";

// Runs `script` with sh in `dir`, with {cli} and {dir} filled in; returns the exit status of sh.
int Shell(const fs::path& dir, const std::string& script, std::string* out = nullptr) {
  std::string line = std::regex_replace(script, std::regex("\\{cli\\}"), TARNWICK_CLI);
  line = std::regex_replace(line, std::regex("\\{dir\\}"), dir.string());
  int status = 0;
  const std::string printed =
      testing::RunCommand("cd " + testing::Quoted(dir) + " && { " + line + "; } </dev/null 2>&1", status);
  if (out) *out = printed;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the CLI in `dir` with stdout and stderr on a pipe whose reader has gone; returns how it
// ended: the exit status, or 128 + the signal that ended it.
int RunWithReaderGone(const fs::path& dir, const std::vector<std::string>& args) {
  int ends[2];
  if (::pipe(ends) != 0) return -1;
  ::close(ends[0]);
  const pid_t child = ::fork();
  if (child == 0) {
    std::signal(SIGPIPE, SIG_DFL);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(ends[1], STDOUT_FILENO);
    ::dup2(ends[1], STDERR_FILENO);
    std::vector<char*> argv{const_cast<char*>(TARNWICK_CLI)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(TARNWICK_CLI, argv.data());
    ::_exit(127);
  }
  ::close(ends[1]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool NoTemporaryLeft(const fs::path& folder) {
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().filename().string().ends_with(".mmtmpmp3")) return false;
  }
  return true;
}

class CliTargets : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(fs::path(TARNWICK_FIXTURE_DIR) / "cbr128_joint_44k.mp3", dir / "song.mp3");
    std::string out;
    ASSERT_EQ(Shell(dir.path(), std::string("{cli}") + kTrim + "song.mp3 -o reference.mp3", &out), 0) << out;
    reference = Text(dir / "reference.mp3");
  }
  TempDir dir;
  std::string reference;  // the same trim written to a regular file
};

// A descriptor, a device and a FIFO are written into, never renamed over; standard output carries
// only the MP3 when it is the target.
TEST_F(CliTargets, StreamsAreWrittenIntoNotReplaced) {
  struct Case {
    const char* name;
    std::string script;
    std::string file;    // what holds the output afterwards
    std::string before;  // what the file held before the output (kept in front of it)
  };
  const Case cases[] = {
      {"-o - into a file", std::string("{cli}") + kTrim + "song.mp3 -o - > got.mp3", "got.mp3", ""},
      {"/dev/stdout appended to a log",
       std::string("echo log line > log.txt && {cli}") + kTrim + "song.mp3 -o /dev/stdout >> log.txt", "log.txt",
       "log line\n"},
      {"/proc/self/fd/N", std::string("{cli}") + kTrim + "song.mp3 -o /proc/self/fd/5 5> got.mp3", "got.mp3", ""},
      {"a link to /dev/stdout",
       std::string("ln -s /dev/stdout out.mp3 && {cli}") + kTrim + "song.mp3 -o out.mp3 > got.mp3", "got.mp3", ""},
      {"a FIFO with a reader",
       std::string("mkfifo pipe.mp3 && { cat pipe.mp3 > got.mp3 & } && {cli}") + kTrim + "song.mp3 -o pipe.mp3 && wait",
       "got.mp3", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    EXPECT_EQ(Shell(dir.path(), c.script, &out), 0) << out;
    EXPECT_EQ(Text(dir / c.file), c.before + reference);
    for (const char* name : {"log.txt", "out.mp3", "pipe.mp3", "got.mp3"}) fs::remove(dir / name);
    EXPECT_TRUE(NoTemporaryLeft(dir.path()));
  }
  EXPECT_TRUE(testing::DecodeWithFfmpeg(dir / "reference.mp3").clean);
}

TEST_F(CliTargets, ADeviceNodeStaysADevice) {
  // A node of our own for the null device: what the run would do to /dev/null itself.
  if (::mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "mknod needs root";
  std::string out;
  EXPECT_EQ(Shell(dir.path(), std::string("{cli}") + kTrim + "song.mp3 -o null --yes", &out), 0) << out;
  EXPECT_TRUE(fs::is_character_file(dir / "null")) << out;
  EXPECT_TRUE(NoTemporaryLeft(dir.path()));
}

TEST_F(CliTargets, StandardOutputOnATerminalIsRefused) {
  std::string out;
  // `script` gives the command a terminal of its own.
  const int status = Shell(dir.path(), std::string("script -qec '{cli}") + kTrim + "song.mp3 -o -' /dev/null", &out);
  EXPECT_EQ(status, 2) << out;
  EXPECT_NE(out.find("will not write MP3 data to a terminal"), std::string::npos) << out;
}

// The picture asks before it replaces a file, as trim does, and never takes its source's place.
TEST_F(CliTargets, PictureAsksAndNeverReplacesItsSource) {
  testing::WriteBytes(dir / "old.png", {'o', 'l', 'd'});
  fs::copy_file(dir / "song.mp3", dir / "song.png");
  fs::create_symlink("song.png", dir / "link.png");
  struct Case {
    const char* args;
    int status;
    const char* expect;
  };
  const Case cases[] = {
      {"song.mp3 -o old.png", 1, "old.png exists and was not replaced"},
      {"song.mp3 -o old.png --no", 1, "old.png exists and was not replaced"},
      {"song.png -o song.png --yes", 1, "song.png is the file to picture"},
      {"song.png -o link.png --yes", 1, "link.png is the file to picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const std::vector<uint8_t> source = testing::ReadBytes(dir / "song.png");
    std::string out;
    EXPECT_EQ(Shell(dir.path(), std::string("{cli} picture ") + c.args, &out), c.status) << out;
    EXPECT_NE(out.find(c.expect), std::string::npos) << out;
    EXPECT_EQ(Text(dir / "old.png"), "old");
    EXPECT_EQ(testing::ReadBytes(dir / "song.png"), source);
  }
  std::string out;
  ASSERT_EQ(Shell(dir.path(), "{cli} picture song.mp3 -o old.png --yes", &out), 0) << out;
  EXPECT_EQ(Text(dir / "old.png").substr(1, 3), "PNG");
}

// A reader that goes away ends the run with status 1 instead of the signal, and a file size limit
// is a write failure of the files it stops; neither leaves a temporary file.
TEST_F(CliTargets, AClosedPipeAndASizeLimitAreErrorsNotSignals) {
  std::string out;
  fs::create_directory(dir / "out");
  EXPECT_EQ(RunWithReaderGone(dir.path(), {"batch", "--save-as", "dir:out", "song.mp3", "reference.mp3"}), 1);
  EXPECT_EQ(RunWithReaderGone(dir.path(), {"trim", "--yes", "-o", "out/one.mp3", "song.mp3"}), 1);
  EXPECT_TRUE(NoTemporaryLeft(dir.path()));

  // A small file that fits under the limit, behind one that does not: the batch goes on.
  ASSERT_EQ(Shell(dir.path(), "{cli} trim --begin frames:60 --end frames:60 song.mp3 -o small.mp3", &out), 0) << out;
  fs::remove_all(dir / "out");
  fs::create_directory(dir / "out");
  const int status = Shell(dir.path(), "ulimit -f 60 && {cli} batch --save-as dir:out song.mp3 small.mp3", &out);
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find("File too large"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(dir / "out" / "song.mp3")) << out;
  EXPECT_TRUE(testing::DecodeWithFfmpeg(dir / "out" / "small.mp3").clean) << out;
  EXPECT_TRUE(NoTemporaryLeft(dir.path()));
}

// Under a low descriptor limit many jobs save what one job saves: the run takes fewer jobs.
TEST_F(CliTargets, ALowDescriptorLimitSavesEveryFile) {
  std::string out;
  ASSERT_EQ(Shell(dir.path(), "{cli} trim --begin frames:60 --end frames:60 song.mp3 -o small.mp3", &out), 0) << out;
  fs::create_directory(dir / "in");
  fs::create_directory(dir / "out");
  for (int k = 0; k < 40; ++k) fs::copy_file(dir / "small.mp3", dir / "in" / ("f" + std::to_string(k) + ".mp3"));
  EXPECT_EQ(Shell(dir.path(), "ulimit -n 16 && {cli} batch --jobs 8 --save-as dir:out in/*.mp3", &out), 0) << out;
  EXPECT_NE(out.find("40 files loaded, 40 files saved."), std::string::npos) << out;
  EXPECT_TRUE(NoTemporaryLeft(dir.path()));
}

// Temporaries whose writer is gone are removed by the next run that writes into their folder;
// one a writer still holds, one the user chose to keep and other files stay.
TEST_F(CliTargets, AbandonedTemporariesAreClearedByTheNextRun) {
  fs::create_directory(dir / "out");
  const char* abandoned[] = {"song.mp3.k3x9q0za.mmtmpmp3", ".tarnwick-00aa11bb.mmtmpmp3"};
  const char* kept[] = {"busy.mp3.abcdefgh.mmtmpmp3", "song.mp3.abcdefgh.kept.mmtmpmp3", "notes.abcdefgh.txt",
                        "song.mp3.ABCDEFGH.mmtmpmp3"};
  for (const char* name : abandoned) testing::WriteBytes(dir / "out" / name, {1, 2, 3});
  for (const char* name : kept) testing::WriteBytes(dir / "out" / name, {1, 2, 3});
  // The writer of busy.mp3 is still at work: it holds its temporary locked.
  const int busy = ::open((dir / "out" / kept[0]).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(busy, 0);
  ASSERT_EQ(::flock(busy, LOCK_EX), 0);
  std::string out;
  EXPECT_EQ(Shell(dir.path(), "{cli} batch --save-as dir:out --jobs 2 song.mp3 reference.mp3", &out), 0) << out;
  ::close(busy);
  for (const char* name : abandoned) EXPECT_FALSE(fs::exists(dir / "out" / name)) << name;
  for (const char* name : kept) EXPECT_TRUE(fs::exists(dir / "out" / name)) << name;
  EXPECT_TRUE(fs::exists(dir / "out" / "song.mp3"));
}

}  // namespace
}  // namespace tarnwick
