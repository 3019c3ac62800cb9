// SPDX-License-Identifier: GPL-3.0-or-later
// The known-tag checks over unknown data: the input as a header block and as a footer block, and
// the input wrapped as the items of an APEv2 tag (item count and header flag from its first
// bytes), so that mutations reach the item walk. Each must stay inside the bytes and name only
// the tags that can stand where the block is.
#include <vector>

#include "engine/known_tags.h"
#include "fuzz_target.h"
#include "support/known_tag_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::span<const uint8_t> data(bytes, size);
  using namespace tarnwick;
  const uint8_t header = KnownTagsInHeaderData(data);
  FuzzCheck(header == 0 || header == KnownTag::Id3v2);
  const uint8_t footer = KnownTagsInFooterData(data);
  FuzzCheck((footer & ~(KnownTag::Apev2 | KnownTag::Id3v2AtEnd)) == 0);

  if (data.size() < 2) return 0;
  const std::vector<uint8_t> items(data.begin() + 2, data.end());
  const uint8_t wrapped = KnownTagsInFooterData(testing::ApeTagAround(items, data[0] % 8, (data[1] & 1) != 0));
  FuzzCheck(wrapped == 0 || wrapped == KnownTag::Apev2);
  return 0;
}
