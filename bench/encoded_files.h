// SPDX-License-Identifier: GPL-3.0-or-later
// Test files the analysis benchmark encodes itself: a signal written as a WAV file, encoded by
// lame, then repeated up to the size wanted.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tarnwick::bench {

enum class Signal {
  Tone,        // a 440 Hz sine at half scale
  QuietNoise,  // low-passed noise so quiet that lame -V 9 gives about 34 kbps
};

// 44.1 kHz, 16-bit stereo; the same bytes on every run.
bool WriteWav(const std::filesystem::path& file, Signal signal, int seconds);

// Runs lame with `options` from `wav` to `mp3`.
bool Encode(const std::filesystem::path& wav, const std::vector<std::string>& options,
            const std::filesystem::path& mp3);

// Writes `copies` copies of `part`, whole, one after another.
bool RepeatWholeFile(const std::filesystem::path& part, int copies, const std::filesystem::path& file);

// How a file came into the page cache changes what copying or mapping it costs several times over
// (the cache holds it in 4 KiB pages or in large folios), so the benchmark brings every file it
// times into a known state, one of these two:

// Copies `from` to `to` in 128 KiB writes, as cat does, and removes `from`: the cache holds the
// copy in small pages, as it holds a file that a program has just written piece by piece.
bool CopyAsCatDoes(const std::filesystem::path& from, const std::filesystem::path& to);

// Leaves `file` in the page cache as a read from the disk leaves it: written out, dropped from
// the cache and read once (the kernel's read-ahead fills the cache in large folios).
bool CacheAsReadFromDisk(const std::filesystem::path& file);

}  // namespace tarnwick::bench
