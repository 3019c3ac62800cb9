// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/shell_error.h"

#include <gtest/gtest.h>

#include "support/fake_user_port.h"

namespace tarnwick {
namespace {

// Each result goes through ReportShellError on its own fake port: 42 and 33 show nothing, the
// named codes show a fixed text (27 and 31 share one, as do 28 to 30), and 0, -1, 1 and 4 show the
// unknown-error text with the number.
TEST(ShellError, EachFailedLaunchResultHasItsMessage) {
  struct Case {
    int result;
    std::string text;  // empty: nothing is shown
  } cases[] = {
      {42, ""},
      {33, ""},
      {2, "The path/file doesn't exist any more."},
      {3, "The path is invalid."},
      {5, "Access is denied to this application."},
      {8, "Insufficient memory (reboot is advised)."},
      {11, "Invalid file format."},
      {26, "Sharing violation (the file is probably in use)."},
      {27, "No valid system viewer for this file type."},
      {31, "No valid system viewer for this file type."},
      {28, "DDE error."},
      {29, "DDE error."},
      {30, "DDE error."},
      {32, "DLL error."},
      {0, "Unknown error, code: 0"},
      {-1, "Unknown error, code: -1"},
      {1, "Unknown error, code: 1"},
      {4, "Unknown error, code: 4"},
  };
  for (const Case& c : cases) {
    // A new port for each case, so one result's messages never count toward the next.
    testing::FakeUserPort port;
    ReportShellError(port, c.result);
    if (c.text.empty()) {
      EXPECT_TRUE(port.messages.empty()) << c.result;
      continue;
    }
    // ASSERT stops this case before messages[0] is read when nothing was shown.
    ASSERT_EQ(port.messages.size(), 1u) << c.result;
    EXPECT_EQ(port.messages[0].text, c.text);
    EXPECT_EQ(port.messages[0].style, 16);
    EXPECT_EQ(port.messages[0].caption, " SYSTEM  ERROR");
  }
}

}  // namespace
}  // namespace tarnwick
