// SPDX-License-Identifier: GPL-3.0-or-later
// Fixed places of the main window's controls, in pixels of the client area.
#pragma once

namespace tarnwick::ui::layout {

inline constexpr int kButtonWidth = 95;  // the client is five buttons wide
inline constexpr int kButtonHeight = 32;
inline constexpr int kClientWidth = 5 * kButtonWidth;

inline constexpr int kTextLeft = 8;
inline constexpr int kTextWidth = kClientWidth - 2 * kTextLeft;
inline constexpr int kLabelHeight = 20;
inline constexpr int kFilenameTop = kButtonHeight + 4;
inline constexpr int kInfoTop = kFilenameTop + kLabelHeight + 2;

inline constexpr int kBoxMargin = 4;
inline constexpr int kBoxGap = 5;
inline constexpr int kWideBoxWidth = kClientWidth - 2 * kBoxMargin;
inline constexpr int kSideBoxWidth = (kWideBoxWidth - kBoxGap) / 2;

// Rows inside a group box.
inline constexpr int kRowHeight = 24;
inline constexpr int kFirstRow = 22;
inline constexpr int kStepRow = kFirstRow + 28;
inline constexpr int kMethodRow = kStepRow + 32;
inline constexpr int kMethodPitch = 26;
// "leave silence:" stands above its spin edit, so that "frames = 359.964 s" (9999 frames at
// 32 kHz, the longest) has room right of the spin edit at 96 and at 120 dpi.
inline constexpr int kMethodRows = 5;  // Manual, Methods 1 to 3, Level
inline constexpr int kLeaveRow = kMethodRow + kMethodRows * kMethodPitch + 6;
inline constexpr int kCaptionHeight = 18;
inline constexpr int kLeaveSpinRow = kLeaveRow + kCaptionHeight;
inline constexpr int kLeaveSpinWidth = 60;  // four digits and the arrows
inline constexpr int kLeaveSecondsLeft = 8 + kLeaveSpinWidth + 4;
inline constexpr int kRecommendRow = kLeaveSpinRow + kRowHeight + 2;
inline constexpr int kTotalRow = kRecommendRow + kRowHeight;
inline constexpr int kSumWidth = 12;  // the sum sign; the net trim label starts this far right of it

inline constexpr int kSideBoxTop = kInfoTop + kLabelHeight + 4;
inline constexpr int kSideBoxHeight = kTotalRow + kRowHeight + 6;
inline constexpr int kSilenceBoxTop = kSideBoxTop + kSideBoxHeight + 4;
inline constexpr int kSilenceBoxHeight = kFirstRow + 3 * kMethodPitch + 4;
inline constexpr int kRemoveBoxTop = kSilenceBoxTop + kSilenceBoxHeight + 4;
inline constexpr int kRemoveBoxHeight = kFirstRow + 3 * kMethodPitch + 4;

// The gain picture under the controls: its least height, and its height when first shown.
inline constexpr int kPictureLeastHeight = 110;
inline constexpr int kPictureStartHeight = 190;

}  // namespace tarnwick::ui::layout
