// SPDX-License-Identifier: GPL-3.0-or-later
// One entry point per CLI command; each takes the arguments after its name and returns the
// exit status (0 success, 1 failure, 2 wrong usage).
#pragma once

#include <span>

namespace tarnwick::cli {

int RunAnalyze(std::span<char*> args);
int RunTrim(std::span<char*> args);   // tarnwick-cli trim
int RunBatch(std::span<char*> args);  // tarnwick-cli batch

// view BLOCK FILE: a tag or the unknown data of a file as the viewer boxes show them.
int RunView(std::span<char*> args);

// picture FILE -o OUT: the gain picture of both ends, as a PNG or SVG file. tarnwick-cli starts
// the helper tarnwick-cli-picture, which runs RunPicture.
int StartPictureHelper(std::span<char*> args);
int RunPicture(std::span<char*> args);

}  // namespace tarnwick::cli
