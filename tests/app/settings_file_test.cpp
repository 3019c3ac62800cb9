// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include <filesystem>

#include "app/settings_codec.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// ReadSettings and Defaults() share this screen and home folder, so a reset can be compared with
// Defaults() directly.
constexpr ScreenSize kScreen{1920, 1080};
const std::string kHome = "/home/zoë";

// LevelThresholdDb keeps its default here, so writing these options never creates the companion
// file.
AppOptions NonDefaultOptions() {
  AppOptions o;
  o.LastSaveDir = "/home/zoë/Музыка/";
  o.LastOpenDir = "/srv/音楽/🎵/";
  o.MainLeft = -5;
  o.MainTop = 40;
  o.AboutLeft = 3000;
  o.AboutTop = 2;
  o.OptFlags = 0x41;
  o.AutoUse = 0x32;
  o.LeaveMethod = 1;
  o.LeaveFrames = {12, 34};
  o.MultiSaveLeft = 10;
  o.MultiSaveTop = 20;
  o.BatchSaveDir = "/data/Ελληνικά/";
  o.BatchSaveMode = 2;
  o.ErrorLeft = 30;
  o.ErrorTop = 40;
  o.NoChangeMode = 0;
  o.ErrorWidth = 640;
  o.ErrorHeight = 480;
  o.ErrorMaximized = 1;
  o.RememberLeave = 2;
  o.SameNameDir = "/out/ß/";
  o.RecentFiles = {"/m/1.mp3", "/m/二.mp3", "/m/3.mp3", "", "/m/5.mp3"};
  return o;
}

AppOptions Defaults() {
  AppOptions o;
  ApplyDefaults(o, kScreen, kHome);
  return o;
}

// Names in the folder, to see that no temporary file is left behind.
std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  // The order of directory_iterator is unspecified, so callers only compare against single-entry
  // listings.
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

// The level method's threshold lives in a companion file beside the settings file, there only
// while it is not the default: the settings file keeps its bytes, so an older file (without a
// companion) loads unchanged with the default, and a companion that cannot be read counts as none.
TEST(SettingsFile, TheLevelThresholdLivesBesideTheSettingsFile) {
  TempDir dir;
  const std::string path = dir / kSettingsFileName;
  AppOptions plain = NonDefaultOptions();
  ASSERT_TRUE(WriteSettings(path, plain).Ok());
  const std::vector<uint8_t> plainBytes = testing::ReadBytes(path);
  EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{kSettingsFileName});

  AppOptions level = NonDefaultOptions();
  level.LevelThresholdDb = -45;
  ASSERT_TRUE(WriteSettings(path, level).Ok());
  // The settings file's bytes stay identical whatever the threshold is, because only the companion
  // file carries it.
  EXPECT_EQ(testing::ReadBytes(path), plainBytes);
  AppOptions read;
  EXPECT_EQ(ReadSettings(path, read, kScreen, kHome), StartupCode::None);
  EXPECT_EQ(read, level);

  struct Case {
    const char* companion;
    int32_t expected;
  };
  // From these cases, values from -90 to -1 are taken, and the trailing newline is optional.
  // Anything outside that range, trailing junk, or a missing "threshold_db=" key gives -50, the
  // value a file without a companion reads as.
  for (const Case& c : {Case{"threshold_db=-90\n", -90}, Case{"threshold_db=-1", -1}, Case{"threshold_db=-91\n", -50},
                        Case{"threshold_db=0\n", -50}, Case{"threshold_db=-4x\n", -50}, Case{"-45\n", -50}}) {
    // The companion is overwritten directly each time, without going through WriteSettings.
    testing::WriteBytes(dir / kLevelSettingsFileName,
                        std::vector<uint8_t>(c.companion, c.companion + std::strlen(c.companion)));
    EXPECT_EQ(ReadSettings(path, read, kScreen, kHome), StartupCode::None) << c.companion;
    EXPECT_EQ(read.LevelThresholdDb, c.expected) << c.companion;
  }

  // Back to the default: the companion goes, and the file reads as an older one does.
  ASSERT_TRUE(WriteSettings(path, plain).Ok());
  EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{kSettingsFileName});
  EXPECT_EQ(ReadSettings(path, read, kScreen, kHome), StartupCode::None);
  EXPECT_EQ(read, plain);
}

TEST(SettingsFile, RoundTripOfNonDefaultValues) {
  TempDir dir;
  const std::string path = dir / kSettingsFileName;
  AppOptions written = NonDefaultOptions();
  ASSERT_TRUE(WriteSettings(path, written).Ok());
  // The options passed in come back unchanged after the write.
  EXPECT_EQ(written, NonDefaultOptions());

  AppOptions read;
  EXPECT_EQ(ReadSettings(path, read, kScreen, kHome), StartupCode::None);
  EXPECT_EQ(read, written);
  // A successful write leaves no temporary file in the folder.
  EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{kSettingsFileName});
}

TEST(SettingsFile, FileCutOffAnywhereIsResetAndRewrittenWhole) {
  TempDir dir;
  const std::string path = dir / kSettingsFileName;
  AppOptions original = NonDefaultOptions();
  ASSERT_TRUE(WriteSettings(path, original).Ok());
  const std::vector<uint8_t> full = ReadBytes(path);
  const std::vector<uint8_t> defaultFile = EncodeSettings(Defaults());

  for (size_t length = 0; length < full.size(); ++length) {
    // The iterator offset needs a signed ptrdiff_t, hence the cast from size_t.
    WriteBytes(path, std::vector<uint8_t>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length)));
    AppOptions options;
    // Each cut-off file is reported as ReadAndReset. The options become the defaults, and the file
    // on disk is replaced by the encoded defaults.
    ASSERT_EQ(ReadSettings(path, options, kScreen, kHome), StartupCode::ReadAndReset) << length;
    // options starts default-constructed, so its empty SameNameDir matches Defaults() even though
    // the reset leaves that field alone.
    ASSERT_EQ(options, Defaults()) << length;
    ASSERT_EQ(ReadBytes(path), defaultFile) << length;
  }
  EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{kSettingsFileName});
}

TEST(SettingsFile, ResetThatCannotBeWrittenReportsCodeTwo) {
  TempDir dir;
  WriteBytes(dir / "plain file", {1, 2, 3});
  struct Case {
    std::string name;
    std::string path;
    uint8_t code;
  } cases[] = {
      {"damaged file, writable folder", dir / kSettingsFileName, StartupCode::ReadAndReset},
      {"folder below a plain file", dir / "plain file" / kSettingsFileName, StartupCode::CannotWrite},
      {"folder missing", dir / "gone" / kSettingsFileName, StartupCode::CannotWrite},
  };
  // The bytes 05 00 announce a five-unit text that is not there. Only the first case's path holds
  // this file, while the other two paths cannot be opened or written at all.
  WriteBytes(dir / kSettingsFileName, {0x05, 0x00});
  for (const Case& c : cases) {
    AppOptions options = NonDefaultOptions();
    EXPECT_EQ(ReadSettings(c.path, options, kScreen, kHome), c.code) << c.name;
    AppOptions expected = Defaults();
    // The reset keeps the SameNameDir that the options held before the call, in every case.
    expected.SameNameDir = NonDefaultOptions().SameNameDir;  // the defaults leave it alone
    EXPECT_EQ(options, expected) << c.name;
  }
  // The failed reset must not have touched the plain file that stands where a folder was expected.
  EXPECT_EQ(ReadBytes(dir / "plain file"), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(SettingsFile, FailedWriteLeavesNothingBehind) {
  TempDir dir;
  const fs::path folder = dir / "settings.d";
  fs::create_directory(folder);
  // A folder where the file should be: the rename fails after the temporary file was written.
  fs::create_directory(folder / kSettingsFileName);
  AppOptions options = NonDefaultOptions();
  // A failed write returns an Outcome that carries both a text and a cause.
  const Outcome result = WriteSettings(folder / kSettingsFileName, options);
  EXPECT_FALSE(result.Ok());
  EXPECT_FALSE(result.text.empty());
  EXPECT_TRUE(result.cause);
  // The temporary file written before the failed rename is removed.
  EXPECT_EQ(Listing(folder), std::vector<std::string>{kSettingsFileName});
  EXPECT_TRUE(fs::is_directory(folder / kSettingsFileName));
}

TEST(SettingsFile, WritingThroughALinkKeepsTheLink) {
  TempDir dir;
  fs::create_directory(dir / "real");
  const fs::path link = dir / kSettingsFileName;
  fs::create_symlink(fs::path("real") / "stored.ini", link);
  AppOptions options = NonDefaultOptions();
  ASSERT_TRUE(WriteSettings(link, options).Ok());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadBytes(dir / "real" / "stored.ini"), EncodeSettings(options));
}

TEST(SettingsFile, StartWritesTheDefaultsWhenThereAreNoSettings) {
  enum class Before { NoFile, DamagedFile, FolderOfThatName, DataDirBelowPlainFile };
  struct Case {
    const char* name;
    Before before;
    uint8_t code;
    bool fileWritten;
  } cases[] = {
      {"no file", Before::NoFile, StartupCode::None, true},
      {"damaged file", Before::DamagedFile, StartupCode::ReadAndReset, true},
      // The defaults cannot be written: nothing is reported, the program runs with them.
      {"folder of that name", Before::FolderOfThatName, StartupCode::None, false},
      {"data folder below a plain file", Before::DataDirBelowPlainFile, StartupCode::None, false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    fs::path dataDir = dir.path();
    // A count of one unit followed by only one of its two bytes.
    if (c.before == Before::DamagedFile) WriteBytes(dir / kSettingsFileName, {0x01, 0x00, 'a'});
    if (c.before == Before::FolderOfThatName) fs::create_directory(dir / kSettingsFileName);
    if (c.before == Before::DataDirBelowPlainFile) {
      WriteBytes(dir / "plain file", {});
      dataDir = dir / "plain file";
    }
    AppOptions options = NonDefaultOptions();
    // Cleared because the defaults leave SameNameDir alone, so it must already match Defaults()
    // for the comparison below.
    options.SameNameDir.clear();
    // LoadSettingsAtStart takes the data folder as text ending in "/".
    EXPECT_EQ(LoadSettingsAtStart(dataDir.string() + "/", options, kScreen, kHome), c.code) << c.name;
    EXPECT_EQ(options, Defaults()) << c.name;
    const fs::path file = dataDir / kSettingsFileName;
    // Three folder texts of "/home/zoë/", ten UTF-16 units each.
    if (c.fileWritten) {
      // 73 bytes is the layout with all nine texts empty: nine 2-byte counts, twelve 4-byte
      // integers and seven single bytes.
      EXPECT_EQ(ReadBytes(file).size(), 73u + 3 * 2 * 10) << c.name;
    }
    // In the last case the file's path lies below a plain file, so no regular file can exist
    // there.
    EXPECT_EQ(fs::is_regular_file(file), c.fileWritten) << c.name;
  }
}

// Per these cases, RememberLeave values 0 and 1 drop the stored LeaveFrames at start, and 2 or
// more keep them. Recent files are kept either way.
TEST(SettingsFile, StartKeepsLeaveFramesOnlyWhenRememberedAcrossRuns) {
  struct Case {
    uint8_t rememberLeave;
    std::array<int32_t, 2> frames;
  } cases[] = {{0, {0, 0}}, {1, {0, 0}}, {2, {12, 34}}, {5, {12, 34}}};
  for (const Case& c : cases) {
    TempDir dir;
    AppOptions stored = NonDefaultOptions();
    stored.RememberLeave = c.rememberLeave;
    ASSERT_TRUE(WriteSettings(dir / kSettingsFileName, stored).Ok());
    AppOptions options;
    // Appending an empty path component gives the folder text its trailing separator.
    EXPECT_EQ(LoadSettingsAtStart((dir / "").string(), options, kScreen, kHome), StartupCode::None);
    EXPECT_EQ(options.LeaveFrames, c.frames) << int{c.rememberLeave};
    EXPECT_EQ(options.RecentFiles, stored.RecentFiles);
  }
}

}  // namespace
}  // namespace tarnwick
