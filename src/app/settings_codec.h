// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file's bytes: a flat little-endian record with no header, version or checksum.
// Texts are a uint16 count of UTF-16 code units followed by the units in UTF-16LE.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/app_options.h"

namespace tarnwick {

// The longest text the file holds, in UTF-16 code units.
inline constexpr size_t kMaxSettingsTextUnits = 32767;
// The file's size with every text empty: 48 bytes of int32 fields, 7 of uint8, 9 text counts.
inline constexpr size_t kEmptySettingsFileBytes = 73;
// No valid file is longer than this (nine texts of the largest count); bytes beyond the last field
// are ignored, so a reader never needs more.
inline constexpr size_t kMaxSettingsFileBytes = kEmptySettingsFileBytes + 9 * 2 * size_t{UINT16_MAX};

// Replaces every text longer than kMaxSettingsTextUnits by kRootFolderText, so that what is in
// memory matches what is written.
void LimitSettingsTexts(AppOptions& options);

// The file's bytes. A text that is too long is written as kRootFolderText.
std::vector<uint8_t> EncodeSettings(const AppOptions& options);

// The record read from the start of `bytes`, or nothing when they end before the last field.
// A NoChangeMode above 2 is read as 1; bytes after the last field are ignored.
std::optional<AppOptions> DecodeSettings(std::span<const uint8_t> bytes);

// The default values, with the window places centred on `screen`. Both dialog folders and the
// batch folder become `homeFolder` with a trailing "/". SameNameDir is left as it is.
void ApplyDefaults(AppOptions& options, ScreenSize screen, const std::string& homeFolder);

}  // namespace tarnwick
