// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewers/viewer_outcome.h"

#include <gtest/gtest.h>

#include "support/fake_user_port.h"

namespace tarnwick {
namespace {

TEST(ViewerOutcome, ShowsTheBoxTheWarningOrNothing) {
  struct Case {
    const char* name;
    ViewerOutcome outcome;
    // How many messages the port should receive: 1, or 0 for Nothing.
    size_t messages;
    std::string text, caption;
    uint16_t style;
  };
  // A box keeps the caption and style it was given. A warning or read error shows under the
  // caption "Warning" with style 48. Nothing shows no message.
  const Case cases[] = {
      {"box", ViewerOutcome::Box("Title:A", 64, "ID3v2 (header) TAG CONTENT"), 1, "Title:A",
       "ID3v2 (header) TAG CONTENT", 64},
      {"box with its own style", ViewerOutcome::Box("- no lyrics contained -", 48, "Lyrics3 v2"), 1,
       "- no lyrics contained -", "Lyrics3 v2", 48},
      {"warning", ViewerOutcome::Warning("Unknown error"), 1, "Unknown error", "Warning", 48},
      {"read error", ViewerOutcome::ReadError(), 1,
       "Read error.\r\nPerhaps the file was moved, deleted, or modified in the meantime.", "Warning", 48},
      {"nothing", ViewerOutcome::Nothing(), 0, "", "", 0},
  };
  for (const Case& c : cases) {
    // A new port for each case, so its message count holds only that case's messages.
    testing::FakeUserPort port;
    ShowViewerOutcome(port, c.outcome);
    ASSERT_EQ(port.messages.size(), c.messages) << c.name;
    // With no message there is nothing to compare, and indexing messages[0] would go out of range.
    if (c.messages == 0) continue;
    EXPECT_EQ(port.messages[0].text, c.text) << c.name;
    EXPECT_EQ(port.messages[0].caption, c.caption) << c.name;
    EXPECT_EQ(port.messages[0].style, c.style) << c.name;
  }
}

}  // namespace
}  // namespace tarnwick
