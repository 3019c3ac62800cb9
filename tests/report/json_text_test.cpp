// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/json_text.h"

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
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},  // valid UTF-8 stays
      {"bad\xff"
       "byte",
       "\"bad\xef\xbf\xbd"
       "byte\""},  // a stray byte becomes U+FFFD
      {"", "\"\""},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.json;
}

TEST(JsonText, Utf8CheckAndByteArray) {
  struct Case {
    std::string text;
    bool utf8;
  } cases[] = {
      {"plain name.mp3", true},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5", true},  // 2, 3 and 4 bytes
      {"\xf4\x8f\xbf\xbf", true},                           // U+10FFFF, the last
      {"bad\xff", false},
      {"\xc3", false},              // cut short
      {"\xc3(", false},             // not a continuation byte
      {"\x80", false},              // a stray continuation byte
      {"\xc0\xaf", false},          // overlong '/'
      {"\xe0\x80\xaf", false},      // overlong, three bytes
      {"\xed\xa0\x80", false},      // a surrogate
      {"\xf4\x90\x80\x80", false},  // beyond U+10FFFF
      {"", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsUtf8(c.text), c.utf8) << JsonByteArray(c.text);
  EXPECT_EQ(JsonByteArray(std::string("a\xff\0", 3)), "[97,255,0]");
  EXPECT_EQ(JsonByteArray(""), "[]");
}

}  // namespace
}  // namespace tarnwick::cli
