// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/gain_picture_widget.h"

#include <QAction>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <utility>

#include "picture/painter/gain_picture_painter.h"

namespace tarnwick::ui {

// Plain help text. Its key list names the keys that keyPressEvent, focusNextPrevChild and the two
// zoom actions handle.
const char* const kGainPictureHelp =
    "Gain picture:\n\n"
    "The gain of every frame at the beginning and at the end of the file, as the silence\n"
    "detection reads it: the louder, the taller. Frames silent by their gain alone are a low\n"
    "grey line; a red tick marks frames whose gains are not equal (the methods stop there).\n"
    "The line under the strips names each colour and mark.\n\n"
    "M1, M2, M3 show where each method would cut; the blue handle is the trim. Drag it,\n"
    "or click, to set the trim in whole frames (to the sample with exact output on, when the\n"
    "trim box holds milliseconds). Dimmed frames will be cut, green shading\n"
    "is silence left in place, and the green block the silent frames added.\n\n"
    "The mouse wheel zooms; pointing at a frame tells its number, time and gain.\n\n"
    "Keys: Tab moves from the beginning's handle to the end's; the arrows move the handle by\n"
    "one frame, with Shift by about one second; Home and End move it to 0 and to the most\n"
    "that may be trimmed; + and - zoom; C zooms to the cut, F zooms to fit (both also in the\n"
    "picture's context menu).";

namespace {

constexpr double kZoomPerNotch = 0.8;  // one wheel notch towards the user shows 80 % of the span
// Qt reports wheel turns in eighths of a degree, and a common notch of 15 degrees is 120. A
// trackpad's smaller deltas give fractional notches.
constexpr int kWheelNotch = 120;
// With a grip 3 pixels wide starting at x = 100, OnHandle grabs x from 98 up to, but not
// including, 105.
constexpr int kHandleReach = 2;  // pixels either side of the handle's grip that grab it
// The gap FitToParent keeps between the picture and the parent's left, right and bottom edges.
constexpr int kParentMargin = 4;
// Converted to frames by FramesFor with the picture's timing, so the frame count depends on the
// file.
constexpr double kCutContextSeconds = 3.0;  // shown either side of the cut by "Zoom to the cut"

}  // namespace

GainPictureWidget::GainPictureWidget(std::function<GainPicture()> source, QWidget* parent)
    : QWidget(parent), source_(std::move(source)) {
  // Mouse tracking delivers moves with no button held, which mouseMoveEvent needs to switch the
  // cursor. WA_OpaquePaintEvent tells Qt that paintEvent covers every pixel, so no background is
  // erased first. StrongFocus lets both Tab and a click give the picture the keys.
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  // Each action's shortcut has WidgetShortcut context, so C and F act only while the picture has
  // focus. Because the actions are added to the widget and the context-menu policy is
  // ActionsContextMenu, the same actions also form the right-click menu.
  const auto zoom = [this](const char* name, const QString& caption, Qt::Key key, void (GainPictureWidget::*slot)()) {
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(QKeySequence(key));
    action->setShortcutContext(Qt::WidgetShortcut);
    connect(action, &QAction::triggered, this, slot);
    addAction(action);
  };
  zoom("ZoomCutAction", QStringLiteral("Zoom to the &cut"), Qt::Key_C, &GainPictureWidget::ZoomToCut);
  zoom("ZoomFitAction", QStringLiteral("Zoom to &fit"), Qt::Key_F, &GainPictureWidget::ZoomToFit);
  setContextMenuPolicy(Qt::ActionsContextMenu);
}

void GainPictureWidget::ZoomToCut() {
  // The source is asked afresh, so the zoom uses the current file.
  const GainPicture picture = source_();
  if (!picture.HasStrips()) return;
  // Views is called first so that viewFrames_ and viewLoad_ match this picture. Without it, the
  // next paint could see a new load and replace the zoom just set with the default views.
  Views(picture);
  const int32_t context = FramesFor(kCutContextSeconds, picture.timing);
  for (const Side side : kSides) views_[Index(side)] = CutView(picture.strips[Index(side)], context);
  update();
}

// Same order as ZoomToCut: Views records the load first, then both strips are set to FitView.
void GainPictureWidget::ZoomToFit() {
  const GainPicture picture = source_();
  if (!picture.HasStrips()) return;
  Views(picture);
  for (const Side side : kSides) views_[Index(side)] = FitView(picture.strips[Index(side)]);
  update();
}

// Returns a copy of views_. With no strips, the stored views are returned untouched. A reset
// happens only when the frame table's address or the load number differs from the last call. Every
// other call still passes each stored view through ClampView against its strip, so views written
// directly by the wheel or the keys are brought into range before use.
std::array<StripView, 2> GainPictureWidget::Views(const GainPicture& picture) {
  if (!picture.HasStrips()) return views_;
  if (picture.frames != viewFrames_ || picture.loadNumber != viewLoad_) {
    viewFrames_ = picture.frames;
    viewLoad_ = picture.loadNumber;
    for (const Side side : kSides) views_[Index(side)] = DefaultView(picture.strips[Index(side)]);
  }
  for (const Side side : kSides) views_[Index(side)] = ClampView(views_[Index(side)], picture.strips[Index(side)]);
  return views_;
}

StripScale GainPictureWidget::ScaleOf(const PictureLayout& layout, const GainPicture& picture, Side side) {
  // Calls Views, so asking for a scale can also reset or clamp views_ as a side effect.
  return StripScale(layout.strips[Index(side)].plot, Views(picture)[Index(side)], side);
}

void GainPictureWidget::FollowParentBelow(int top) {
  top_ = top;
  // Parent resizes reach the picture through eventFilter. Removing the filter just before
  // installing it keeps the parent holding it once, however often this is called.
  if (parentWidget() != nullptr) {
    parentWidget()->removeEventFilter(this);
    parentWidget()->installEventFilter(this);
  }
  // Fits at once, so the picture need not wait for the parent's next resize.
  FitToParent();
}

void GainPictureWidget::FitToParent() {
  const QWidget* parent = parentWidget();
  if (parent == nullptr) return;
  // A 600×400 parent with top 50 gives geometry (4, 50, 592, 346). std::max keeps the width and
  // height at 0 when the parent is smaller than the margins.
  setGeometry(kParentMargin, top_, std::max(0, parent->width() - 2 * kParentMargin),
              std::max(0, parent->height() - top_ - kParentMargin));
}

bool GainPictureWidget::eventFilter(QObject* watched, QEvent* event) {
  // Only the parent's resizes are acted on. The event still goes on to the base filter, which does
  // not stop it, so the parent handles its resize as usual.
  if (watched == parentWidget() && event->type() == QEvent::Resize) FitToParent();
  return QWidget::eventFilter(watched, event);
}

void GainPictureWidget::paintEvent(QPaintEvent*) {
  // The picture is fetched on every paint. Views keeps the zoom across paints and resets it only
  // for a new load. The colours come from the widget's palette.
  const GainPicture picture = source_();
  QPainter painter(this);
  const PictureLayout layout = Layout();
  picture::PaintGainPicture(painter, layout, picture, Views(picture), columns_, font(), picture::ColoursFor(palette()));
  // The dashed focus frame is drawn only while the widget has focus. focusInEvent and
  // focusOutEvent call update so it appears and disappears.
  if (!hasFocus()) return;
  // The focus: a dashed frame around the strip the keys act on, or around the whole picture.
  const PixelRect& frame = picture.HasStrips() ? layout.strips[Index(focusSide_)].whole : layout.whole;
  painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DashLine));
  painter.setBrush(Qt::NoBrush);
  // Shrinking the rectangle by one pixel keeps the 1-pixel outline inside the frame's right and
  // bottom edges.
  painter.drawRect(QRect(frame.left, frame.top, frame.width, frame.height).adjusted(0, 0, -1, -1));
}

// The strip under the point, anywhere from its labels down to its time axis.
std::optional<Side> GainPictureWidget::StripAt(const PictureLayout& layout, QPointF at) const {
  // Floor, not truncation, so a point such as x = -0.5 becomes -1 and falls outside every strip.
  // The tests are half-open (left and top inclusive, Right() and Bottom() exclusive), and the
  // first side in kSides that matches wins.
  const auto x = static_cast<int>(std::floor(at.x()));
  const auto y = static_cast<int>(std::floor(at.y()));
  for (const Side side : kSides) {
    const StripLayout& rows = layout.strips[Index(side)];
    if (x >= rows.plot.left && x < rows.plot.Right() && y >= rows.marks.top && y < rows.axis.Bottom()) return side;
  }
  return std::nullopt;
}

void GainPictureWidget::ChooseTrimAt(Side side, double x) {
  const GainPicture picture = source_();
  if (!picture.HasStrips()) return;
  const StripScale scale = ScaleOf(Layout(), picture, side);
  // A negative limit counts as 0, so the trim is never chosen below 0.
  const int32_t limit = std::max(picture.strips[Index(side)].limit, 0);
  // With trims to the sample, the fractional frame position under x is kept. Otherwise the nearest
  // frame border is taken as a whole number. Both are clamped to 0..limit.
  const double frames = picture.toTheSample ? std::clamp(scale.PositionAt(x), 0.0, static_cast<double>(limit))
                                            : std::clamp(scale.BorderNear(x), 0, limit);
  // Drops repeats while a drag stays on the same value. Since a valid choice is never negative,
  // resetting lastChosen_ to -1 makes the first choice of each gesture always emit.
  if (frames == lastChosen_) return;
  lastChosen_ = frames;
  emit trimChosen(side, frames);
}

void GainPictureWidget::mousePressEvent(QMouseEvent* event) {
  // Other buttons fall through to QWidget's default handling, which leaves room for the context
  // menu.
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const PictureLayout layout = Layout();
  dragSide_ = StripAt(layout, event->position());
  lastChosen_ = -1;
  // Every left press starts a gesture, even one outside both strips. In that case dragSide_ stays
  // empty, so later moves only change the cursor.
  emit gestureStarted();
  if (dragSide_) {
    focusSide_ = *dragSide_;
    // A press on the handle grabs it where it is; elsewhere it moves the handle there.
    if (!OnHandle(layout, *dragSide_, event->position().x())) ChooseTrimAt(*dragSide_, event->position().x());
  }
  update();
}

void GainPictureWidget::mouseMoveEvent(QMouseEvent* event) {
  if (dragSide_) {
    // The drag keeps following the pointer even after it leaves the strip. The clamp in
    // ChooseTrimAt holds the trim within range.
    ChooseTrimAt(*dragSide_, event->position().x());
    return;
  }
  // Over a strip the pointer shows that a click moves the trim there.
  const PictureLayout layout = Layout();
  const std::optional<Side> side = StripAt(layout, event->position());
  const GainPicture picture = source_();
  if (!side || !picture.HasStrips()) {
    unsetCursor();
    return;
  }
  // The resize cursor appears over the handle's grip and the pointing hand elsewhere on a strip,
  // matching what mousePressEvent will do.
  setCursor(OnHandle(layout, *side, event->position().x()) ? Qt::SizeHorCursor : Qt::PointingHandCursor);
}

bool GainPictureWidget::OnHandle(const PictureLayout& layout, Side side, double x) {
  const GainPicture picture = source_();
  if (!picture.HasStrips()) return false;
  // The grip's pixel columns are worked out from the current view's scale and the strip's handle.
  // A grip of zero width never counts as hit.
  const HandleColumns grip = HandleGrip(ScaleOf(layout, picture, side), picture.strips[Index(side)].handle);
  return grip.width > 0 && x >= grip.left - kHandleReach && x < grip.left + grip.width + kHandleReach;
}

void GainPictureWidget::mouseReleaseEvent(QMouseEvent* event) {
  // Only a left-button release ends the drag. Releasing another button while dragging leaves the
  // drag running.
  if (event->button() == Qt::LeftButton) dragSide_.reset();
  QWidget::mouseReleaseEvent(event);
}

void GainPictureWidget::wheelEvent(QWheelEvent* event) {
  const PictureLayout layout = Layout();
  const std::optional<Side> side = StripAt(layout, event->position());
  const GainPicture picture = source_();
  // Wheels outside a strip, or with no vertical movement, are passed on unaccepted, so a parent
  // can still use them.
  if (!side || !picture.HasStrips() || event->angleDelta().y() == 0) return QWidget::wheelEvent(event);
  const size_t s = Index(*side);
  const StripScale scale = ScaleOf(layout, picture, *side);
  // A delta of 240 gives 2 notches and a factor of 0.64. A delta of -120 gives -1 notch and a
  // factor of 1.25.
  const double notches = event->angleDelta().y() / static_cast<double>(kWheelNotch);
  // views_ is current here because ScaleOf has just run Views. The zoom centres on the frame
  // position under the pointer, taken from the view before zooming.
  views_[s] =
      ZoomView(views_[s], picture.strips[s], std::pow(kZoomPerNotch, notches), scale.PositionAt(event->position().x()));
  event->accept();
  update();
}

void GainPictureWidget::keyPressEvent(QKeyEvent* event) {
  const GainPicture picture = source_();
  const int key = event->key();
  // Key_Equal is accepted with Plus so the unshifted key that carries + also zooms in. Unknown
  // keys, or any key while there are no strips, go to QWidget, so Tab and the rest keep their
  // usual meaning.
  const bool known = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End ||
                     key == Qt::Key_Plus || key == Qt::Key_Minus || key == Qt::Key_Equal;
  if (!known || !picture.HasStrips()) return QWidget::keyPressEvent(event);
  const Side side = focusSide_;
  const size_t s = Index(side);
  const GainStrip& strip = picture.strips[s];
  // A key held down repeats within one gesture; each new press is a gesture of its own.
  const bool move = key != Qt::Key_Plus && key != Qt::Key_Minus && key != Qt::Key_Equal;
  // Zoom keys leave the trim alone and so never start a gesture to undo.
  if (move && !event->isAutoRepeat()) emit gestureStarted();
  if (key == Qt::Key_Left || key == Qt::Key_Right) {
    // The handle goes the way of the arrow: more trim is rightwards at the beginning, leftwards at the end.
    const StripScale scale = ScaleOf(Layout(), picture, side);
    // The direction comes from the scale itself, by comparing the x of frame borders 0 and 1, not
    // from which side has focus.
    const bool more = (key == Qt::Key_Right) == (scale.BorderX(1) > scale.BorderX(0));
    const bool second = (event->modifiers() & Qt::ShiftModifier) != 0;
    emit stepRequested(side, second ? (more ? StepKind::SecondUp : StepKind::SecondDown)
                                    : (more ? StepKind::FrameUp : StepKind::FrameDown));
  } else if (key == Qt::Key_Home || key == Qt::Key_End) {
    // Resetting lastChosen_ lets a following drag to the same value still emit. End sends the
    // limit, or 0 when the limit is negative.
    lastChosen_ = -1;
    emit trimChosen(side, key == Qt::Key_Home ? 0 : std::max(strip.limit, 0));
  } else {
    // Views runs first so views_ is fresh before ZoomView. + and = zoom by 0.8 and - by 1.25,
    // centred on the strip's handle rather than a pointer.
    Views(picture);
    const double factor = key == Qt::Key_Minus ? 1.0 / kZoomPerNotch : kZoomPerNotch;
    views_[s] = ZoomView(views_[s], strip, factor, strip.handle);
  }
  // Runs after every handled key, including zooms. It reads the trim anew from source_.
  KeepHandleInView(side);
  event->accept();
  update();
}

void GainPictureWidget::KeepHandleInView(Side side) {
  const GainPicture picture = source_();
  if (!picture.HasStrips()) return;
  const size_t s = Index(side);
  Views(picture);
  const int32_t trim = picture.strips[s].trim;
  StripView& view = views_[s];
  // The range is inclusive at both ends, so a trim exactly at first + span counts as visible.
  if (trim >= view.first && trim <= view.first + view.span) return;
  // Centres the trim: with trim 500 and span 200, first becomes 400. ClampView then pulls the view
  // back inside the strip.
  view.first = trim - view.span / 2;
  view = ClampView(view, picture.strips[s]);
}

// Tab enters at the beginning's handle, Shift+Tab at the end's.
void GainPictureWidget::focusInEvent(QFocusEvent* event) {
  // Other focus reasons, such as a click, keep the strip that was focused before. update redraws
  // the dashed frame on the new strip.
  if (event->reason() == Qt::TabFocusReason) focusSide_ = Side::Begin;
  if (event->reason() == Qt::BacktabFocusReason) focusSide_ = Side::End;
  update();
  QWidget::focusInEvent(event);
}

void GainPictureWidget::focusOutEvent(QFocusEvent* event) {
  // Repaints so the dashed focus frame disappears.
  update();
  QWidget::focusOutEvent(event);
}

// From the beginning's handle Tab goes on to the end's before it leaves the picture.
bool GainPictureWidget::focusNextPrevChild(bool next) {
  // Tab from the beginning's strip, or Shift+Tab from the end's, switches strips and returns true,
  // so Qt keeps focus on the picture. Any other case, or a picture with no strips, follows Qt's
  // normal focus chain.
  if (hasFocus() && source_().HasStrips() && focusSide_ == (next ? Side::Begin : Side::End)) {
    focusSide_ = next ? Side::End : Side::Begin;
    update();
    return true;
  }
  return QWidget::focusNextPrevChild(next);
}

bool GainPictureWidget::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  const PictureLayout layout = Layout();
  // The strip is found with StripWithPlotAt, not StripAt. Adding 0.5 to x asks for the frame under
  // the pixel's centre.
  const std::optional<Side> side = StripWithPlotAt(layout, help->pos().x(), help->pos().y());
  const GainPicture picture = source_();
  std::string text;
  if (side && picture.HasStrips()) {
    const StripScale scale = ScaleOf(layout, picture, *side);
    text = FrameTipText(picture, *side, scale.FrameAt(help->pos().x() + 0.5));
  }
  // When there is no text, the open tip is hidden and the event ignored. True is returned either
  // way, so QWidget never shows a tooltip of its own here.
  if (text.empty()) {
    QToolTip::hideText();
    event->ignore();
  } else {
    QToolTip::showText(help->globalPos(), QString::fromStdString(text), this);
  }
  return true;
}

}  // namespace tarnwick::ui
