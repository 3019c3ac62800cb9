// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/terminal_port.h"

#include <gtest/gtest.h>

#include <csignal>

namespace tarnwick::cli {
namespace {

// Ctrl+C, a termination request and a closed terminal all become a stop at the next yield point
// instead of ending the process in the middle of a write; the handlers go again with the port.
TEST(TerminalPort, StopSignalsBecomeACancelAtTheNextYieldPoint) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    {
      TerminalPort port(QuestionPolicy::AnswerNo, stderr);
      ASSERT_EQ(std::raise(signal), 0);
      EXPECT_FALSE(port.Flags().CancelRequested);
      port.ProcessEvents();
      EXPECT_TRUE(port.Flags().CancelRequested);
    }
    struct sigaction now {};
    ASSERT_EQ(sigaction(signal, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
  }
}

}  // namespace
}  // namespace tarnwick::cli
