// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/side_box.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <vector>

#include "output/trim_plan.h"
#include "ui/main_form_layout.h"
#include "ui/named_controls.h"

namespace tarnwick::ui {
namespace {

const char* const kSpinHint = "enter the value w/ keyboard\r\nor use the arrows to alter it";

// One step button: its names (beginning, end), glyph, hint and column; laid out as  «  ‹  ›  »
struct StepRow {
  std::array<const char*, 2> names;
  const char* glyph;
  const char* hint;
  int column;
};
// The table order is the stepButton_ index and, through the casts in Connect and BuildTrimRows,
// the StepKind value. `column` alone places each button on screen, whatever its table position.
constexpr auto kStepRows = std::to_array<StepRow>({
    {{"cmfrup0", "cmfrup1"}, "\u203A", "increase by one frame", 2},
    {{"cmfrdn0", "cmfrdn1"}, "\u2039", "decrease by one frame", 1},
    {{"cmsecup0", "cmsecup1"}, "\u00BB", "increase by approximately one second", 3},
    {{"cmsecdn0", "cmsecdn1"}, "\u00AB", "decrease by approximately one second", 0},
});

// One method's row: radio button, Auto-use box and "?" button, each named per side.
struct MethodRow {
  std::array<const char*, 2> radioNames;
  std::array<const char*, 2> useNames;
  std::array<const char*, 2> helpNames;
  const char* caption;
  const char* hint;
  const char* helpHint;
};
// The table order is the Method index used for methodRadio_, autoUse_ and helpButton_.
constexpr auto kMethodRows = std::to_array<MethodRow>({
    {{"Rmanual1", "Rmanual2"},
     {"Cuse01", "Cuse02"},
     {"ButWada1", "ButWada5"},
     "Manual",
     "use the value entered above",
     "explanation of Manual and Auto-use"},
    {{"Rmet11", "Rmet12"},
     {"Cuse11", "Cuse12"},
     {"ButWada2", "ButWada6"},
     "Method 1",
     "99% safe, removes frames with min. or max. amplification flag",
     "explanation of Method 1 and Auto-use"},
    {{"Rmet21", "Rmet22"},
     {"Cuse21", "Cuse22"},
     {"ButWada3", "ButWada7"},
     "Method 2",
     "delete frames with almost equal amplification",
     "explanation of Method 2 and Auto-use"},
    {{"Rmet31", "Rmet32"},
     {"Cuse31", "Cuse32"},
     {"ButWada4", "ButWada8"},
     "Method 3",
     "detect the point where amplification starts to grows significantly",
     "explanation of Method 3 and Auto-use"},
    {{"Rlevel1", "Rlevel2"},
     {"Cuse41", "Cuse42"},
     {"ButWada9", "ButWada10"},
     "Level",
     "decode the end and cut where the sound reaches the level",
     "explanation of the level method and Auto-use"},
});
// Checks only the number of rows; their order against Method is not checked.
static_assert(kMethodRows.size() == kMethodCount && layout::kMethodRows == kMethodCount,
              "every method has its row of controls");

// An exclusive radio button cannot be unchecked on its own.
void SetChecked(QRadioButton* radio, bool checked) {
  // With auto-exclusivity off, setChecked(false) can uncheck the checked button, so no method
  // needs to be shown. The setting is then restored.
  radio->setAutoExclusive(false);
  radio->setChecked(checked);
  radio->setAutoExclusive(true);
}

}  // namespace

SideBox::SideBox(Side side, QWidget* parent)
    : QGroupBox(side == Side::Begin ? QStringLiteral("  Beginning  ") : QStringLiteral("  End  "), parent),
      side_(side) {
  const bool begin = side == Side::Begin;
  setObjectName(begin ? QStringLiteral("BoxLeft") : QStringLiteral("BoxRight"));
  setGeometry(begin ? layout::kBoxMargin : layout::kBoxMargin + layout::kSideBoxWidth + layout::kBoxGap,
              layout::kSideBoxTop, layout::kSideBoxWidth, layout::kSideBoxHeight);
  setAutoFillBackground(true);
  BuildTrimRows();
  BuildMethodRows();
  BuildLeaveRows();
  // Must come after the builders, because it connects to the widgets they create.
  Connect();
}

void SideBox::BuildTrimRows() {
  const bool begin = side_ == Side::Begin;
  lengthLabel_ = new QLabel(this);
  lengthLabel_->setGeometry(8, layout::kFirstRow, 118, layout::kRowHeight);
  trimBox_ = Named(new QLineEdit(this), begin ? "TrimBox1" : "TrimBox2");
  trimBox_->setGeometry(128, layout::kFirstRow, 94, layout::kRowHeight);
  lengthLabel_->setBuddy(trimBox_);
  // Set to true first so that ShowTrimUnit(false) does not return early: it still sets the label,
  // maximum length and hint for seconds.
  milliseconds_ = true;
  ShowTrimUnit(false);
  // The filter watches the box's focus events; see eventFilter.
  trimBox_->installEventFilter(this);

  for (size_t i = 0; i < kStepRows.size(); ++i) {
    const StepRow& row = kStepRows[i];
    // Each name pair holds the beginning and end names, picked by side.
    QPushButton* button = Named(new QPushButton(QString::fromUtf8(row.glyph), this), row.names[Index(side_)]);
    // Buttons are 52 px wide at a 54 px pitch. Example: column 3 starts at x = 8 + 162 = 170.
    button->setGeometry(8 + row.column * 54, layout::kStepRow, 52, layout::kRowHeight);
    // Reached by Tab (Space steps), but a click leaves the focus where it was.
    button->setFocusPolicy(Qt::TabFocus);
    SetHint(button, QString::fromLatin1(row.hint), hint::kDefault);
    stepButton_[i] = button;
  }
  // Tab goes through them from left to right.
  QWidget* previous = trimBox_;
  // Tab follows screen order (columns 0 to 3), not table order.
  for (const StepKind kind : {StepKind::SecondDown, StepKind::FrameDown, StepKind::FrameUp, StepKind::SecondUp}) {
    QWidget::setTabOrder(previous, stepButton_[static_cast<size_t>(kind)]);
    previous = stepButton_[static_cast<size_t>(kind)];
  }
}

void SideBox::BuildMethodRows() {
  const size_t s = Index(side_);
  for (size_t m = 0; m < kMethodRows.size(); ++m) {
    const MethodRow& row = kMethodRows[m];
    const int top = layout::kMethodRow + static_cast<int>(m) * layout::kMethodPitch;
    methodRadio_[m] = Named(new QRadioButton(QString::fromLatin1(row.caption), this), row.radioNames[s]);
    methodRadio_[m]->setGeometry(10, top, 96, layout::kRowHeight);
    SetHint(methodRadio_[m], QString::fromLatin1(row.hint), hint::kTrim);
    autoUse_[m] = Named(new QCheckBox(QStringLiteral("Auto-use"), this), row.useNames[s]);
    autoUse_[m]->setGeometry(108, top, 86, layout::kRowHeight);
    // Only the beginning side's Manual row speaks of a value; every other row speaks of a method.
    SetHint(autoUse_[m],
            m == Index(Method::Manual) && side_ == Side::Begin
                ? QStringLiteral("auto-apply this value on the next file you load")
                : QStringLiteral("auto-apply this method on the next file you load"),
            hint::kAutoUse);
    helpButton_[m] = Named(new QPushButton(QStringLiteral("?"), this), row.helpNames[s]);
    helpButton_[m]->setGeometry(198, top, 24, layout::kRowHeight);
    helpButton_[m]->setFocusPolicy(Qt::TabFocus);
    SetHint(helpButton_[m], QString::fromLatin1(row.helpHint), hint::kDefault);
  }
}

// "leave silence:" stands above its spin edit; the frames' seconds right of it.
void SideBox::BuildLeaveRows() {
  const bool begin = side_ == Side::Begin;
  auto* labLeave =
      Named(new QLabel(begin ? QStringLiteral("lea&ve silence:") : QStringLiteral("leave silen&ce:"), this),
            begin ? "LabLivL" : "LabLivR");
  labLeave->setGeometry(8, layout::kLeaveRow, layout::kSideBoxWidth - 16, layout::kCaptionHeight);
  SetHint(labLeave, QStringLiteral("preserve some silence"), hint::kDefault);
  spin_ = Named(new QSpinBox(this), begin ? "Spin1" : "Spin2");
  spin_->setGeometry(8, layout::kLeaveSpinRow, layout::kLeaveSpinWidth, layout::kRowHeight);
  // Frames of silence to keep, from 0 to 9999.
  spin_->setRange(0, 9999);
  SetHint(spin_, HintText(kSpinHint), hint::kSpin);
  labLeave->setBuddy(spin_);
  labFrames_ = Named(new QLabel(QStringLiteral("frames = 0 s"), this), begin ? "LabFraL" : "LabFraR");
  labFrames_->setGeometry(layout::kLeaveSecondsLeft, layout::kLeaveSpinRow,
                          layout::kSideBoxWidth - 8 - layout::kLeaveSecondsLeft, layout::kRowHeight);
  QFont small = labFrames_->font();
  // The seconds label uses 85% of the current point size.
  small.setPointSizeF(small.pointSizeF() * 0.85);
  labFrames_->setFont(small);
  auto* labRecommended =
      Named(new QLabel(begin ? QStringLiteral("(recommended: 2-10)") : QStringLiteral("(recommended: 8-40)"), this),
            begin ? "LabRecomL" : "LabRecomR");
  labRecommended->setGeometry(8, layout::kRecommendRow, 214, layout::kRowHeight);
  SetHint(labRecommended, QStringLiteral("preserve some silence"), hint::kRecommended);

  labSum_ = Named(new QLabel(QStringLiteral("\u03A3"), this), begin ? "LabSumL" : "LabSumR");
  labSum_->setGeometry(0, layout::kTotalRow, layout::kSumWidth, layout::kRowHeight);
  labTotal_ = Named(new QLabel(QStringLiteral("trim: - s"), this), begin ? "LabTotL" : "LabTotR");
  labTotal_->setGeometry(layout::kSumWidth, layout::kTotalRow, 200, layout::kRowHeight);
}

void SideBox::Connect() {
  connect(trimBox_, &QLineEdit::textChanged, this, [this](const QString& text) {
    // While typingHeld_ is set, text changes emit no trimTyped.
    if (!typingHeld_) emit trimTyped(text);
  });
  connect(trimBox_, &QLineEdit::returnPressed, this, &SideBox::trimEntered);
  for (size_t i = 0; i < stepButton_.size(); ++i) {
    const auto kind = static_cast<StepKind>(i);
    connect(stepButton_[i], &QPushButton::clicked, this, [this, kind] { emit stepClicked(kind); });
    connect(stepButton_[i], &QPushButton::pressed, this, [this, kind] { emit stepPressed(kind); });
    connect(stepButton_[i], &QPushButton::released, this, &SideBox::stepReleased);
  }
  for (const Method m : kMethods) {
    connect(methodRadio_[Index(m)], &QRadioButton::clicked, this, [this, m] { emit methodClicked(m); });
    connect(autoUse_[Index(m)], &QCheckBox::clicked, this,
            [this, m](bool checked) { emit autoUseClicked(m, checked); });
    connect(helpButton_[Index(m)], &QPushButton::clicked, this, [this, m] { emit helpClicked(m); });
  }
  // Fires on user edits. ShowLeaveFrames blocks this signal, so it updates the seconds label
  // itself.
  connect(spin_, &QSpinBox::valueChanged, this, [this](int frames) {
    ShowLeaveSeconds();
    emit leaveChanged(frames);
  });
}

void SideBox::ShowTrimUnit(bool milliseconds) {
  // Setting the same unit again changes nothing.
  if (milliseconds == milliseconds_) return;
  milliseconds_ = milliseconds;
  const bool begin = side_ == Side::Begin;
  const QString unit = milliseconds ? QStringLiteral("ms") : QStringLiteral("s");
  lengthLabel_->setText((begin ? QStringLiteral("S&ilence length [") : QStringLiteral("Sil&ence length [")) + unit +
                        QStringLiteral("]:"));
  // Milliseconds to the sample need room for hours of them ("12345678.91"); seconds keep their six
  // characters.
  trimBox_->setMaxLength(milliseconds ? 12 : 6);
  const QString where = begin ? QStringLiteral("beginning") : QStringLiteral("end");
  SetHint(trimBox_,
          milliseconds
              ? QStringLiteral("the value (in milliseconds, to the sample) to be trimmed from the file ") + where
              : QStringLiteral("the value (in seconds) to be trimmed from the file ") + where,
          hint::kTrim);
}

void SideBox::ShowTrimText(const QString& text) {
  // Same text: nothing is set, so the caret and selection stay where they are. The blocker keeps a
  // text set by the program from emitting trimTyped.
  if (trimBox_->text() == text) return;
  const QSignalBlocker quiet(trimBox_);
  trimBox_->setText(text);
}

void SideBox::ShowMethod(std::optional<Method> method) {
  // std::nullopt matches no method, so every radio button ends up unchecked.
  for (const Method m : kMethods) SetChecked(methodRadio_[Index(m)], m == method);
  // The group is one Tab stop: the checked button, or the first while none is.
  const Method stop = method.value_or(Method::Manual);
  // ClickFocus on the other buttons keeps them out of the Tab chain while still letting a click
  // focus them.
  for (const Method m : kMethods) methodRadio_[Index(m)]->setFocusPolicy(m == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

void SideBox::ShowAutoUse(std::optional<Method> method) {
  // std::nullopt clears every Auto-use box.
  for (const Method m : kMethods) autoUse_[Index(m)]->setChecked(m == method);
}

void SideBox::ShowLeaveFrames(int frames) {
  // Blocked so that a value set by the program emits no leaveChanged.
  const QSignalBlocker quiet(spin_);
  spin_->setValue(frames);
  ShowLeaveSeconds();
}

void SideBox::ShowLeaveTiming(FrameTiming timing) {
  // Stored for every later seconds text, including ones triggered by spin edits.
  leaveTiming_ = timing;
  ShowLeaveSeconds();
}

int SideBox::LeaveFrames() const { return spin_->value(); }

void SideBox::ShowLeaveSeconds() {
  labFrames_->setText(QStringLiteral("frames = ") +
                      QString::fromStdString(FramesToSecondsText(spin_->value(), leaveTiming_)) + QStringLiteral(" s"));
}

// Leaves the enabled state of the total and the sum sign unchanged.
void SideBox::ShowTotal(const QString& text) {
  labTotal_->setText(text);
  CentreTotal();
}

void SideBox::ShowTotal(const QString& text, bool enabled) {
  labTotal_->setText(text);
  labTotal_->setEnabled(enabled);
  CentreTotal();
  labSum_->setEnabled(enabled);
}

// Measured in the main window's font: the sum sign and the text are centred together.
void SideBox::CentreTotal() {
  const QFontMetrics metrics(window()->font());
  const int textWidth = metrics.horizontalAdvance(labTotal_->text());
  // Example: a 230 px box, 100 px of text and a 20 px sum sign give left = (230 - 120) / 2 = 55.
  const int left = (width() - (textWidth + layout::kSumWidth)) / 2;
  labSum_->move(left, labSum_->y());
  // The label is the measured text width plus 4 px, starting just right of the sum sign.
  labTotal_->setGeometry(left + layout::kSumWidth, labTotal_->y(), textWidth + 4, labTotal_->height());
}

void SideBox::ShowBusyCursor(bool busy) {
  // Only the box itself, the trim box, the spin box and the method radio buttons get the cursor;
  // other child widgets keep their own.
  std::vector<QWidget*> widgets = {this, trimBox_, spin_};
  widgets.insert(widgets.end(), methodRadio_.begin(), methodRadio_.end());
  for (QWidget* widget : widgets) {
    if (busy) {
      widget->setCursor(Qt::WaitCursor);
    } else {
      widget->unsetCursor();
    }
  }
}

void SideBox::FocusTrimBox() {
  // Focus is left alone while the box is hidden or disabled.
  if (trimBox_->isVisible() && trimBox_->isEnabled()) trimBox_->setFocus();
}

// The trim box never selects its text on entering; the beginning box puts the caret at the end.
bool SideBox::eventFilter(QObject* watched, QEvent* event) {
  // Leaving the trim box emits trimLeft, whichever way the focus went.
  if (watched == trimBox_ && event->type() == QEvent::FocusOut) emit trimLeft();
  if (watched == trimBox_ && event->type() == QEvent::FocusIn) {
    const bool toEnd = side_ == Side::Begin;
    QLineEdit* box = trimBox_;
    // Deferred to the event loop because QLineEdit's own focus-in handling runs after this filter
    // and may select the text. Giving the box as the context drops the call if the box is gone by
    // then.
    QTimer::singleShot(0, box, [box, toEnd] {
      box->deselect();
      if (toEnd) box->end(false);
    });
  }
  // The event is always passed on and never consumed, so the line edit still handles its focus
  // itself.
  return QGroupBox::eventFilter(watched, event);
}

}  // namespace tarnwick::ui
