// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/timing_frame_kind.h"

#include <array>

namespace tarnwick {
namespace {

struct KindOfId {
  std::string_view id;
  TimingKind kind;
};

// Each kind is listed under both its three-letter and its four-letter identifier where it has
// both; POSS, ASPI and SEEK appear under four letters only. Order does not matter, since each
// identifier appears once.
constexpr std::array<KindOfId, 17> kTimingFrames = {{
    {"CHAP", TimingKind::Chapter},
    {"CTOC", TimingKind::TableOfContents},
    {"TLEN", TimingKind::Length},
    {"TLE", TimingKind::Length},
    {"SYLT", TimingKind::SyncedLyrics},
    {"SLT", TimingKind::SyncedLyrics},
    {"ETCO", TimingKind::EventTiming},
    {"ETC", TimingKind::EventTiming},
    {"SYTC", TimingKind::TempoCodes},
    {"STC", TimingKind::TempoCodes},
    {"POSS", TimingKind::PositionSync},
    {"AENC", TimingKind::AudioEncryption},
    {"CRA", TimingKind::AudioEncryption},
    {"MLLT", TimingKind::SeekData},
    {"MLL", TimingKind::SeekData},
    {"ASPI", TimingKind::SeekData},
    {"SEEK", TimingKind::SeekData},
}};

}  // namespace

// The comparison is exact and case-sensitive. Any identifier not in the table, an empty one
// included, falls through to TimingKind::None.
TimingKind TimingKindOf(std::string_view frameId) {
  for (const KindOfId& entry : kTimingFrames) {
    if (entry.id == frameId) return entry.kind;
  }
  return TimingKind::None;
}

}  // namespace tarnwick
