// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/single_instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/fake_user_port.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Another copy of the program, played by the lock holder helper, talked to through pipes.
class OtherCopy {
 public:
  explicit OtherCopy(const fs::path& lockFolder) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      dup2(toChild[0], STDIN_FILENO);
      dup2(fromChild[1], STDOUT_FILENO);
      close(toChild[0]), close(toChild[1]), close(fromChild[0]), close(fromChild[1]);
      const std::string folder = lockFolder.string();
      execl(TARNWICK_LOCK_HOLDER, TARNWICK_LOCK_HOLDER, folder.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    input_ = toChild[1];
    output_ = fromChild[0];
  }
  ~OtherCopy() {
    if (pid_ > 0) Kill();
    if (input_ >= 0) close(input_);
    close(output_);
  }
  OtherCopy(const OtherCopy&) = delete;
  OtherCopy& operator=(const OtherCopy&) = delete;

  // The helper's one line: "held", "refused" or "unguarded" (empty if it died first).
  std::string Answer() {
    std::string line;
    char c;
    while (read(output_, &c, 1) == 1 && c != '\n') line.push_back(c);
    return line;
  }
  // Ends it normally (its input closes) and returns its exit status.
  int Finish() {
    close(input_);
    input_ = -1;
    return Reap();
  }
  // Ends it the way a crash would: no clean-up runs.
  void Kill() {
    kill(pid_, SIGKILL);
    Reap();
  }

 private:
  int Reap() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
};

TEST(SingleInstance, SecondCopyRefusedUntilTheFirstEnds) {
  struct Case {
    const char* name;
    bool crash;  // the first copy is killed instead of ending normally
  } cases[] = {{"normal end", false}, {"crash", true}};
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path lockFile = dir / kSingleInstanceLockName;
    {
      OtherCopy first(dir.path());
      ASSERT_EQ(first.Answer(), "held") << c.name;
      OtherCopy second(dir.path());
      EXPECT_EQ(second.Answer(), "refused") << c.name;
      EXPECT_EQ(second.Finish(), 0);

      // However old the lock file looks, a live holder keeps it.
      fs::last_write_time(lockFile, fs::file_time_type::clock::now() - std::chrono::hours(48));
      SingleInstanceGuard here(dir.path().string());
      EXPECT_FALSE(here.TryAcquire()) << c.name;
      EXPECT_FALSE(here.HoldsLock());
      testing::FakeUserPort port;
      ShowOneInstanceRefusal(port);
      ASSERT_EQ(port.messages.size(), 1u);
      EXPECT_EQ(port.messages[0].text, "You can run just one instance of this program.");
      EXPECT_EQ(port.messages[0].caption, "Tarnwick");
      EXPECT_EQ(port.messages[0].style, 48);

      if (c.crash) {
        first.Kill();
        EXPECT_TRUE(fs::exists(lockFile)) << "a crash leaves the file behind";
      } else {
        EXPECT_EQ(first.Finish(), 0);
      }
    }
    {
      SingleInstanceGuard next(dir.path().string());
      EXPECT_TRUE(next.TryAcquire()) << c.name;
      EXPECT_TRUE(next.HoldsLock());
      OtherCopy another(dir.path());
      EXPECT_EQ(another.Answer(), "refused") << c.name;
    }
    EXPECT_FALSE(fs::exists(lockFile)) << "released when the guard goes";
    OtherCopy last(dir.path());
    EXPECT_EQ(last.Answer(), "held") << c.name;
  }
}

TEST(SingleInstance, NoPlaceForTheLockRunsUnguarded) {
  TempDir dir;
  testing::WriteBytes(dir / "plain file", {});
  SingleInstanceGuard guard((dir / "plain file" / "sub").string());
  EXPECT_TRUE(guard.TryAcquire());
  EXPECT_FALSE(guard.HoldsLock());
}

}  // namespace
}  // namespace tarnwick
