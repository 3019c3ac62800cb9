// SPDX-License-Identifier: GPL-3.0-or-later
// The known-tag checks over unknown data: the input as a header block and as a footer block, and
// the input wrapped as the items of an APEv2 tag (item count and header flag from its first
// bytes), so that mutations reach the item walk. Each must stay inside the bytes and name only
// the tags that can stand where the block is.
#include <vector>

#include "engine/known_tags.h"
#include "fuzz_target.h"

namespace {

void AppendLittleEndian32(std::vector<uint8_t>& out, uint32_t value) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(value >> (8 * k)));
}

// "APETAGEX" version size items flags reserved[8]
std::vector<uint8_t> ApeHeaderOrFooter(uint32_t size, uint32_t count, uint32_t flags) {
  std::vector<uint8_t> out = {'A', 'P', 'E', 'T', 'A', 'G', 'E', 'X'};
  AppendLittleEndian32(out, 2000);
  AppendLittleEndian32(out, size);
  AppendLittleEndian32(out, count);
  AppendLittleEndian32(out, flags);
  out.resize(out.size() + 8, 0);
  return out;
}

}  // namespace

void FuzzOne(std::span<const uint8_t> data) {
  using namespace tarnwick;
  const uint8_t header = KnownTagsInHeaderData(data);
  FuzzCheck(header == 0 || header == KnownTag::Id3v2);
  const uint8_t footer = KnownTagsInFooterData(data);
  FuzzCheck((footer & ~(KnownTag::Apev2 | KnownTag::Id3v2AtEnd)) == 0);

  if (data.size() < 2) return;
  const std::span<const uint8_t> items = data.subspan(2);
  const auto size = static_cast<uint32_t>(items.size() + 32);
  const uint32_t count = data[0] % 8;
  const bool withHeader = (data[1] & 1) != 0;
  const uint32_t hasHeader = withHeader ? 1u << 31 : 0;
  std::vector<uint8_t> tag;
  if (withHeader) tag = ApeHeaderOrFooter(size, count, hasHeader | 1u << 29);
  tag.insert(tag.end(), items.begin(), items.end());
  const std::vector<uint8_t> end = ApeHeaderOrFooter(size, count, hasHeader);
  tag.insert(tag.end(), end.begin(), end.end());
  const uint8_t wrapped = KnownTagsInFooterData(tag);
  FuzzCheck(wrapped == 0 || wrapped == KnownTag::Apev2);
}
