// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/multi_save_form.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

#include "common/message_box.h"
#include "ui/click_label.h"
#include "ui/file_dialogs.h"
#include "ui/qt_user_port.h"
#include "ui/secondary_forms.h"

namespace tarnwick::ui {
namespace {

// Gap in pixels between the dialog's edges and its controls, and the top offset of the first row.
constexpr int kMargin = 8;
// The three folder labels start this many pixels right of the radio buttons, so each reads as
// belonging to the choice above it.
constexpr int kLabelIndent = 20;

// An empty path counts as missing without asking the file system; a path to a plain file also
// fails, because only a directory passes isDir().
bool FolderExists(const std::string& folder) {
  return !folder.empty() && QFileInfo(QString::fromStdString(folder)).isDir();
}

// The captions are UTF-8, and each '&' marks the keyboard mnemonic of the letter after it.
QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

TMultiSaveForm::TMultiSaveForm(AppOptions& options, QWidget* parent) : QDialog(parent), options_(options) {
  setObjectName(QStringLiteral("MultiSaveForm"));
  setWindowTitle(QStringLiteral(" Batch processing \"save as\" prompt"));
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(false);

  // Entry 0 is empty so that each caption's index equals its button number, the same numbering rb_
  // and BatchSaveMode use.
  const std::array<const char*, 7> captions = {"",
                                               "s&ave to the same folder appending \" (&1)\" to filename",
                                               "save &to the same folder appending \".&trimmed\" to filename",
                                               "&save to:",
                                               "s&ave to the folder:",
                                               "sa&ve to the folder:",
                                               "&over&write existing files"};
  for (int number = 1; number <= 6; ++number) {
    rb_[number] = new QRadioButton(Text(captions[number]), this);
    rb_[number]->setObjectName(QStringLiteral("Rb%1").arg(number));
    // Only clicked is connected, not toggled, so setChecked calls made by the code itself never
    // reach Rb1Click; only the user's own choices do.
    connect(rb_[number], &QRadioButton::clicked, this, [this, number] { Rb1Click(number); });
  }
  rb_[3]->setToolTip(QStringLiteral("click the folder button to choose batch save folder"));
  rb_[4]->setToolTip(QStringLiteral("last known manual save folder"));
  rb_[5]->setToolTip(QStringLiteral("the predefined same-name save folder"));

  ButDir_ = new QPushButton(QStringLiteral("..."), this);
  ButDir_->setObjectName(QStringLiteral("ButDir"));
  connect(ButDir_, &QPushButton::clicked, this, [this] { ButDirClick(); });

  // Every folder label gets a sunken panel filled with the palette's Light colour, so it stands
  // apart from the dialog background.
  const auto makeLabel = [this](const char* name, const char* hint) {
    auto* label = new ClickLabel(this);
    label->setObjectName(QString::fromLatin1(name));
    label->setToolTip(QString::fromLatin1(hint));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAutoFillBackground(true);
    QPalette light = label->palette();
    light.setColor(QPalette::Window, light.color(QPalette::Light));
    label->setPalette(light);
    return label;
  };
  LabDirNew_ = makeLabel("LabDirNew", "batch save folder");
  LabDirOld_ = makeLabel("LabDirOld", "last known manual save folder");
  LabSameDir_ = makeLabel("LabSameDir", "the predefined same-name save folder");
  connect(LabDirNew_, &ClickLabel::doubleClicked, this, [this] { ShowLabelText(LabDirNew_, "batch save folder"); });
  connect(LabDirOld_, &ClickLabel::doubleClicked, this, [this] { ShowLabelText(LabDirOld_, "manual save folder"); });
  // The other two labels answer a double click through ClickLabel's signal, but this one is
  // watched in eventFilter, so a single release is enough.
  LabSameDir_->installEventFilter(this);  // a single click shows this one

  rg1_ = new QGroupBox(QStringLiteral(" If no changes to a file should be made: "), this);
  rg1_->setObjectName(QStringLiteral("rg1"));
  // The button ids 0..2 are the values stored in NoChangeMode, so checkedId() can be written back
  // without translation.
  rg1Group_ = new QButtonGroup(this);
  auto* groupLayout = new QVBoxLayout(rg1_);
  const std::array<const char*, 3> items = {"&Never write the output file",
                                            "Omit writing only in \"overwrite e&xisting files\" mode",
                                            "Always write the output f&ile"};
  for (int i = 0; i < 3; ++i) {
    rg1Item_[i] = new QRadioButton(Text(items[i]), rg1_);
    rg1Item_[i]->setObjectName(QStringLiteral("rg1Item%1").arg(i));
    rg1Group_->addButton(rg1Item_[i], i);
    groupLayout->addWidget(rg1Item_[i]);
  }

  ButOk_ = new QPushButton(QStringLiteral("O&K"), this);
  ButOk_->setObjectName(QStringLiteral("ButOk"));
  // Enter in the dialog presses OK, which still checks OkEnable before accepting.
  ButOk_->setDefault(true);
  connect(ButOk_, &QPushButton::clicked, this, [this] { ButOkClick(); });
  ButCancel_ = new QPushButton(QStringLiteral("cancel"), this);
  ButCancel_->setObjectName(QStringLiteral("ButCancel"));
  connect(ButCancel_, &QPushButton::clicked, this, [this] { ButCancelClick(); });

  // Geometry depends on sizeHint values, so it is set only after every control exists.
  LayOut();
  // Restores the position that done() saved the last time the dialog closed.
  PlaceFromSettings(*this, options_.MultiSaveLeft, options_.MultiSaveTop);
}

TMultiSaveForm::~TMultiSaveForm() = default;

void TMultiSaveForm::SetServices(MultiSaveServices services) { services_ = std::move(services); }

// Places the controls from their natural sizes: one column, each folder label under its button.
void TMultiSaveForm::LayOut() {
  int y = kMargin;
  // The widest fixed caption sets the column width shared by the first two choices, the folder
  // labels and the group box.
  const int column = rb_[2]->sizeHint().width();
  const auto place = [&y](QWidget* widget, int x, int width) {
    const int height = widget->sizeHint().height();
    widget->setGeometry(x, y, width, height);
    // Each placed widget moves the cursor down by its own height plus a two-pixel gap.
    y += height + 2;
  };
  place(rb_[1], kMargin, column);
  place(rb_[2], kMargin, column);
  // The folder button is aligned with the top of rb_[3], so that row's y is remembered before
  // place() moves past it.
  const int dirButtonTop = y;
  place(rb_[3], kMargin, rb_[3]->sizeHint().width());
  // Read after place() has set rb_[3]'s geometry, so the button is 4 pixels taller than that row
  // and sits 2 pixels above it.
  const int buttonSize = rb_[3]->height() + 4;
  ButDir_->setGeometry(kMargin + rb_[3]->width() + 6, dirButtonTop - 2, buttonSize + 8, buttonSize);
  // The next row starts below whichever is lower, the radio row or the folder button.
  y = std::max(y, ButDir_->geometry().bottom() + 3);
  // Labels are indented but end at the same right edge as the full-width controls.
  const int labelWidth = column - kLabelIndent;
  place(LabDirNew_, kMargin + kLabelIndent, labelWidth);
  place(rb_[4], kMargin, rb_[4]->sizeHint().width());
  place(LabDirOld_, kMargin + kLabelIndent, labelWidth);
  place(rb_[5], kMargin, rb_[5]->sizeHint().width());
  place(LabSameDir_, kMargin + kLabelIndent, labelWidth);
  place(rb_[6], kMargin, rb_[6]->sizeHint().width());
  y += 4;
  rg1_->setGeometry(kMargin, y, column, rg1_->sizeHint().height());
  y += rg1_->height() + 10;
  const QSize buttonHint = ButOk_->sizeHint();
  // Cancel is right-aligned to the column, and OK sits 8 pixels left of it; both take OK's natural
  // size.
  ButCancel_->setGeometry(kMargin + column - buttonHint.width(), y, buttonHint.width(), buttonHint.height());
  ButOk_->setGeometry(ButCancel_->x() - 8 - buttonHint.width(), y, buttonHint.width(), buttonHint.height());
  // Fixes the size here and again on every showing, so the user cannot resize the dialog.
  setFixedSize(ExpectedClientSize());
}

QSize TMultiSaveForm::ExpectedClientSize() const {
  // Width is the advance of "8A" plus rb_[2]'s width, so it depends on LayOut having already given
  // rb_[2] its geometry.
  const int width = QFontMetrics(font()).horizontalAdvance(QStringLiteral("8A")) + rb_[2]->width();
  // For example, a 24-pixel OK button at y 300 gives 36 + 300 = 336.
  const int height = static_cast<int>(std::nearbyint(ButOk_->height() * 1.5)) + ButOk_->y();
  return {width, height};
}

void TMultiSaveForm::OpenPrompt() {
  // Set before show() because the dialog is modeless: show() returns at once, and the batch polls
  // PromptOpen() until done() clears it.
  promptOpen_ = true;
  show();
  raise();
  activateWindow();
}

void TMultiSaveForm::showEvent(QShowEvent* event) {
  // Runs on every showing; FormActivate itself decides whether the controls need to be set up
  // again.
  QDialog::showEvent(event);
  FormActivate();
}

void TMultiSaveForm::FormActivate() {
  setFixedSize(ExpectedClientSize());
  // Without a RequestSetup() since the last showing, the user's current choices stay untouched.
  if (!promptNeedsSetup_) return;
  promptNeedsSetup_ = false;
  promptConfirmed_ = false;
  // An unknown stored value falls back to 1, the middle "overwrite mode only" choice, so indexing
  // rg1Item_ stays in range.
  if (options_.NoChangeMode > 2) options_.NoChangeMode = 1;
  rg1Item_[options_.NoChangeMode]->setChecked(true);
  // An unknown or empty mode becomes 1. ShowFolderLabel may still reset it to 0 below, for example
  // mode 3 with no batch folder.
  if (options_.BatchSaveMode == 0 || options_.BatchSaveMode > 6) options_.BatchSaveMode = 1;
  ShowFolderLabel(LabDirNew_, options_.BatchSaveDir, QStringLiteral("- NOT SPECIFIED YET -"), rb_[3], 3);
  ShowFolderLabel(LabDirOld_, options_.LastSaveDir, QStringLiteral("- undefined, disabled -"), rb_[4], 4);
  ShowFolderLabel(LabSameDir_, options_.SameNameDir, QStringLiteral("- undefined, disabled -"), rb_[5], 5);
  // Unchecking needs exclusivity off for a moment: with mode 0 no button is checked.
  for (int number = 1; number <= 6; ++number) {
    rb_[number]->setAutoExclusive(false);
    rb_[number]->setChecked(number == options_.BatchSaveMode);
    rb_[number]->setAutoExclusive(true);
  }
  // With mode 0 nothing is chosen, so OK stays off until a click picks a choice.
  ButOk_->setEnabled(options_.BatchSaveMode != 0);
  // Focus goes to the chosen button, or to the first one when nothing is chosen.
  rb_[options_.BatchSaveMode != 0 ? options_.BatchSaveMode : 1]->setFocus();
}

// An existing folder is shown (its end visible when it is too long); otherwise the placeholder,
// and the choice that needed the folder is dropped.
void TMultiSaveForm::ShowFolderLabel(ClickLabel* label, const std::string& folder, const QString& placeholder,
                                     QRadioButton* button, int number) {
  if (FolderExists(folder)) {
    const QString text = QString::fromStdString(folder);
    // A path that fits is left-aligned; a longer one is right-aligned so its last folder names
    // stay visible.
    const bool fits = label->fontMetrics().horizontalAdvance(text) <= label->contentsRect().width();
    label->setEnabled(true);
    label->setText(text);
    label->setAlignment((fits ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    button->setEnabled(true);
    return;
  }
  label->setEnabled(false);
  label->setText(placeholder);
  label->setAlignment(Qt::AlignCenter);
  button->setEnabled(false);
  // Only the mode that depends on this folder is cleared; other modes are kept.
  if (options_.BatchSaveMode == number) options_.BatchSaveMode = 0;
}

void TMultiSaveForm::OkEnable() {
  const uint8_t mode = options_.BatchSaveMode;
  // Modes 3, 4 and 5 need their folder to exist right now; for example, mode 4 with an empty
  // LastSaveDir disables OK.
  const bool missing = (mode == 3 && !FolderExists(options_.BatchSaveDir)) ||
                       (mode == 4 && !FolderExists(options_.LastSaveDir)) ||
                       (mode == 5 && !FolderExists(options_.SameNameDir));
  ButOk_->setEnabled(!missing && mode != 0);
}

int TMultiSaveForm::Ask(const std::string& text, uint16_t style, const std::string& caption) {
  // A port from the main window wins. Otherwise one QtUserPort is created on first use and kept
  // for later questions.
  if (services_.port != nullptr) return ShowMessageBox(*services_.port, text, style, caption);
  if (!ownPort_) ownPort_ = std::make_unique<QtUserPort>(ownFlags_, this);
  return ShowMessageBox(*ownPort_, text, style, caption);
}

void TMultiSaveForm::Rb1Click(int number) {
  // Set while a refused choice is being put back and events are pumped, so a click arriving then
  // does not re-enter.
  if (promptSwitching_) return;
  const uint8_t oldMode = options_.BatchSaveMode;
  options_.BatchSaveMode = static_cast<uint8_t>(number);
  OkEnable();
  // Only switching to overwrite from another mode asks; clicking overwrite again while it is
  // already set does not.
  if (number != 6 || oldMode == 6) return;
  const int answer =
      Ask("HIGHLY NOT RECOMMENDED\r\n\nAre you sure you know what you're doing?\r\nAny program malfunction will cause "
          "the loss of original files.\r\nProceed (press YES) on your own risk.",
          MessageStyle::DiscouragedQuestion, "Warning");
  // Yes keeps mode 6; any other answer restores the previous mode and its check mark.
  if (answer == MessageAnswer::Yes) return;
  options_.BatchSaveMode = oldMode;
  promptSwitching_ = true;
  // Exclusivity is lifted so rb_[6] can be unchecked even when the old mode was 0 and no other
  // button takes the check.
  rb_[6]->setAutoExclusive(false);
  rb_[6]->setChecked(false);
  rb_[6]->setAutoExclusive(true);
  if (oldMode >= 1 && oldMode <= 6) rb_[oldMode]->setChecked(true);
  ButCancel_->setFocus();
  // Lets the pending click and focus events settle while promptSwitching_ still blocks re-entry.
  QCoreApplication::processEvents();
  promptSwitching_ = false;
  OkEnable();
}

void TMultiSaveForm::ButDirClick() {
  const QString title = QStringLiteral("folder dialog");
  const QString start = QString::fromStdString(options_.LastSaveDir);
  QString chosen;
  if (services_.dialogs != nullptr) {
    // The dialog starts in the manual save folder rather than the current batch folder.
    chosen = services_.dialogs->ChooseFolder(this, title, start);
  } else {
    chosen = MakeQtFileDialogs()->ChooseFolder(this, title, start);
  }
  // An empty result means the dialog was cancelled; the batch folder and mode stay as they were.
  if (chosen.isEmpty()) return;
  options_.BatchSaveDir = chosen.toStdString();
  // The path is stored even if it does not exist, but the label and mode change only for an
  // existing folder.
  if (!FolderExists(options_.BatchSaveDir)) return;
  // The placeholder is never shown here, because the folder was just checked to exist.
  ShowFolderLabel(LabDirNew_, options_.BatchSaveDir, QString(), rb_[3], 3);
  if (services_.writeSettings) services_.writeSettings();
  // Choosing a folder also selects "save to:"; setChecked does not fire clicked, so the mode is
  // set directly afterwards.
  rb_[3]->setChecked(true);
  options_.BatchSaveMode = 3;
  OkEnable();
}

void TMultiSaveForm::ButOkClick() {
  // The folder is checked again, because it may have vanished since the dialog was shown.
  OkEnable();
  if (!ButOk_->isEnabled()) return;
  // With no item checked, checkedId() is -1, which is stored as 0, "Never write".
  options_.NoChangeMode = static_cast<uint8_t>(std::max(0, rg1Group_->checkedId()));
  promptConfirmed_ = true;
  accept();
}

void TMultiSaveForm::ButCancelClick() {
  options_.BatchSaveMode = 0;
  // reject() leads to done(), which also clears the mode because the prompt was not confirmed.
  reject();
}

void TMultiSaveForm::ShowLabelText(ClickLabel* label, const std::string& caption) {
  Ask(label->text().toStdString(), MessageStyle::Information, caption);
}

bool TMultiSaveForm::eventFilter(QObject* watched, QEvent* event) {
  // Only the release of an enabled label counts, so the placeholder of a missing folder is not
  // shown.
  if (watched == LabSameDir_ && event->type() == QEvent::MouseButtonRelease && LabSameDir_->isEnabled()) {
    ShowLabelText(LabSameDir_, "predefined save folder");
  }
  // The event continues to the label after the text is shown.
  return QDialog::eventFilter(watched, event);
}

// Every way of closing (OK, cancel, Esc, the close button) comes through here.
void TMultiSaveForm::done(int result) {
  options_.MultiSaveLeft = x();
  options_.MultiSaveTop = y();
  // Clearing this ends the batch's wait on PromptOpen().
  promptOpen_ = false;
  // Any close other than a successful OK leaves BatchSaveMode at 0.
  if (!promptConfirmed_) options_.BatchSaveMode = 0;
  QDialog::done(result);
}

}  // namespace tarnwick::ui
