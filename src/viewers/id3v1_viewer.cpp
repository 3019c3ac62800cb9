// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewers/id3v1_viewer.h"

#include <cstring>

#include "common/unicode_text.h"
#include "viewers/genre_name.h"

namespace tarnwick {
namespace {

// "TAG" title[30] performer[30] album[30] year[4] comment[30] genre[1]
// (ID3v1.1 keeps a zero byte and the track number in the comment's last two bytes.)
struct Field {
  size_t offset;
  size_t size;
  const char* label;
};
constexpr std::array<Field, 5> kFields = {{
    {3, 30, "Title:"},
    {33, 30, "Performer:"},
    {63, 30, "Album:"},
    {93, 4, "Year:"},
    {97, 30, "Comment:"},
}};
constexpr size_t kGenreOffset = 127;

// A field ends at its first zero byte; every other byte is its ISO-8859-1 character.
std::string FieldText(std::span<const uint8_t> field) {
  size_t n = 0;
  while (n < field.size() && field[n] != 0) ++n;
  return Latin1ToUtf8(field.first(n));
}

}  // namespace

std::string Id3v1TagText(std::span<const uint8_t, kId3v1TagBytes> tag) {
  std::string text;
  for (const Field& f : kFields) {
    const std::string value = FieldText(tag.subspan(f.offset, f.size));
    if (value.empty()) continue;
    if (!text.empty()) text += "\r\n";
    text += f.label;
    text += value;
  }
  if (!text.empty()) text += "\r\n";
  text += "Genre:";
  text += GenreName(tag[kGenreOffset]);
  return text;
}

ViewerOutcome ViewId3v1Tag(const ByteSource& source, const SourceLayout& layout) {
  std::array<uint8_t, kId3v1TagBytes> tag{};
  const int64_t offset = layout.Blocks[SourceBlock::Id3v1].offset;
  if (!source.Unchanged() || !source.ReadAt(offset, tag).Ok() || std::memcmp(tag.data(), "TAG", 3) != 0) {
    return ViewerOutcome::ReadError();
  }
  return ViewerOutcome::Box(Id3v1TagText(tag), MessageStyle::Information, kId3v1Caption);
}

}  // namespace tarnwick
