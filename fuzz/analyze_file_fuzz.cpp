// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis in both modes on the input as bytes in memory, then silence detection on whatever
// it accepted: it must end in an error text or in a consistent analysis.
#include <memory>
#include <string>

#include "engine/analyze_file.h"
#include "engine/block_detection.h"
#include "engine/silence.h"
#include "fuzz_target.h"

namespace {

using namespace tarnwick;

// Answers every question alternately Yes and No, so both branches are walked.
class AlternatingPort : public UserPort {
 public:
  int ShowMessageBox(const std::string&, uint16_t, const std::string&) override {
    yes_ = !yes_;
    return yes_ ? MessageAnswer::Yes : MessageAnswer::No;
  }
  void ProcessEvents() override {}
  RunFlags& Flags() override { return flags_; }

 private:
  bool yes_ = false;
  RunFlags flags_;
};

void CheckConsistent(const AnalysisState& state, int64_t fileSize) {
  const FrameTable& t = state.Frames;
  const SourceLayout& l = state.Layout;
  FuzzCheck(t.Count > 0 && static_cast<size_t>(t.Count) == t.Frames.size());
  FuzzCheck(l.FileSize == fileSize);
  const int64_t end = AudioEnd(l);
  FuzzCheck(end >= 0 && end <= fileSize);
  for (size_t k = 0; k < t.Frames.size(); ++k) {
    const frametype& f = t.Frames[k];
    FuzzCheck(f.framepos >= l.ScanStart && f.framepos < end && f.framelen >= 0);
    FuzzCheck(f.framepos + f.framelen <= end);
    if (k + 1 < t.Frames.size()) FuzzCheck(f.framepos + f.framelen == t.Frames[k + 1].framepos);
  }
  int64_t counted = 0;
  for (const int32_t c : state.Summary.FrequencyCounts) counted += c;
  FuzzCheck(counted == t.Count);
  if (const BlockPlace& footer = l.Blocks[SourceBlock::UnknownFooter]; footer.found) {
    FuzzCheck(footer.offset + footer.size == end);
  }
  // Behind the audio the tags follow each other to the end of the file: every byte is in one block.
  int64_t tail = end;
  for (const SourceBlock block : {SourceBlock::Lyrics3, SourceBlock::Id3v1}) {
    const BlockPlace& place = l.Blocks[block];
    if (!place.found) continue;
    FuzzCheck(place.offset == tail && place.size > 0);
    tail += place.size;
  }
  FuzzCheck(tail == fileSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::span<const uint8_t> data(bytes, size);
  static ScanBuffer buffer;
  // One copy of the input serves the four analyses: they only read it.
  const MemorySource source(data);
  for (const AnalysisMode mode : {AnalysisMode::SingleFile, AnalysisMode::Batch}) {
    for (const uint8_t onError : {OnError::Prompt, OnError::TryToContinue}) {
      AlternatingPort port;
      AnalysisContext context{port, buffer, {}, onError};
      AnalysisState state;
      const Outcome outcome = AnalyzeSource(source, mode, context, state);
      FuzzCheck(outcome.Ok() == state.AnalysisOk);
      if (!outcome.Ok()) {
        FuzzCheck(outcome.Failed() && !outcome.text.empty());
        continue;
      }
      CheckConsistent(state, static_cast<int64_t>(data.size()));
      SilenceResult silence;
      DetectSilence(source, state.Frames, silence);
      for (const int32_t frames : silence.Frames) FuzzCheck(frames >= 0 && frames <= silence.Limit);
    }
  }
  return 0;
}
