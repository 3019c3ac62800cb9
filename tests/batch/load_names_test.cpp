// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/load_names.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Writes a single byte, so every entry in the tree is a non-empty regular file.
void Touch(const fs::path& file) { testing::WriteBytes(file, {1}); }

// root/ a.mp3 b.MP3 notes.txt .hidden.mp3 sub/ (c.mp3 deep/ (d.mp3)) .git/ (e.mp3)  loop -> root
class LoadNamesTree : public ::testing::Test {
 protected:
  // The expected lists below leave out notes.txt and everything under .git, but keep .hidden.mp3
  // and b.MP3 despite its upper-case extension.
  void SetUp() override {
    root = dir / "root";
    fs::create_directories(root / "sub" / "deep");
    fs::create_directories(root / ".git");
    for (const char* name :
         {"a.mp3", "b.MP3", "notes.txt", ".hidden.mp3", "sub/c.mp3", "sub/deep/d.mp3", ".git/e.mp3"}) {
      Touch(root / name);
    }
    // The link points back to root. No expected name runs through sub/loop, so the walk must not
    // follow it or it would revisit root without end.
    fs::create_directory_symlink(root, root / "sub" / "loop");
    Touch(dir / "single.mp3");
  }
  // Builds an absolute path string under the temporary folder, since the expected names are
  // compared as whole strings.
  std::string P(const std::string& relative) const { return (dir / relative).string(); }

  TempDir dir;
  fs::path root;
};

TEST_F(LoadNamesTree, FilesFirstThenFoldersLevelByLevel) {
  struct Case {
    std::vector<std::string> given;
    bool subfolders;
    std::vector<std::string> names;
    int32_t folders, subfoldersFound;
  };
  // Given files come first, then each folder's contents. A missing file is kept as given. The same
  // folder given twice yields its file twice and counts as two folders.
  const Case cases[] = {
      {{P("root")}, false, {P("root/.hidden.mp3"), P("root/a.mp3"), P("root/b.MP3")}, 1, 0},
      {{P("root")},
       true,
       {P("root/.hidden.mp3"), P("root/a.mp3"), P("root/b.MP3"), P("root/sub/c.mp3"), P("root/sub/deep/d.mp3")},
       1,
       1},
      {{P("root/sub/"), P("single.mp3")}, true, {P("single.mp3"), P("root/sub/c.mp3"), P("root/sub/deep/d.mp3")}, 1, 1},
      {{P("missing.mp3"), P("root/sub/deep")}, true, {P("missing.mp3"), P("root/sub/deep/d.mp3")}, 1, 0},
      {{P("root/sub/deep"), P("root/sub/deep")}, false, {P("root/sub/deep/d.mp3"), P("root/sub/deep/d.mp3")}, 2, 0},
  };
  for (const Case& c : cases) {
    const LoadedNames loaded = LoadNames(c.given, c.subfolders);
    // The first given path tells which case failed.
    EXPECT_EQ(loaded.Names, c.names) << c.given[0];
    EXPECT_EQ(loaded.FolderCount, c.folders) << c.given[0];
    EXPECT_EQ(loaded.SubfolderCount, c.subfoldersFound) << c.given[0];
  }
}

// A folder with no files still counts as one loaded folder.
TEST_F(LoadNamesTree, EmptyFolderLoadsNothing) {
  fs::create_directory(dir / "empty");
  const LoadedNames loaded = LoadNames({P("empty")}, true);
  EXPECT_TRUE(loaded.Names.empty());
  EXPECT_EQ(loaded.FolderCount, 1);
}

TEST(SplitNameList, KeepsEveryByteAndDropsEmptyEntries) {
  using namespace std::string_literals;
  struct Case {
    std::string list;
    char separator;
    std::vector<std::string> names;
  };
  // Only the separator splits: spaces, a trailing \r and, with a NUL separator, line breaks stay
  // in the name. A missing final separator still yields the last entry, and empty runs yield
  // nothing.
  const Case cases[] = {
      {"a.mp3\nb c.mp3\n", '\n', {"a.mp3", "b c.mp3"}},
      {"\n\na.mp3\n\n\nb.mp3", '\n', {"a.mp3", "b.mp3"}},
      {" lead.mp3 \r\n", '\n', {" lead.mp3 \r"}},
      {"line\nbreak.mp3\0sp ace.mp3\0\0"s, '\0', {"line\nbreak.mp3", "sp ace.mp3"}},
      {"no-separator\xff.mp3", '\0', {"no-separator\xff.mp3"}},
      {"", '\n', {}},
      {"\0\0"s, '\0', {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitNameList(c.list, c.separator), c.names) << c.list;
}

}  // namespace
}  // namespace tarnwick
