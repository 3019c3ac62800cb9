// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/byte_source.h"

#include <algorithm>

namespace tarnwick {

Outcome ReadPastTheEnd() { return Outcome::Failure(kDiskErrorText, std::make_error_code(std::errc::io_error)); }

Outcome MemorySource::ReadAt(int64_t offset, std::span<uint8_t> dest) const {
  // The offset is checked to lie in 0..Size() before Size() - offset is taken, so the difference
  // is never negative. With Size() 10 and offset 8, a dest of 2 reads bytes 8 and 9, while a dest
  // of 3 fails.
  if (offset < 0 || offset > Size() || dest.size() > static_cast<uint64_t>(Size() - offset)) return ReadPastTheEnd();
  std::copy_n(bytes_.begin() + offset, dest.size(), dest.begin());
  return Outcome::Success();
}

}  // namespace tarnwick
