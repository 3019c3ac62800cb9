// SPDX-License-Identifier: GPL-3.0-or-later
// DataToText over the first and the last kilobyte of the input (as the unknown header and footer
// viewers read them) and over its first few bytes: well-formed UTF-8, bounded in size.
#include <algorithm>
#include <string>

#include "common/unicode_text.h"
#include "fuzz_target.h"
#include "viewers/data_viewer.h"

namespace {

void CheckText(std::span<const uint8_t> bytes) {
  const std::string text = tarnwick::DataToText(bytes);
  FuzzCheck(bytes.empty() == text.empty() || bytes.size() > 1);
  // At most two UTF-8 bytes per input byte (a line feed becomes CR LF; a one-byte block may
  // give a three-byte character).
  FuzzCheck(text.size() <= std::max<size_t>(2 * bytes.size(), 3));
  FuzzCheck(tarnwick::Utf16ToUtf8(tarnwick::Utf8ToUtf16(text)) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::span<const uint8_t> data(bytes, size);
  const size_t n = std::min(data.size(), tarnwick::kDataBlockShownBytes);
  CheckText(data.first(n));
  CheckText(data.last(n));
  for (size_t k = 0; k <= std::min<size_t>(data.size(), 7); ++k) CheckText(data.first(k));
  return 0;
}
