// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwick-cli picture run as a user runs it, with no display of any kind: the size asked for, the
// methods' marks at the columns of the frames they found, the trim's regions, both formats, and
// the refusals that leave nothing behind.
#include <gtest/gtest.h>
#include <QImage>

#include <filesystem>
#include <regex>

#include "decode/level_detection.h"
#include "output/test_analysis.h"
#include "picture/model/gain_picture.h"
#include "picture/model/picture_geometry.h"
#include "picture/painter/picture_colours.h"
#include "session/trim_session.h"
#include "support/cli_run.h"
#include "support/fake_user_port.h"
#include "support/frame_builder.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

using testing::CliRun;

// With no display of any kind: the command must draw off-screen by itself.
CliRun Picture(const std::string& args) {
  return testing::RunCli("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + std::string(TARNWICK_CLI) +
                         " picture " + args);
}

fs::path Fixture(const std::string& name) { return fs::path(TARNWICK_FIXTURE_DIR) / name; }

// The picture the library makes of `file` with method 1 at both ends, as the command's default.
GainPicture LibraryPicture(TrimSession& session, const fs::path& file) {
  ScanBuffer buffer;
  testing::FakeUserPort port;
  AnalysisContext context{port, buffer, {}, OnError::TryToContinue};
  EXPECT_TRUE(session.Load(file.string(), AnalysisMode::SingleFile, context).Ok());
  session.Rules().UseMethod(Side::Begin, Method::M1);
  session.Rules().UseMethod(Side::End, Method::M1);
  return BuildGainPicture(PictureSubject::OneFile, session);
}

int PixelsOf(const QImage& image, uint32_t rgb, int x, const PixelRect& rows) {
  int count = 0;
  for (int y = rows.top; y < rows.Bottom(); ++y) count += (image.pixel(x, y) & 0xFFFFFF) == rgb ? 1 : 0;
  return count;
}

// The shade of the silence left is laid over the frames: green shows through whatever is below.
bool Shaded(QRgb pixel) { return qGreen(pixel) > qRed(pixel) + 20 && qGreen(pixel) > qBlue(pixel) + 20; }

TEST(CliPicture, HasTheAskedSizeAndTheMarksStandAtTheMethodsFrames) {
  struct Case {
    std::string fixture;
    std::string size;  // options, empty for the default size
    int width, height;
  } cases[] = {
      {"cbr128_joint_44k.mp3", "--width 700 --height 200", 700, 200},
      {"vbr_joint_48k.mp3", "", kPictureDefaultWidth, kPictureDefaultHeight},
      {"cbr64_mono_32k.mp3", "--height 320 --width 1280", 1280, 320},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    TempDir dir;
    testing::WriteBytes(dir / "out.png", {'o', 'l', 'd'});  // an older picture is replaced when the user agrees
    const CliRun run =
        Picture(testing::Quoted(Fixture(c.fixture)) + " --yes -o " + testing::Quoted(dir / "out.png") + " " + c.size);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("written:"), std::string::npos) << run.out;
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString((dir / "out.png").string()), "PNG"));
    EXPECT_EQ(image.width(), c.width);
    EXPECT_EQ(image.height(), c.height);

    TrimSession session;
    const GainPicture picture = LibraryPicture(session, Fixture(c.fixture));
    ASSERT_TRUE(picture.HasStrips());
    const PictureLayout layout = LayOutPicture(c.width, c.height);
    for (const Side side : kSides) {
      const GainStrip& strip = picture.strips[Index(side)];
      const PixelRect& plot = layout.strips[Index(side)].plot;
      const StripScale scale(plot, DefaultView(strip), side);
      std::vector<int> markColumns;
      for (const int32_t mark : strip.marks) {
        const int column = scale.BorderColumn(mark);
        // Where a border stands, worked out here from the plot alone.
        const double along = mark * plot.width / static_cast<double>(strip.defaultSpan);
        EXPECT_NEAR(column, side == Side::Begin ? plot.left + along : plot.Right() - along, 1.0) << "mark " << mark;
        EXPECT_EQ(PixelsOf(image, picture::colour::kMark, column, plot), plot.height)
            << "side " << Index(side) << " mark " << mark;
        markColumns.push_back(column);
      }
      // Nowhere else in the plot.
      for (int x = plot.left; x < plot.Right(); ++x) {
        if (std::find(markColumns.begin(), markColumns.end(), x) != markColumns.end()) continue;
        ASSERT_EQ(PixelsOf(image, picture::colour::kMark, x, plot), 0) << "side " << Index(side) << " column " << x;
      }
    }
    EXPECT_EQ(testing::ReadBytes(dir / "out.png").size() > 3, true);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  }
}

TEST(CliPicture, DrawsTheTrimTheOptionsChoose) {
  TempDir dir;
  // 30 frames cut at the beginning, 10 of them left as silence; the end's frames replaced by 6 added.
  const CliRun run =
      Picture(testing::Quoted(Fixture("cbr128_joint_44k.mp3")) + " -o " + testing::Quoted(dir / "t.png") +
              " --begin frames:30 --end 0.2 --leave 10,6 --leave-method replace --width 800");
  ASSERT_EQ(run.status, 0) << run.out;
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString((dir / "t.png").string()), "PNG"));
  const PictureLayout layout = LayOutPicture(800, kPictureDefaultHeight);
  const StripLayout& begin = layout.strips[Index(Side::Begin)];
  const StripScale scale(begin.plot, {0, 77}, Side::Begin);  // 155 frames: each strip shows its half
  const auto middleOf = [&scale](int32_t k) { return static_cast<int>(scale.BorderX(k + 0.5)); };
  // The handle at frame 30; with "replace" all 30 frames are cut (veiled) and none is left.
  EXPECT_GT(PixelsOf(image, picture::colour::kHandle, scale.BorderColumn(30), begin.plot), 0);
  EXPECT_NE(image.pixel(middleOf(25), begin.plot.top) & 0xFFFFFF, picture::colour::kPlot);
  EXPECT_FALSE(Shaded(image.pixel(middleOf(25), begin.plot.top)));
  EXPECT_EQ(image.pixel(middleOf(40), begin.plot.top) & 0xFFFFFF, picture::colour::kPlot);
  // Ten frames added at the file's start: a block of their own above the frames.
  EXPECT_EQ(image.pixel(begin.added.left + 1, begin.added.top + begin.added.height / 2) & 0xFFFFFF,
            picture::colour::kAdded);

  // "just" leaves the last 10 of the 30 frames in place, shaded.
  const CliRun just = Picture(testing::Quoted(Fixture("cbr128_joint_44k.mp3")) + " -o " +
                              testing::Quoted(dir / "j.png") + " --begin frames:30 --leave 10,0 --width 800");
  ASSERT_EQ(just.status, 0) << just.out;
  ASSERT_TRUE(image.load(QString::fromStdString((dir / "j.png").string()), "PNG"));
  EXPECT_TRUE(Shaded(image.pixel(middleOf(25), begin.plot.top)));
  EXPECT_TRUE(Shaded(image.pixel(middleOf(25), begin.plot.Bottom() - 1)));  // over the frames' gains too
  EXPECT_FALSE(Shaded(image.pixel(middleOf(15), begin.plot.top)));
  EXPECT_FALSE(Shaded(image.pixel(middleOf(40), begin.plot.top)));
  EXPECT_NE(image.pixel(begin.added.left + 1, begin.added.top + begin.added.height / 2) & 0xFFFFFF,
            picture::colour::kAdded);
}

// A second of digital silence, then a tone: the level method's waveform in the beginning strip
// rises in the column of 1 s (less a column either way) and stays below the threshold before it,
// and the picture file draws its threshold line and "L" mark there.
TEST(CliPicture, DrawsTheWaveformRisingWhereTheSoundStarts) {
  TempDir dir;
  const fs::path wav = dir / "tone.wav", mp3 = dir / "tone.mp3";
  int status = 0;
  testing::RunCommand("sox -R -D -n -r 44100 -c 2 -b 16 " + testing::Quoted(wav) +
                          " synth 2 sine 440 vol 0.5 pad 1 1 2>&1 && lame --quiet -b 128 " + testing::Quoted(wav) +
                          " " + testing::Quoted(mp3) + " 2>&1",
                      status);
  ASSERT_EQ(status, 0);
  const int width = 900;
  const CliRun run = Picture(testing::Quoted(mp3) + " -o " + testing::Quoted(dir / "w.png") + " --width " +
                             std::to_string(width) + " --begin m1 --end m1");
  ASSERT_EQ(run.status, 0) << run.out;

  TrimSession session;
  GainPicture picture = LibraryPicture(session, mp3);
  ASSERT_EQ(picture.strips[Index(Side::Begin)].waveform, nullptr);  // nothing decoded for method 1
  ASSERT_TRUE(session.DetectLevel({kDefaultLevelThresholdDb, kDefaultLevelThresholdDb}).Ok());
  picture = BuildGainPicture(PictureSubject::OneFile, session);
  const GainStrip& strip = picture.strips[Index(Side::Begin)];
  ASSERT_NE(strip.waveform, nullptr);
  const PictureLayout layout = LayOutPicture(width, kPictureDefaultHeight);
  const StripLayout& rows = layout.strips[Index(Side::Begin)];
  const StripScale scale(rows.plot, DefaultView(strip), Side::Begin);
  const std::vector<PeakColumn> columns = WaveformColumns(strip, scale);
  ASSERT_EQ(columns.size(), static_cast<size_t>(rows.plot.width));
  // 1 s into the played audio: lame's delay and the decoder's lie in front of it, in frames.
  const double oneSecond = (44100.0 + 576 + 529) / 1152;
  const int rise = static_cast<int>(scale.BorderX(oneSecond)) - rows.plot.left;
  const float threshold = LevelThreshold(kDefaultLevelThresholdDb);
  ASSERT_GT(rise, 2);
  for (int c = 0; c < rise - 1; ++c) {
    ASSERT_TRUE(columns[static_cast<size_t>(c)].decoded) << c;
    EXPECT_LT(columns[static_cast<size_t>(c)].high, threshold) << c;
  }
  for (int c = rise + 1; c < rise + 6; ++c) EXPECT_GT(columns[static_cast<size_t>(c)].high, 0.3f) << c;

  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString((dir / "w.png").string()), "PNG"));
  int markColumns = 0;
  for (int x = rise - 1; x <= rise + 1; ++x) {
    markColumns += PixelsOf(image, picture::colour::kLevel, rows.plot.left + x, rows.plot) > rows.plot.height / 2;
  }
  EXPECT_EQ(markColumns, 1) << "the L line stands in the column of 1 s";
  const int middle = rows.plot.top + rows.plot.height / 2;
  int thresholdPixels = 0;
  for (int x = rows.plot.left; x < rows.plot.left + rise - 2; ++x) {
    for (int y = rows.plot.top; y < middle; ++y)
      thresholdPixels += (image.pixel(x, y) & 0xFFFFFF) == picture::colour::kLevel;
  }
  EXPECT_GT(thresholdPixels, (rise - 2) / 3) << "the threshold's dashed line runs through the silence";
}

TEST(CliPicture, WritesSvgThroughTheSamePainter) {
  TempDir dir;
  const CliRun run = Picture(testing::Quoted(Fixture("cbr128_joint_44k.mp3")) + " -o " +
                             testing::Quoted(dir / "Ends.SVG") + " --width 640 --height 180");
  ASSERT_EQ(run.status, 0) << run.out;
  const std::vector<uint8_t> bytes = testing::ReadBytes(dir / "Ends.SVG");
  const std::string svg(bytes.begin(), bytes.end());
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("viewBox=\"0 0 640 180\""), std::string::npos);
  EXPECT_NE(svg.find("width=\"169.333mm\" height=\"47.625mm\""), std::string::npos);  // 640 x 180 at 96 dpi
  EXPECT_NE(svg.find("#e8590c"), std::string::npos);                                  // the marks' colour
  EXPECT_NE(svg.find(">M1"), std::string::npos);
}

TEST(CliPicture, ATooShortFileGetsTheTextAndNoMarks) {
  TempDir dir;
  testing::FrameSpec spec;
  spec.gains = {0, 0, 0, 0};
  const fs::path file = testing::WriteFrames(dir, "short.mp3", testing::RepeatFrame(spec, 30));  // 0.78 s
  const CliRun run = Picture(testing::Quoted(file) + " -o " + testing::Quoted(dir / "s.png"));
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find(kPictureTooShortText), std::string::npos) << run.out;
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString((dir / "s.png").string()), "PNG"));
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      ASSERT_NE(image.pixel(x, y) & 0xFFFFFF, picture::colour::kMark) << x << "," << y;
    }
  }
}

TEST(CliPicture, RefusesWhatItCannotWriteAndLeavesNothing) {
  struct Case {
    std::string input;  // {dir} is replaced
    std::string output;
    int status;
    std::string expect;
  } cases[] = {
      {"good", "{dir}/out.jpg", 1, "unsupported picture type; the name must end in .png or .svg"},
      {"good", "{dir}/out", 1, "unsupported picture type"},
      {"good", "{dir}/missing/out.png", 1, "Cannot create a file beside"},
      {"good", "{dir}/folder.png", 1, "is a folder"},
      {"{dir}/notes.mp3", "{dir}/out.png", 1, "Error processing file"},
      {"good", "", 2, "give the picture to write with -o OUT.png or -o OUT.svg"},
      {"good", "{dir}/out.png --width 20", 2, "--width is a whole number of pixels from 160 to 10000"},
      {"good", "{dir}/out.png --height 9000", 2, "--height is a whole number of pixels from 100 to 4000"},
      {"good", "{dir}/out.png --remove none", 2, "--remove does not change the picture"},
      {"good", "{dir}/out.png --begin m4", 2, "expected m1, m2, m3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    TempDir dir;
    fs::create_directory(dir / "folder.png");
    testing::WriteBytes(dir / "notes.mp3", std::vector<uint8_t>(4096, 'x'));
    const auto place = [&dir](std::string text) {
      return std::regex_replace(text, std::regex("\\{dir\\}"), dir.path().string());
    };
    const std::string input = c.input == "good" ? testing::Quoted(Fixture("cbr128_joint_44k.mp3")) : place(c.input);
    const CliRun run = Picture(input + (c.output.empty() ? "" : " -o " + place(c.output)));
    EXPECT_EQ(run.status, c.status) << run.out;
    EXPECT_NE(run.out.find(c.expect), std::string::npos) << run.out;
    // Only what the test put there.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
  }
}

TEST(CliPicture, FindsItsHelperInABuildAndInAnInstallationOnly) {
  TempDir dir;
  const CliRun installed =
      testing::RunCli(std::string(TARNWICK_CMAKE_COMMAND) + " --install " + testing::Quoted(TARNWICK_BUILD_ROOT) +
                      " --prefix " + testing::Quoted(dir / "prefix") + " --component Unspecified");
  ASSERT_EQ(installed.status, 0) << installed.out;
  const std::string picture = " picture " + testing::Quoted(Fixture("cbr128_joint_44k.mp3")) + " -o ";
  const CliRun run = testing::RunCli(testing::Quoted(dir / "prefix" / "bin" / "tarnwick-cli") + picture +
                                     testing::Quoted(dir / "i.png"));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(fs::exists(dir / "i.png"));

  // A tarnwick-cli without its helper says so; the other commands still work.
  fs::create_directory(dir / "alone");
  fs::copy_file(dir / "prefix" / "bin" / "tarnwick-cli", dir / "alone" / "tarnwick-cli");
  const std::string alone = testing::Quoted(dir / "alone" / "tarnwick-cli");
  const CliRun refused = testing::RunCli(alone + picture + testing::Quoted(dir / "a.png"));
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("tarnwick-cli-picture is not installed beside tarnwick-cli"), std::string::npos)
      << refused.out;
  EXPECT_FALSE(fs::exists(dir / "a.png"));
  EXPECT_EQ(testing::RunCli(alone + " analyze " + testing::Quoted(Fixture("cbr128_joint_44k.mp3"))).status, 0);
}

}  // namespace
}  // namespace tarnwick
