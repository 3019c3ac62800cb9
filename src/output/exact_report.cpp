// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/exact_report.h"

#include <cctype>
#include <tuple>

#include "common/number_text.h"

namespace tarnwick {

ExactReport ReportOf(const ExactOutput& output) {
  ExactReport report;
  // A report built from a planned output always counts as both requested and written.
  report.requested = true;
  report.written = true;
  report.playSamples = output.playSamples;
  report.sampleRate = output.sampleRate;
  report.missingBytes = output.missingBytes;
  report.beginAtFrameEdge = output.beginAtFrameEdge;
  report.endAtFrameEdge = output.endAtFrameEdge;
  return report;
}

std::string ExactSaveInformation(const ExactReport& report) {
  // Without a written output the text starts empty, so the first note gets no blank line in front
  // of it.
  std::string text = report.written ? "Sample-exact output (gapless).\r\nPlay length: " + PlayLengthText(report) : "";
  for (const std::string& note : ExactNotes(report)) {
    if (!text.empty()) text += "\r\n\n";
    text += note;
    // text.size() - note.size() is where the note just appended begins. Every note ExactNotes
    // builds is non-empty, so front() is valid.
    text[text.size() - note.size()] = static_cast<char>(std::toupper(static_cast<unsigned char>(note.front())));
    text += ".";
  }
  return text;
}

double PlaySeconds(const ExactReport& report) {
  // A sample rate of zero or below gives 0 seconds instead of dividing by zero.
  return report.sampleRate > 0 ? static_cast<double>(report.playSamples) / report.sampleRate : 0.0;
}

std::string PlayLengthText(const ExactReport& report) {
  const double seconds = PlaySeconds(report);
  // For example, 48000 samples at 48000 Hz give 1 second, shown with three decimals.
  return FormatThousands(report.playSamples) + " samples (" + FormatFixed(seconds, 3, true) + " sec)";
}

std::vector<std::string> ExactNotes(const ExactReport& report) {
  std::vector<std::string> notes;
  // Requested but not written means the plain writer was used; the reason PrepareExactOutput
  // stored completes the note.
  if (report.requested && !report.written) {
    notes.push_back("not sample-exact: " + report.fallback + "; written as a plain trim");
  }
  // Each row pairs one end's flag with the tag field that overflowed, so both ends share one
  // message.
  for (const auto& [atEdge, field, end] : {std::tuple{report.beginAtFrameEdge, "delay", "beginning"},
                                           std::tuple{report.endAtFrameEdge, "padding", "end"}}) {
    if (atEdge) {
      notes.push_back(std::string("the ") + end +
                      " is cut at the edge of a frame: the samples to hide there do not fit the " + field + " field");
    }
  }
  // The count of reservoir bytes the source lacks is copied from the planned output.
  if (report.missingBytes > 0) {
    notes.push_back("the source lacks " + std::to_string(report.missingBytes) +
                    " bytes that its first kept frame borrows; what there was is put back");
  }
  return notes;
}

}  // namespace tarnwick
