// SPDX-License-Identifier: GPL-3.0-or-later
// The information line and its double click, the full-name pages of the file-name label, and the
// "?" help texts of the methods.
#include <algorithm>

#include "common/message_box.h"
#include "ui/click_label.h"
#include "ui/main_form.h"

namespace tarnwick::ui {
namespace {

// One help text per method, read in HelpClick through Index(method). The order must follow the
// method order: manual, Methods 1 to 3, Level. Lines break with "\r\n", and "\r\n\n" leaves a
// blank line between paragraphs.
constexpr auto kHelpTexts = std::to_array<const char*>(
    {"Method 0 (manual):\r\n\nType the silence length into the above textbox.\r\n\nCheck the auto-use checkbox to "
     "prevent Tarnwick\r\nfrom resetting the value when you load a new file.",
     "Method 1:\r\n\n>99% safe silence detection. Detects frames with\r\neither too low, or too high amplification "
     "flag (too\r\nhigh amplification is also almost sure sign of silence),\r\nor frames containing large series of "
     "identical bytes.\r\n\nCheck the auto-use checkbox to apply this method\r\nautomatically when you load a new "
     "file.",
     "Method 2:\r\n\nModerately safe silence detection. Detects the\r\nfirst point where amplification "
     "oscillation\r\n(difference between neighboring frames) is >1.\r\nSearch starts at the end of the interval "
     "determined\r\nby method 1.\r\n\nCheck the auto-use checkbox to apply this method\r\nautomatically when you load "
     "a new file.",
     "Method 3:\r\n\nAggressive silence detection. Highly unsafe. Use when\r\nyou don't get results with previous "
     "methods. Looks for\r\na point (starting from the end of the interval determined\r\nby method 2) where one of the "
     "following conditions is met:\r\n\n- amplification of 4 subsequent frames is > average\r\n- 4 subsequent "
     "amplification increases >1\r\n- single amplification increase is > twice average\r\n- 4 subsequent "
     "amplification oscillations above average\r\n\nCheck auto-use checkbox to apply this method\r\nautomatically "
     "next time you load a file.",
     "Level:\r\n\nDecodes the audio at each end and cuts where the sound\r\nfirst reaches the threshold "
     "(Options, default -50 dBFS)\r\nin any channel and holds for 5 ms (quiet gaps of up to 10 ms count as "
     "held).\r\nWithout exact output "
     "the cut rounds outward to whole\r\nframes, so no sound is cut; with exact output it is made\r\nat the sample, "
     "less the silence left.\r\n\nCheck the auto-use checkbox to apply this method\r\nautomatically when you load "
     "a new file."});
// Adding a method without a text fails to compile, but the order of the texts is not checked.
static_assert(kHelpTexts.size() == kMethodCount, "every method has its help text");

}  // namespace

// Does nothing in batch mode or while busy. It also does nothing on an empty label or the "no file
// loaded" text that CloseWork sets. Otherwise it shows the label's text as it stands.
void Tmainform::LabInfoDoubleClick() {
  if (files_.Multi || IsBusy()) return;
  const QString text = top_->LabInfo->text();
  if (text.isEmpty() || text == QStringLiteral("no file loaded")) return;
  ShowMessageBox(*port_, text.toStdString(), MessageStyle::Information, "source file information:");
}

void Tmainform::LabFilenameDoubleClick() {
  if (IsBusy()) return;
  // In single mode the full path comes from files_.Current, and only while the label shows a name.
  if (!files_.Multi) {
    if (top_->LabFilename->text().isEmpty() || files_.Current.empty()) return;
    ShowMessageBox(*port_, files_.Current, MessageStyle::Information, "full filename:");
    return;
  }
  const int32_t count = static_cast<int32_t>(files_.Loaded.size());
  // A batch always has at least two names, so a shorter list means there is nothing to page.
  if (count < 2) return;
  // Pages of ten names. For example, 23 files give (22/10)+1 = 3 pages: 1-10, 11-20 and 21-23.
  for (int32_t page = 1; page <= (count - 1) / 10 + 1; ++page) {
    const int32_t first = (page - 1) * 10 + 1;
    const int32_t last = std::min(page * 10, count);
    std::string text = "DISPLAYING FULL FILENAMES " + std::to_string(first) + "-" + std::to_string(last) + " (of " +
                       std::to_string(count) + "):\r\n";
    for (int32_t i = first; i <= last; ++i) text += "\r\n" + files_.Loaded[static_cast<size_t>(i - 1)];
    // Every page but the last gets the continue line and the paged style. Any answer other than Ok
    // ends the paging.
    const bool more = count > page * 10;
    if (more) text += "\r\n\nPRESS OK TO CONTINUE.";
    const int answer = ShowMessageBox(*port_, text, more ? MessageStyle::InformationPaged : MessageStyle::Information,
                                      "batch processing");
    if (answer != MessageAnswer::Ok) return;
  }
}

// The method's text is shown as it stands, with "help" as the title.
void Tmainform::HelpClick(Method method) {
  ShowMessageBox(*port_, kHelpTexts[Index(method)], MessageStyle::Information, "help");
}

}  // namespace tarnwick::ui
