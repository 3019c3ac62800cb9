// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/outcome.h"

namespace tarnwick {
namespace {

// Every code in this category reads "not a regular file".
class FileProblemCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "tarnwick file"; }
  std::string message(int) const override { return "not a regular file"; }
};

}  // namespace

std::error_code NotARegularFile() {
  // The function-local static gives one category object, so the codes from every call compare
  // equal.
  static const FileProblemCategory category;
  return {1, category};
}

}  // namespace tarnwick
