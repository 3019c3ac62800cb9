// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/picture_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <span>

#include "common/replacement_file.h"
#include "picture/painter/gain_picture_painter.h"

namespace tarnwick::cli {
namespace {

constexpr int kCssPixelsPerInch = 96;

// Compares the tail of `text` with `end`, lowering only the ASCII letters A to Z of `text` on the
// way. `end` must already be in lower case: "Song.PNG" matches ".png", but an upper-case letter in
// `end` never matches anything.
bool EndsWithNoCase(const std::string& text, std::string_view end) {
  if (text.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i) {
    const char c = text[text.size() - end.size() + i];
    if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != end[i]) return false;
  }
  return true;
}

// Each paint gets a fresh layout for the given size and an empty column cache, and shows both
// strips at their default view. It paints with the application's font.
void Paint(QPaintDevice& device, const GainPicture& picture, int width, int height) {
  QPainter painter(&device);
  const PictureLayout layout = LayOutPicture(width, height);
  GainColumnCache columns;
  std::array<StripView, 2> views{};
  for (const Side side : kSides) views[Index(side)] = DefaultView(picture.strips[Index(side)]);
  picture::PaintGainPicture(painter, layout, picture, views, columns, QGuiApplication::font());
}

// Paints into an in-memory buffer, so nothing reaches the target until the bytes are complete. SVG
// output is returned as soon as it is painted. For PNG, a null image means the size could not be
// used (for example a zero width); that, or a failed PNG encoding, gives nothing.
std::optional<QByteArray> Encode(PictureFormat format, const GainPicture& picture, int width, int height) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (format == PictureFormat::Svg) {
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(width, height));
    svg.setResolution(kCssPixelsPerInch);  // the file's size in mm is then `width` x `height` CSS pixels
    // The view box equals the pixel size, so the painter's coordinates stay in pixels.
    svg.setViewBox(QRect(0, 0, width, height));
    svg.setTitle(QStringLiteral("Tarnwick gain picture"));
    Paint(svg, picture, width, height);
    return bytes;
  }
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) return std::nullopt;
  Paint(image, picture, width, height);
  if (!image.save(&buffer, "PNG")) return std::nullopt;
  return bytes;
}

}  // namespace

std::optional<PictureFormat> PictureFormatFor(const std::string& path) {
  if (EndsWithNoCase(path, ".png")) return PictureFormat::Png;
  if (EndsWithNoCase(path, ".svg")) return PictureFormat::Svg;
  return std::nullopt;
}

// The picture is encoded before the replacement file is created, so a painting failure leaves no
// temporary file behind. The bytes then go in with a single Append. Commit applies `policy` to any
// existing file of that name.
Outcome WritePictureFile(const std::string& path, PictureFormat format, const GainPicture& picture, int width,
                         int height, ReplacePolicy policy) {
  const std::optional<QByteArray> bytes = Encode(format, picture, width, height);
  if (!bytes) return Outcome::Failure("the picture could not be made");
  ReplacementFile file;
  if (Outcome created = file.Create(path, ""); !created.Ok()) return created;
  // QByteArray holds chars; the span wants bytes, and the size is never negative, so the cast
  // keeps its value.
  const auto* data = reinterpret_cast<const uint8_t*>(bytes->constData());
  if (Outcome written = file.Append(std::span(data, static_cast<size_t>(bytes->size()))); !written.Ok()) return written;
  return file.Commit(policy);
}

}  // namespace tarnwick::cli
