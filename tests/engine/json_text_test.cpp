// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/json_text.h"

#include <gtest/gtest.h>

namespace tarnwick::cli {
namespace {

TEST(JsonString, EscapesAndRepairs) {
  struct Case {
    std::string text;
    std::string json;
  } cases[] = {
      {"plain.mp3", "\"plain.mp3\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"line\r\nbreak\ttab", "\"line\\r\\nbreak\\ttab\""},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
      {std::string("nul\0byte", 8), "\"nul\\u0000byte\""},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},                  // valid UTF-8 stays
      {"bad\xff" "byte", "\"bad\xef\xbf\xbd" "byte\""},   // a stray byte becomes U+FFFD
      {"", "\"\""},
  };
  // The NUL case needs the length constructor, and the stray-byte literal is split so the hex
  // escape does not absorb the following b.
  for (const Case& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.json;
}

}  // namespace
}  // namespace tarnwick::cli
