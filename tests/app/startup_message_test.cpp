// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup_message.h"

#include <gtest/gtest.h>

#include <string>

#include "app/settings_file.h"
#include "support/fake_user_port.h"

namespace tarnwick {
namespace {

// Code 4 has no message and behaves like None. ShowStartupMessage returns true only for the two
// fatal codes, which use style 16. The reset notice uses style 48 and lets the program go on.
TEST(StartupMessage, EachCodeShowsItsMessageAndSaysWhetherTheProgramEnds) {
  struct Case {
    uint8_t code;
    std::string text;  // empty: nothing is shown
    uint16_t style;
    std::string caption;
    bool ends;
  } cases[] = {
      {StartupCode::None, "", 0, "", false},
      {StartupCode::NoDataFolder, "No folder for the settings could be found or created.", 16, " fatal error", true},
      {StartupCode::CannotWrite, "Unable to write the configuration file.", 16, " fatal error", true},
      {StartupCode::ReadAndReset, "Error reading the configuration file.\r\nOptions reset.", 48, " error", false},
      {4, "", 0, "", false},
  };
  for (const Case& c : cases) {
    testing::FakeUserPort port;
    // The return value says whether the program must end, checked even when no message is shown.
    EXPECT_EQ(ShowStartupMessage(port, c.code), c.ends) << int(c.code);
    if (c.text.empty()) {
      EXPECT_TRUE(port.messages.empty()) << int(c.code);
      continue;
    }
    ASSERT_EQ(port.messages.size(), 1u) << int(c.code);
    EXPECT_EQ(port.messages[0].text, c.text);
    EXPECT_EQ(port.messages[0].style, c.style) << int(c.code);
    EXPECT_EQ(port.messages[0].caption, c.caption) << int(c.code);
  }
}

}  // namespace
}  // namespace tarnwick
