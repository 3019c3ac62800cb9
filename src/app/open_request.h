// SPDX-License-Identifier: GPL-3.0-or-later
// What a second copy sends the running one: the names it was started with, nothing else.
//
//   "TWKOPEN1" name NUL name NUL ... name NUL NUL     (names as file-system bytes, each absolute)
//
// The running copy answers one byte, kOpenRequestAccepted, once it has taken the names. Anything
// else (another start, a relative or over-long name, no names, bytes after the end, a request over
// kMaxOpenRequestBytes) is dropped unanswered.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tarnwick {

inline constexpr char kOpenRequestMagic[] = "TWKOPEN1";
inline constexpr qsizetype kOpenRequestMagicSize = sizeof(kOpenRequestMagic) - 1;
inline constexpr char kOpenRequestAccepted = 'A';
// Longer than any command line Linux lets a program start with (a few MiB at most).
inline constexpr qsizetype kMaxOpenRequestBytes = 8 * 1024 * 1024;
// PATH_MAX counts the terminating NUL.
inline constexpr qsizetype kMaxForwardedNameBytes = 4095;

// The request for `absoluteNames`; empty when a name is not absolute, too long or holds a NUL, or
// the whole request would be too large.
QByteArray EncodeOpenRequest(const QStringList& absoluteNames);

struct OpenRequestReading {
  enum class State { Incomplete, Invalid, Complete };
  State state = State::Incomplete;
  QStringList names;  // when Complete
};

// Reads what has arrived so far; Incomplete asks for more bytes.
OpenRequestReading ReadOpenRequest(const QByteArray& received);

// Names from a second copy's command line, made absolute against the folder it was started in,
// without "." and ".." steps.
QStringList AbsoluteNames(const QStringList& names, const QString& workingFolder);

}  // namespace tarnwick
