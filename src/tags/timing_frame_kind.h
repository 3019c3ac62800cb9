// SPDX-License-Identifier: GPL-3.0-or-later
// The ID3v2 frames that hold time or positions in the audio, by identifier (2.2's three letters
// and 2.3/2.4's four), and what a per-frame shifter gives back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tags/timing_shift.h"

namespace tarnwick {

enum class TimingKind : uint8_t {
  None,
  Chapter,          // CHAP
  TableOfContents,  // CTOC
  Length,           // TLEN, TLE
  SyncedLyrics,     // SYLT, SLT
  EventTiming,      // ETCO, ETC
  TempoCodes,       // SYTC, STC
  PositionSync,     // POSS
  AudioEncryption,  // AENC, CRA
  SeekData,         // MLLT, MLL, ASPI, SEEK: tables of the old audio, dropped when it changes
};

TimingKind TimingKindOf(std::string_view frameId);

struct ShiftedContent {
  enum class Verdict : uint8_t { Same, Changed, Removed, Unreadable };
  Verdict verdict = Verdict::Same;
  std::vector<uint8_t> content;  // Changed: the frame's new content
  std::string problem;           // Unreadable: why, in words ("its time stamp format is unknown")
  TimingFrameChange change;      // the report; id is filled in by the caller

  static ShiftedContent Unreadable(std::string why) {
    ShiftedContent out;
    out.verdict = Verdict::Unreadable;
    out.problem = std::move(why);
    return out;
  }
};

}  // namespace tarnwick
