// SPDX-License-Identifier: GPL-3.0-or-later
#include "blob_source.h"

#include <emscripten/val.h>

#include <cmath>
#include <system_error>

namespace tarnwick::web {

BlobSource::BlobSource(emscripten::val reader) : reader_(std::move(reader)) {
  // A Blob's size is a whole number of bytes below 2^53, exact in a double.
  const double size = reader_["size"].as<double>();
  size_ = std::isfinite(size) && size > 0 ? static_cast<int64_t>(size) : 0;
}

Outcome BlobSource::ReadAt(int64_t offset, std::span<uint8_t> dest) const {
  if (dest.empty()) return Outcome::Success();
  if (offset < 0 || offset > size_ || static_cast<int64_t>(dest.size()) > size_ - offset) {
    return Outcome::Failure(kDiskErrorText, std::make_error_code(std::errc::io_error));
  }
  // A view made for this call only: the memory may grow (and move) between calls.
  const emscripten::val view(emscripten::typed_memory_view(dest.size(), dest.data()));
  const double filled = reader_.call<double>("read", static_cast<double>(offset), view);
  if (filled != static_cast<double>(dest.size())) {
    return Outcome::Failure(kDiskErrorText, std::make_error_code(std::errc::io_error));
  }
  return Outcome::Success();
}

}  // namespace tarnwick::web
