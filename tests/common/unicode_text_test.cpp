// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/unicode_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarnwick {
namespace {

TEST(UnicodeText, Utf8AndUtf16RoundTrip) {
  const char* texts[] = {"", "plain", "Über/Straße", "日本語", "emoji \xF0\x9F\x8E\xB5 note"};
  // Covers the empty string and characters of two-, three- and four-byte UTF-8 forms, each of
  // which must come back unchanged.
  for (const char* t : texts) EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(t)), t);
  EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x8E\xB5").size(), 2u);  // a surrogate pair
}

TEST(UnicodeText, MalformedInputBecomesReplacementCharacter) {
  struct Case {
    std::string utf8;
    std::u16string expected;
  } cases[] = {
      {"a\xFF"
       "b",
       u"a\uFFFDb"},
      {"\xC3", u"\uFFFD"},          // cut short
      {"\xC0\xAF", u"\uFFFD"},      // overlong form
      {"\xED\xA0\x80", u"\uFFFD"},  // encoded surrogate
  };
  // Each bad sequence becomes one U+FFFD and decoding resumes after it; the first case shows b
  // still read.
  for (const Case& c : cases) EXPECT_EQ(Utf8ToUtf16(c.utf8), c.expected) << c.utf8;
  EXPECT_EQ(Utf16ToUtf8(u"x\xD800y"), "x\xEF\xBF\xBDy");  // lone surrogate
}

TEST(UnicodeText, SingleByteCodePages) {
  const std::vector<uint8_t> bytes = {'A', 0x80, 0x9F, 0xE9, 0x81};
  // The same five bytes are read under two code pages. Windows-1252 gives 0x80 and 0x9F other
  // characters, while 0x81, which it leaves unassigned, passes through as U+0081. Latin-1 maps
  // every byte to the code point of the same value.
  EXPECT_EQ(Windows1252ToUtf8(bytes), "A\u20AC\u0178\u00E9\u0081");
  EXPECT_EQ(Latin1ToUtf8(bytes), "A\u0080\u009F\u00E9\u0081");
}

}  // namespace
}  // namespace tarnwick
