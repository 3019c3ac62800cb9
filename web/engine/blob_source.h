// SPDX-License-Identifier: GPL-3.0-or-later
// The user's File as the engine reads it in the browser: each read asks JavaScript for one range
// (blob.slice(offset, offset + n), read synchronously with FileReaderSync in the engine's worker)
// straight into the engine's memory, so a file is never copied whole into it.
#pragma once

#include <emscripten/val.h>

#include <cstdint>
#include <span>

#include "common/byte_source.h"
#include "common/outcome.h"

namespace tarnwick::web {

// The engine's byte source for bytes outside the file system.
class BlobSource final : public ByteSource {
 public:
  // `reader` is the worker's object for one Blob: `size` in bytes, and `read(offset, view)`, which
  // fills the Uint8Array `view` with the bytes from `offset` and returns how many it filled (-1
  // when the browser could not read them, as when the file changed on disk after it was chosen).
  explicit BlobSource(emscripten::val reader);

  int64_t Size() const override { return size_; }
  Outcome ReadAt(int64_t offset, std::span<uint8_t> dest) const override;

 private:
  emscripten::val reader_;
  int64_t size_ = 0;
};

}  // namespace tarnwick::web
