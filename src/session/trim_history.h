// SPDX-License-Identifier: GPL-3.0-or-later
// The undo and redo lists of the user's trim changes. Each entry is the trim state before one
// change by the user. A gesture (typing in one trim box until it is left, one drag or key run on
// the picture, one press of a step button with its repeats) is one entry however many changes it
// makes; a gesture that ends where it began leaves none.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "output/trim_plan.h"

namespace tarnwick {

// What the user chose for the two ends, apart from the leave-silence and removal choices: each
// side's trim, the method it came from, the Manual entry and the trim box's text. Undo keeps these.
struct TrimState {
  TrimSettings trim;
  std::array<int32_t, 2> manualFrames{};
  std::array<int32_t, 2> manualSamples{};  // into the frame behind the Manual frames (exact output)
  std::array<std::string, 2> texts;
  friend bool operator==(const TrimState&, const TrimState&) = default;
};

enum class TrimGesture { None, TypingBegin, TypingEnd, Picture, Step };

class TrimHistory {
 public:
  // A change by the user took the trim state from `before` to `after` during `gesture`. The first
  // change of a gesture keeps `before` and forgets what could be redone; later ones of the same
  // gesture keep nothing. A change that changed nothing keeps nothing.
  void Changed(const TrimState& before, const TrimState& after, TrimGesture gesture) {
    if (before == after) return;
    if (gesture != TrimGesture::None && gesture == gesture_) return;
    EndGesture(before);
    undo_.push_back(before);
    if (undo_.size() > kMostEntries) undo_.erase(undo_.begin());
    redo_.clear();
    gesture_ = gesture;
  }

  // The open gesture is over; `now` is the trim state it left.
  void EndGesture(const TrimState& now) {
    if (gesture_ != TrimGesture::None && !undo_.empty() && undo_.back() == now) undo_.pop_back();
    gesture_ = TrimGesture::None;
  }

  // The state to go back to from `now`, which becomes redoable; none when there is nothing.
  std::optional<TrimState> Undo(const TrimState& now) { return Move(undo_, redo_, now); }
  std::optional<TrimState> Redo(const TrimState& now) { return Move(redo_, undo_, now); }

  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  void Clear() {
    undo_.clear();
    redo_.clear();
    gesture_ = TrimGesture::None;
  }

 private:
  static constexpr size_t kMostEntries = 500;

  std::optional<TrimState> Move(std::vector<TrimState>& from, std::vector<TrimState>& to, const TrimState& now) {
    EndGesture(now);
    if (from.empty()) return std::nullopt;
    TrimState state = std::move(from.back());
    from.pop_back();
    to.push_back(now);
    return state;
  }

  std::vector<TrimState> undo_;
  std::vector<TrimState> redo_;
  TrimGesture gesture_ = TrimGesture::None;
};

}  // namespace tarnwick
