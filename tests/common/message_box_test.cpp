// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/message_box.h"

#include <gtest/gtest.h>

#include "support/fake_user_port.h"

namespace tarnwick {
namespace {

TEST(MessageBox, WarningsAndReadErrorUseTheirStyleAndCaption) {
  testing::FakeUserPort port;
  // The only queued answer is taken by the one call that asks a question.
  port.answers = {MessageAnswer::No};
  EXPECT_EQ(ShowMessageBox(port, "Try?", MessageStyle::Question, " error"), MessageAnswer::No);
  ShowWarning(port, "Careful");
  ShowReadError(port);
  // Every call records one message, including the question that returned an answer.
  ASSERT_EQ(port.messages.size(), 3u);
  EXPECT_EQ(port.messages[0].caption, " error");  // caption kept exactly, leading blank included
  EXPECT_EQ(port.messages[0].style, 36);
  EXPECT_EQ(port.messages[1].text, "Careful");
  EXPECT_EQ(port.messages[1].style, 48);
  EXPECT_EQ(port.messages[1].caption, "Warning");
  // The read-error text uses a CR LF line break, and this call takes no caption argument.
  EXPECT_EQ(port.messages[2].text, "Read error.\r\nPerhaps the file was moved, deleted, or modified in the meantime.");
  EXPECT_EQ(port.messages[2].caption, "Warning");
}

}  // namespace
}  // namespace tarnwick
