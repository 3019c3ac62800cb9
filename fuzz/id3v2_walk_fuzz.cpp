// SPDX-License-Identifier: GPL-3.0-or-later
// The ID3v2 viewer's frame walk over the input as it is, and over the input wrapped as the body
// of a tag (version, flags and size taken from its first bytes), so that every mutation reaches
// the frames. It must end in a box or a warning, stay inside the bytes and keep the text within
// its limit.
#include <string>
#include <vector>

#include "common/byte_source.h"
#include "common/unicode_text.h"
#include "fuzz_target.h"
#include "viewers/id3v2_text.h"
#include "viewers/id3v2_viewer.h"

namespace {

// The longest box: 768 characters of lines and the two closing notes.
constexpr size_t kLongestText = 768 + 28 + 36;

void CheckView(std::span<const uint8_t> file) {
  using namespace tarnwick;
  const MemorySource source(file);
  const ViewerOutcome outcome = Id3v2TagView(source, 0);
  FuzzCheck(outcome.box.has_value() != !outcome.warning.empty());
  if (!outcome.box) return;
  const std::string& text = outcome.box->text;
  FuzzCheck(outcome.box->style == MessageStyle::Information && outcome.box->caption == kId3v2Caption);
  FuzzCheck(Utf16Length(text) <= kLongestText);
  FuzzCheck(Utf16ToUtf8(Utf8ToUtf16(text)) == text);  // well-formed UTF-8
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::span<const uint8_t> data(bytes, size);
  CheckView(data);
  if (data.size() < 2) return 0;
  const size_t bodySize = data.size() - 2;
  // Sizes up to a quarter more than the body, so tags that claim too much are tried as well.
  const size_t claimed = (bodySize + (data[1] & 0x40 ? bodySize / 4 : 0)) & 0x0FFFFFFF;
  std::vector<uint8_t> tag = {'I',
                              'D',
                              '3',
                              static_cast<uint8_t>(2 + data[0] % 5),
                              0,
                              static_cast<uint8_t>(data[1] & 0x80),
                              static_cast<uint8_t>((claimed >> 21) & 0x7F),
                              static_cast<uint8_t>((claimed >> 14) & 0x7F),
                              static_cast<uint8_t>((claimed >> 7) & 0x7F),
                              static_cast<uint8_t>(claimed & 0x7F)};
  tag.insert(tag.end(), data.begin() + 2, data.end());
  CheckView(tag);
  return 0;
}
