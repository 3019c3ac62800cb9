// SPDX-License-Identifier: GPL-3.0-or-later
// The loaded file of a session written as the Save command writes it: planned, then written.
#pragma once

#include <string>

#include "output/single_file_writer.h"
#include "session/trim_session.h"

namespace tarnwick::testing {

// `written` (when given) gets the plan that was written: what the report says of the output.
inline Outcome SaveTo(const TrimSession& session, const std::string& target, WriterContext& writer,
                      WritePlan* written = nullptr, ReplacePolicy policy = ReplacePolicy::Replace) {
  WritePlan plan = session.PrepareWrite();
  const Outcome outcome = WriteTrimmedFile(plan, target, writer, policy);
  if (written != nullptr) *written = std::move(plan);
  return outcome;
}

// Records [range.first, range.end) of the loaded file as a file of their own.
inline Outcome SaveFramesTo(const TrimSession& session, FrameRange range, const std::string& target,
                            WriterContext& writer, WritePlan* written = nullptr) {
  WritePlan plan = session.PrepareFramesWrite(range);
  const Outcome outcome = WriteTrimmedFile(plan, target, writer);
  if (written != nullptr) *written = std::move(plan);
  return outcome;
}

}  // namespace tarnwick::testing
