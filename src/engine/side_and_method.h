// SPDX-License-Identifier: GPL-3.0-or-later
// The two ends of the audio and the ways the trim of one end is chosen. Both are enum classes, so
// that a side and a method can never be passed for each other.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace tarnwick {

enum class Side : uint8_t { Begin = 0, End = 1 };

inline constexpr std::array<Side, 2> kSides{Side::Begin, Side::End};

// Every per-side array holds the beginning first.
constexpr size_t Index(Side side) { return static_cast<size_t>(side); }

// Manual is the value the user set by hand; M1 to M3 are the silence detection's methods on the
// frames' global gains; Level decodes the ends and finds where the sound reaches a level
// (decode/level_detection.h). A new method goes after Level, and kMethodCount grows with it.
enum class Method : uint8_t { Manual = 0, M1 = 1, M2 = 2, M3 = 3, Level = 4 };

inline constexpr size_t kMethodCount = 5;
inline constexpr std::array<Method, kMethodCount> kMethods{Method::Manual, Method::M1, Method::M2, Method::M3,
                                                           Method::Level};
// The methods that read the frames' global gains.
inline constexpr std::array<Method, 3> kGainMethods{Method::M1, Method::M2, Method::M3};

constexpr size_t Index(Method method) { return static_cast<size_t>(method); }

// The method numbered `index` (0 Manual, 1 Method 1, ...), none beyond the last.
constexpr std::optional<Method> MethodAt(size_t index) {
  if (index >= kMethodCount) return std::nullopt;
  return kMethods[index];
}

}  // namespace tarnwick
