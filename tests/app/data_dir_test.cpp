// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/data_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/temp_dir.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// An override is used as given with one trailing slash; otherwise "Tarnwick/" is appended to the
// user data folder; with both empty, startupError is 1 and dataDir empty.
TEST(DataDir, OverrideOrUserFolderCreatedAndEndingInSlash) {
  TempDir dir;
  const std::string root = dir.path().string();
  fs::create_directory(dir / "existing");
  struct Case {
    std::string overrideDir;
    std::string userDataFolder;
    std::string expected;  // empty with code 1
    bool created;
  } cases[] = {
      {root + "/fresh", root + "/ignored", root + "/fresh/", true},
      {root + "/existing/", "", root + "/existing/", true},
      {root + "/missing/two", "", root + "/missing/two/", false},  // one level only
      {"", root + "/share", root + "/share/Tarnwick/", true},      // the user's folder is made too
      {"", root + "/existing/", root + "/existing/Tarnwick/", true},
      {"", "", "", false},
  };
  for (const Case& c : cases) {
    const DataDirLookup found = PrepareDataDir(c.overrideDir, c.userDataFolder);
    EXPECT_EQ(found.dataDir, c.expected) << c.overrideDir << " | " << c.userDataFolder;
    EXPECT_EQ(found.startupError, c.expected.empty() ? 1 : 0);
    if (!c.expected.empty()) {
      // The "missing/two" case expects no directory, as only the last level is created.
      EXPECT_EQ(fs::is_directory(c.expected), c.created) << c.expected;
    }
  }
  // When an override is given, the user data folder is never created.
  EXPECT_FALSE(fs::exists(dir / "ignored"));
}

TEST(DataDir, EnvironmentVariableChoosesTheFolder) {
  TempDir dir;
  const std::string chosen = (dir / "from env").string();
  // The variable is cleared before any check, so a failed expectation leaves it unset for later
  // tests.
  ASSERT_EQ(setenv(kDataDirVariable, chosen.c_str(), 1), 0);
  const DataDirLookup found = FindDataDir();
  unsetenv(kDataDirVariable);
  // A name with a space is kept as it is, with a slash added.
  EXPECT_EQ(found.dataDir, chosen + "/");
  EXPECT_EQ(found.startupError, 0);
  EXPECT_TRUE(fs::is_directory(chosen));
}

}  // namespace
}  // namespace tarnwick
