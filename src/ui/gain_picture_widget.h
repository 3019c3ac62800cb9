// SPDX-License-Identifier: GPL-3.0-or-later
// The gain picture in the main window: both ends of the loaded file as the silence detection sees
// them, with the methods' cut points and the trim handle. A click or a drag asks for a side's trim
// in whole frames (with exact output to the sample), the wheel zooms a strip, and pointing at a frame tells its number,
// time and gain. By keyboard: Tab enters at the beginning's handle and a second Tab moves to the end's (Shift+Tab
// back); the arrows move the focused handle by a frame (with Shift about a second), Home and End
// to 0 and to the limit, + and - zoom its strip, C shows the frames around both cuts and F both
// halves whole (also in the picture's context menu). The focused strip has a dashed frame.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "picture/model/gain_columns.h"
#include "picture/model/gain_picture.h"
#include "picture/model/picture_geometry.h"
#include "ui/step_repeat.h"

namespace tarnwick::ui {

// What the picture shows and how to use it (Shift+F1 on the picture and on its Options item).
extern const char* const kGainPictureHelp;

class GainPictureWidget : public QWidget {
  Q_OBJECT

 public:
  // `source` gives the picture of the moment; it is asked on every paint, so the picture never
  // shows more than one state of the window.
  explicit GainPictureWidget(std::function<GainPicture()> source, QWidget* parent = nullptr);

  GainPicture Picture() const { return source_(); }
  PictureLayout Layout() const { return LayOutPicture(width(), height()); }
  // The frames each strip shows for `picture` (reset when another file was loaded).
  std::array<StripView, 2> Views(const GainPicture& picture);
  // Keeps the picture `top` pixels from the parent's top and as wide and tall as the parent allows.
  void FollowParentBelow(int top);
  // Each strip shows the frames around its cut (a few seconds either side), or its whole half.
  void ZoomToCut();
  void ZoomToFit();

 signals:
  // The user set `side`'s trim to `frames` by a click or a drag on its strip: whole frames, or
  // with trims to the sample (GainPicture::toTheSample) the fraction of a frame under the pointer.
  void trimChosen(tarnwick::Side side, double frames);
  // A press of the mouse button began what follows as one gesture: the changes until the next
  // press are one step to undo.
  void gestureStarted();
  // An arrow key asked for a step of `side`'s trim, as its step button makes it.
  void stepRequested(tarnwick::Side side, tarnwick::ui::StepKind kind);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  std::optional<Side> StripAt(const PictureLayout& layout, QPointF at) const;
  // Whether x is on `side`'s handle (its grip and a little around it).
  bool OnHandle(const PictureLayout& layout, Side side, double x);
  StripScale ScaleOf(const PictureLayout& layout, const GainPicture& picture, Side side);
  void ChooseTrimAt(Side side, double x);
  void FitToParent();
  // The view of `side`'s strip moved so that its handle is in it.
  void KeepHandleInView(Side side);

  std::function<GainPicture()> source_;
  std::array<StripView, 2> views_{};
  const FrameTable* viewFrames_ = nullptr;
  uint64_t viewLoad_ = 0;
  GainColumnCache columns_;
  std::optional<Side> dragSide_;
  Side focusSide_ = Side::Begin;  // the strip the keys act on
  double lastChosen_ = -1;
  int top_ = 0;
};

}  // namespace tarnwick::ui
