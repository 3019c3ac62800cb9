// SPDX-License-Identifier: GPL-3.0-or-later
// Repaint time of the gain picture of a long file: both strips painted into an image the size of
// a window, at the first and last 15 seconds and zoomed out to the whole file, once the gains are
// folded into columns (every repaint while the handle is dragged) and with the folding (the first
// paint after a zoom or a resize). Builds a file of MINUTES of 128 kbps audio from a real MP3
// file in a temporary folder (deleted afterwards) and analyses it as the window does.
//
//   picture_bench [MINUTES] [WIDTH] [HEIGHT]     (default 180 minutes, 1400 x 300 pixels)
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "large_file.h"
#include "picture/model/gain_picture.h"
#include "picture/model/picture_geometry.h"
#include "picture/painter/gain_picture_painter.h"
#include "session/trim_session.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 200;
constexpr double kBytesPerMinute = 128000.0 / 8 * 60;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Milliseconds of one paint of both strips; a fresh cache each time when `fold`.
double PaintMs(QImage& image, const tarnwick::GainPicture& picture, const std::array<tarnwick::StripView, 2>& views,
               tarnwick::GainColumnCache& cache, bool fold) {
  const tarnwick::PictureLayout layout = tarnwick::LayOutPicture(image.width(), image.height());
  std::vector<double> times;
  for (int round = 0; round < kRounds; ++round) {
    tarnwick::GainColumnCache fresh;
    const auto start = Clock::now();
    QPainter painter(&image);
    tarnwick::picture::PaintGainPicture(painter, layout, picture, views, fold ? fresh : cache, QGuiApplication::font());
    painter.end();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return Median(times);
}

}  // namespace

int main(int argc, char** argv) {
  const long minutes = argc > 1 ? std::atol(argv[1]) : 180;
  const int width = argc > 2 ? std::atoi(argv[2]) : 1400;
  const int height = argc > 3 ? std::atoi(argv[3]) : 300;
  char name[] = "picture_bench";
  char platformOption[] = "-platform";
  char platform[] = "offscreen";
  int qtArgc = 3;
  char* qtArgv[] = {name, platformOption, platform, nullptr};
  QGuiApplication application(qtArgc, qtArgv);

  const tarnwick::bench::ScratchFolder scratch;
  const std::filesystem::path file = scratch.path() / "long.mp3";
  const auto megabytes = static_cast<int64_t>(minutes * kBytesPerMinute / 1e6) + 1;
  if (!tarnwick::bench::BuildLargeFile(tarnwick::bench::ResolveFixture("cbr128_joint_44k.mp3"), megabytes, file))
    return 1;

  tarnwick::bench::SilentPort port;
  tarnwick::ScanBuffer buffer;
  tarnwick::AnalysisContext context{port, buffer, {}, tarnwick::OnError::TryToContinue};
  tarnwick::TrimSession session;
  if (!session.Load(file.string(), tarnwick::AnalysisMode::SingleFile, context).Ok()) {
    std::fprintf(stderr, "the long file could not be analysed\n");
    return 1;
  }
  session.Rules().UseMethod(tarnwick::Side::Begin, tarnwick::Method::M1);
  session.Rules().UseMethod(tarnwick::Side::End, tarnwick::Method::M1);
  const tarnwick::GainPicture picture = tarnwick::BuildGainPicture(tarnwick::PictureSubject::OneFile, session);
  const int32_t frames = session.Analysis().Frames.Count;
  std::printf("file: %d frames, %.1f minutes; picture %d x %d pixels; median of %d paints\n", frames,
              frames * picture.FrameSeconds() / 60, width, height, kRounds);

  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  struct Row {
    const char* name;
    std::array<tarnwick::StripView, 2> views;
  } rows[] = {
      {"15 s at each end", {DefaultView(picture.strips[0]), DefaultView(picture.strips[1])}},
      {"zoomed out to the whole file",
       {tarnwick::StripView{0, picture.strips[0].frames}, tarnwick::StripView{0, picture.strips[1].frames}}},
  };
  for (const Row& row : rows) {
    tarnwick::GainColumnCache cache;
    const double repaint = PaintMs(image, picture, row.views, cache, false);
    const double folded = PaintMs(image, picture, row.views, cache, true);
    std::printf("%-30s repaint %.3f ms; with folding the frames %.3f ms\n", row.name, repaint, folded);
  }
  return 0;
}
