// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/id3v2_timing.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tags/audio_encryption_frame.h"
#include "tags/chapter_frames.h"
#include "tags/id3v2_frame_payload.h"
#include "tags/id3v2_tag_reader.h"
#include "tags/id3v2_tag_writer.h"
#include "tags/length_frame.h"
#include "tags/synced_frames.h"
#include "tags/timing_frame_kind.h"

namespace tarnwick {
namespace {

// Names a frame for a note: id "CHAP" with element "c2" gives CHAP frame "c2", and an empty
// element gives just CHAP frame.
std::string FrameName(const std::string& id, const std::string& element) {
  return element.empty() ? id + " frame" : id + " frame \"" + element + "\"";
}

// Builds the one-sentence note: "ID3v2 tag" and "x" give "ID3v2 tag kept as it was: x.".
std::string KeptNote(const std::string& what, const std::string& why) { return what + " kept as it was: " + why + "."; }

// Hands a frame's content to the shifter for its kind. Chapters and the length need only the
// timeline. The stamped lists also take the shift, which turns MPEG-frame stamps into milliseconds
// for the report. TagRewrite handles tables of contents and seek data itself and never passes them
// here.
ShiftedContent ShiftContent(TimingKind kind, std::span<const uint8_t> content, const TimelineShift& timeline,
                            const TimingShift& shift) {
  switch (kind) {
    case TimingKind::Chapter: return ShiftChapter(content, timeline);
    case TimingKind::Length: return ShiftLength(content, timeline);
    case TimingKind::SyncedLyrics: return ShiftSyncedLyrics(content, timeline, shift);
    case TimingKind::EventTiming: return ShiftEventTiming(content, timeline, shift);
    case TimingKind::TempoCodes: return ShiftTempoCodes(content, timeline, shift);
    case TimingKind::PositionSync: return ShiftPositionSync(content, timeline, shift);
    case TimingKind::AudioEncryption: return ShiftAudioEncryption(content, timeline, shift);
    default: return {};
  }
}

// A table of contents as read, and its child list as the chapters cut away leave it.
struct Table {
  // Index into tag.frames, and so also into TagRewrite's edits and reports.
  size_t frame = 0;
  TocHead head;
  FramePayload payload;
  // Starts as the head's child list and only ever shrinks, so WriteTable can tell a change by its
  // size alone.
  std::vector<std::string> children;
  // Set only when a table other than the top-level one is left with no children.
  bool removed = false;
};

// Collects one FrameEdit and at most one report per frame, both indexed like tag.frames, and then
// writes the tag. Calls must go constructor, ShiftFrames, Finish. It holds references to the tag,
// shift and timeline, so these must outlive it.
class TagRewrite {
 public:
  // Every edit starts as Keep and every report as empty, so a frame nothing touches is copied and
  // left out of the changes.
  TagRewrite(std::span<const uint8_t> original, const Id3v2Tag& tag, const TimingShift& shift,
             const TimelineShift& timeline)
      : original_(original),
        tag_(tag),
        shift_(shift),
        timeline_(timeline),
        edits_(tag.frames.size()),
        reports_(tag.frames.size()) {
    // While the audio stays as it was, only the length is ever written.
    if (!timeline.audioChanged) unchangedAudio_ = ConvertShift(ListingShift(shift.sampleRate, shift.samplesPerFrame));
  }

  // Tables of contents are only read in this loop and trimmed after it. A CTOC can come before the
  // CHAP frames it lists, and whether a child is gone is known only once every chapter has been
  // seen.
  void ShiftFrames() {
    for (size_t i = 0; i < tag_.frames.size(); ++i) {
      const TimingKind kind = TimingKindOf(tag_.frames[i].id);
      if (kind == TimingKind::None) continue;
      if (kind == TimingKind::TableOfContents) {
        ReadTable(i);
      } else if (kind == TimingKind::SeekData) {
        DropSeekData(i);
      } else {
        ShiftFrame(i, kind);
      }
    }
    TrimTables();
  }

  // Writes only when some frame changed; otherwise the reports go back with no bytes. The written
  // tag is read back as a check. When writing or reading fails, every reported time is set back to
  // its old value and nothing is marked removed, so the report matches the tag that is kept.
  RewrittenTag Finish() {
    const bool anyEdit =
        std::any_of(edits_.begin(), edits_.end(), [](const FrameEdit& e) { return e.kind != FrameEdit::Kind::Keep; });
    std::vector<uint8_t> bytes;
    if (anyEdit) bytes = WriteId3v2Tag(original_, tag_, edits_);
    // A SEEK frame counts from this tag's end to the next tag; a tag that changed its size
    // leaves it pointing elsewhere.
    if (!bytes.empty() && bytes.size() != original_.size() && DropSeekFrames()) {
      // The dropped SEEK frames change the body, so the tag is written once more from the updated
      // edits.
      bytes = WriteId3v2Tag(original_, tag_, edits_);
    }
    for (auto& report : reports_) {
      if (report) result_.changes.push_back(std::move(*report));
    }
    if (!anyEdit) return std::move(result_);
    Id3v2Tag check;
    if (bytes.empty() || !ReadId3v2Tag(bytes, check).Ok()) {
      result_.notes.push_back(KeptNote("ID3v2 tag", "it could not be written anew within the format's limits"));
      for (TimingFrameChange& change : result_.changes) {
        change.newStartMs = change.oldStartMs;
        change.newEndMs = change.oldEndMs;
        change.removed = false;
      }
      return std::move(result_);
    }
    result_.changed = true;
    result_.bytes = std::move(bytes);
    return std::move(result_);
  }

 private:
  // Drops the SEEK frames still marked Keep and marks their reports removed where they have one.
  // It returns whether any went, which tells Finish to write again.
  bool DropSeekFrames() {
    bool dropped = false;
    for (size_t i = 0; i < tag_.frames.size(); ++i) {
      if (tag_.frames[i].id != "SEEK" || edits_[i].kind != FrameEdit::Kind::Keep) continue;
      edits_[i].kind = FrameEdit::Kind::Drop;
      if (reports_[i]) reports_[i]->removed = true;
      dropped = true;
    }
    return dropped;
  }

  // While the audio is unchanged, every kind but Length gets the listing timeline, so its stamps
  // are read and reported but not moved.
  const TimelineShift& TimelineFor(TimingKind kind) const {
    return unchangedAudio_ && kind != TimingKind::Length ? *unchangedAudio_ : timeline_;
  }

  void Note(const std::string& id, const std::string& element, const std::string& why) {
    result_.notes.push_back(KeptNote(FrameName(id, element), why));
  }

  // A payload that cannot be read gets a note with the reader's text and no report, and its edit
  // stays Keep.
  bool ReadPayload(size_t i, FramePayload& payload) {
    const Outcome read = ReadFramePayload(tag_, tag_.frames[i], payload);
    if (!read.Ok()) Note(tag_.frames[i].id, "", read.text);
    return read.Ok();
  }

  // Turns the shifter's verdict into an edit. Unreadable content leaves a note and no report. A
  // removed chapter's element ID is remembered for the tables. Changed content that WriteFrame
  // cannot fit stays Keep, and its report's new times are set back to the old ones.
  void ShiftFrame(size_t i, TimingKind kind) {
    const Id3v2Frame& frame = tag_.frames[i];
    FramePayload payload;
    if (!ReadPayload(i, payload)) return;
    ShiftedContent shifted = ShiftContent(kind, payload.content, TimelineFor(kind), shift_);
    shifted.change.id = frame.id;
    const std::string element = shifted.change.element;
    switch (shifted.verdict) {
      case ShiftedContent::Verdict::Unreadable: Note(frame.id, element, shifted.problem); return;
      case ShiftedContent::Verdict::Same: break;
      case ShiftedContent::Verdict::Removed:
        edits_[i].kind = FrameEdit::Kind::Drop;
        if (kind == TimingKind::Chapter) removedElements_.insert(element);
        break;
      case ShiftedContent::Verdict::Changed:
        edits_[i].frame = WriteFrame(tag_, frame, payload, shifted.content);
        if (edits_[i].frame.empty()) {
          Note(frame.id, element, "its new content does not fit the frame's size field");
          shifted.change.newStartMs = shifted.change.oldStartMs;
          shifted.change.newEndMs = shifted.change.oldEndMs;
        } else {
          edits_[i].kind = FrameEdit::Kind::Replace;
        }
        break;
    }
    // Counts each CHAP that stays under its element ID, so an ID shared by a removed chapter and a
    // kept one is not taken out of the tables.
    if (kind == TimingKind::Chapter && shifted.verdict != ShiftedContent::Verdict::Removed) ++surviving_[element];
    reports_[i] = std::move(shifted.change);
  }

  // Seek tables describe the bytes of the old audio: they go with it, readable or not.
  void DropSeekData(size_t i) {
    TimingFrameChange change;
    change.id = tag_.frames[i].id;
    if (timeline_.audioChanged) {
      edits_[i].kind = FrameEdit::Kind::Drop;
      change.removed = true;
    }
    reports_[i] = std::move(change);
  }

  // A table whose payload or head cannot be read gets a note and never joins tables_, so it is
  // copied as it was. Its own element ID counts as surviving, which keeps a nested table from
  // looking gone while it stays.
  void ReadTable(size_t i) {
    Table table;
    table.frame = i;
    if (!ReadPayload(i, table.payload)) return;
    const std::optional<TocHead> head = ReadTocHead(table.payload.content);
    if (!head) {
      Note(tag_.frames[i].id, "", "its element ID or child list cannot be read");
      return;
    }
    table.head = *head;
    table.children = head->children;
    ++surviving_[head->element];
    tables_.push_back(std::move(table));
  }

  // Gone only when some frame with this ID was removed and none with it remains. For example, two
  // CHAP "c1" with one removed leave surviving_["c1"] at 1, so "c1" stays in every list.
  bool Gone(const std::string& element) const {
    const auto left = surviving_.find(element);
    return removedElements_.count(element) && (left == surviving_.end() || left->second == 0);
  }

  // Takes the elements that are gone out of every table; a table other than the top-level one
  // that this leaves empty goes too, and so out of the tables above it.
  void TrimTables() {
    // Starts false, and so skips all trimming, when no chapter was removed.
    for (bool again = !removedElements_.empty(); again;) {
      again = false;
      for (Table& table : tables_) {
        if (table.removed) continue;
        std::vector<std::string> kept;
        for (const std::string& child : table.children) {
          if (!Gone(child)) kept.push_back(child);
        }
        if (kept.size() == table.children.size()) continue;
        table.children = std::move(kept);
        if (table.children.empty() && !table.head.TopLevel()) {
          table.removed = true;
          removedElements_.insert(table.head.element);
          // Takes back the count that ReadTable added, so Gone sees this table's ID as gone in the
          // tables above it.
          --surviving_[table.head.element];
          again = true;
        }
      }
    }
    for (const Table& table : tables_) WriteTable(table);
  }

  // Writes only tables that changed. A rebuilt table too large for its size field gets a note and
  // no report, and its edit stays Keep.
  void WriteTable(const Table& table) {
    if (!table.removed && table.children.size() == table.head.children.size()) return;
    const Id3v2Frame& frame = tag_.frames[table.frame];
    TimingFrameChange change;
    change.id = frame.id;
    change.element = table.head.element;
    change.removed = table.removed;
    FrameEdit& edit = edits_[table.frame];
    if (table.removed) {
      edit.kind = FrameEdit::Kind::Drop;
    } else {
      // WriteToc gets the original content and head together with the children that are left.
      edit.frame = WriteFrame(tag_, frame, table.payload, WriteToc(table.payload.content, table.head, table.children));
      if (edit.frame.empty()) {
        Note(frame.id, table.head.element, "its new content does not fit the frame's size field");
        return;
      }
      edit.kind = FrameEdit::Kind::Replace;
    }
    reports_[table.frame] = std::move(change);
  }

  std::span<const uint8_t> original_;
  const Id3v2Tag& tag_;
  const TimingShift& shift_;
  const TimelineShift& timeline_;
  std::optional<TimelineShift> unchangedAudio_;
  // Both sized to the frame count in the constructor and indexed like tag_.frames.
  std::vector<FrameEdit> edits_;
  std::vector<std::optional<TimingFrameChange>> reports_;
  std::set<std::string> removedElements_;
  // Frames per element ID that stay: chapters that were not removed, and tables until TrimTables
  // removes them.
  std::map<std::string, int> surviving_;
  std::vector<Table> tables_;
  RewrittenTag result_;
};

}  // namespace

bool IsTimingFrameId(std::string_view frameId) { return TimingKindOf(frameId) != TimingKind::None; }

// An unreadable tag or an unusable timeline gives a result with one note and no bytes. Otherwise
// the same span is both parsed and used as the original that kept frames are copied from.
RewrittenTag RewriteId3v2Timing(std::span<const uint8_t> tag, const TimingShift& shift) {
  Id3v2Tag parsed;
  if (const Outcome read = ReadId3v2Tag(tag, parsed); !read.Ok()) {
    RewrittenTag kept;
    kept.notes.push_back(KeptNote("ID3v2 tag", read.text));
    return kept;
  }
  const TimelineShift timeline = ConvertShift(shift);
  if (!timeline.usable) {
    RewrittenTag kept;
    kept.notes.push_back(KeptNote("ID3v2 tag", timeline.problem));
    return kept;
  }
  TagRewrite rewrite(tag, parsed, shift, timeline);
  rewrite.ShiftFrames();
  return rewrite.Finish();
}

}  // namespace tarnwick
