// SPDX-License-Identifier: GPL-3.0-or-later
// The controls of the main window, their names, captions, hints and places, and the menus.
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include "ui/click_label.h"
#include "ui/main_form.h"
#include "ui/main_form_layout.h"

namespace tarnwick::ui {
namespace {

// Display times of the hints, in milliseconds, by the kind of control they sit on.
constexpr int kHintDefault = 2500;
constexpr int kHintInfo = 4568;
constexpr int kHintFilename = 3203;
constexpr int kHintRecommended = 3417;
constexpr int kHintTrim = 4808;
constexpr int kHintAutoUse = 3024;
constexpr int kHintRemoval = 3001;
constexpr int kHintSpin = 4500;

const char* const kSpinHint = "enter the value w/ keyboard\r\nor use the arrows to alter it";
const char* const kExactHint = "no click at the cut, the right length in every player";
// Shown by Shift+F1 on the item, as the "?" buttons show theirs.
const char* const kExactHelp =
    "Sample-exact output:\r\n\nA frame may borrow bytes from the frames before it, and\r\nits sound overlaps "
    "with the frame in front. Cutting whole\r\nframes takes both away: a click where the audio begins.\r\n\n"
    "With this option Tarnwick puts them back, hidden from the\r\nplayer, and writes a gapless info tag, so that "
    "players\r\nstart and stop exactly at the kept audio.\r\n\nThe save tells the play length in samples.";

QString HintText(const char* text) {
  QString hint = QString::fromUtf8(text);
  hint.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return hint;
}

template <typename T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

QAction* NamedAction(QMenu* menu, const char* name, const QString& caption) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(QString::fromLatin1(name));
  return action;
}

}  // namespace

void Tmainform::SetHint(QWidget* widget, const QString& hint, int durationMs) {
  widget->setToolTip(hint);
  widget->setToolTipDuration(durationMs);
}

void Tmainform::BuildMenus() {
  QMenuBar* bar = menuBar();

  filemenu_ = Named(bar->addMenu(QStringLiteral(" &File ")), "filemenu");
  filemenu_->setToolTipsVisible(true);  // the recent items' full paths
  loadmenu_ = NamedAction(filemenu_, "loadmenu", QStringLiteral("&Open"));
  reloadmenu_ = NamedAction(filemenu_, "reloadmenu", QStringLiteral("&Reopen"));
  savemenu_ = NamedAction(filemenu_, "savemenu", QStringLiteral("&Save"));
  CloseMenu_ = NamedAction(filemenu_, "CloseMenu", QStringLiteral("&Close (not required)"));
  filemenu_->addSeparator();
  const std::array<const char*, 5> recentNames = {"N11", "N21", "N31", "N41", "N51"};
  for (size_t k = 0; k < recentItem_.size(); ++k) {
    recentItem_[k] = NamedAction(filemenu_, recentNames[k], QStringLiteral("%1.").arg(k + 1));
  }

  optmenu_ = Named(bar->addMenu(QStringLiteral(" &Options ")), "optmenu");
  QMenu* errorMenu = Named(optmenu_->addMenu(QStringLiteral(" &On processing &error...")), "MenuError");
  errorItem_[0] = NamedAction(errorMenu, "MenuFail", QStringLiteral(" &Fail"));
  errorItem_[1] = NamedAction(errorMenu, "MenuPrompt", QStringLiteral(" &Prompt"));
  errorItem_[2] = NamedAction(errorMenu, "MenuTry", QStringLiteral(" &Try to continue"));
  QMenu* saveMenu = Named(optmenu_->addMenu(QStringLiteral(" &Save as...")), "MenuSaveName");
  saveNameItem_[0] =
      NamedAction(saveMenu, "SaveName1", QStringLiteral(" Prompt (choose path/filename using the dialog box)"));
  saveNameItem_[3] = NamedAction(saveMenu, "SaveName4",
                                 QStringLiteral(" Same filename, different folder (click here for the dialog box)"));
  saveNameItem_[1] = NamedAction(saveMenu, "SaveName2", QStringLiteral(" Append \" (1)\" to the original path/filename"));
  saveNameItem_[2] =
      NamedAction(saveMenu, "SaveName3", QStringLiteral(" Append \".trimmed\" to the original path/filename"));
  QMenu* multiMenu = Named(optmenu_->addMenu(QStringLiteral(" Play &multiple files using...")), "MenuMultiUsing");
  MenuDefCall_ =
      NamedAction(multiMenu, "MenuDefCall", QStringLiteral(" &Multiple parameters call of the registered player"));
  MenuM3u_ = NamedAction(multiMenu, "MenuM3u", QStringLiteral(" A &temporary m3u list"));
  QMenu* rememberMenu = Named(optmenu_->addMenu(QStringLiteral(" Remember &Leave silence parameters")), "MenuRemLeave");
  rememberItem_[0] = NamedAction(rememberMenu, "MenuRemNever", QStringLiteral(" Never (always reset to zero)"));
  rememberItem_[1] =
      NamedAction(rememberMenu, "MenuRemSession", QStringLiteral(" During a session (when loading new file[s])"));
  rememberItem_[2] =
      NamedAction(rememberMenu, "MenuRemAlways", QStringLiteral(" Always (when the application is restarted)"));
  MenuAutoRem_ =
      NamedAction(optmenu_, "MenuAutoRem", QStringLiteral(" Automatically check &Remove RIFF && unknown data"));
  MenuAutoIncSub_ = NamedAction(optmenu_, "MenuAutoIncSub",
                                QStringLiteral(" &Include subfolders in folder drag && drop operations"));
  MenuExact_ = NamedAction(optmenu_, "MenuExact", QStringLiteral(" Sample-e&xact output (gapless)"));
  MenuExact_->setToolTip(HintText(kExactHint));
  MenuExact_->setWhatsThis(HintText(kExactHelp));
  optmenu_->setToolTipsVisible(true);  // only the items given a hint show one
  for (QAction* item : errorItem_) item->setCheckable(true);
  for (QAction* item : saveNameItem_) item->setCheckable(true);
  for (QAction* item : rememberItem_) item->setCheckable(true);
  MenuDefCall_->setCheckable(true);
  MenuM3u_->setCheckable(true);
  MenuAutoRem_->setCheckable(true);
  MenuAutoIncSub_->setCheckable(true);
  MenuExact_->setCheckable(true);

  menuplaytop_ = Named(bar->addMenu(QStringLiteral(" Pla&y ")), "menuplaytop");
  playsrcmenu_ = NamedAction(menuplaytop_, "playsrcmenu", QStringLiteral("Play &source (loaded file)"));
  playmenu_ = NamedAction(menuplaytop_, "playmenu", QStringLiteral("Play &target (saved file)"));
  PlayPreviewMenu_ = NamedAction(menuplaytop_, "PlayPreviewMenu", QStringLiteral("Play pre&view"));
  PlayMulLoadMenu_ = NamedAction(menuplaytop_, "PlayMulLoadMenu", QStringLiteral("Play &multiple loaded files"));
  PlayMulSaveMenu_ = NamedAction(menuplaytop_, "PlayMulSaveMenu", QStringLiteral("Play multiple s&aved files"));

  aboutmenu_ = Named(bar->addMenu(QStringLiteral(" I&nfo ")), "aboutmenu");
  MenuAbout_ = NamedAction(aboutmenu_, "MenuAbout", QStringLiteral("About"));

  // The two popup menus of the play buttons.
  Popm1_ = Named(new QMenu(this), "Popm1");
  MenuPrev1_ = NamedAction(Popm1_, "MenuPrev1", QStringLiteral("Play pre&view"));
  MenuQue1_ = NamedAction(Popm1_, "MenuQue1", QStringLiteral("Play &multiple loaded files"));
  Popm2_ = Named(new QMenu(this), "Popm2");
  MenuPrev2_ = NamedAction(Popm2_, "MenuPrev2", QStringLiteral("Play pre&view"));
  MenuQue2_ = NamedAction(Popm2_, "MenuQue2", QStringLiteral("Play &multiple saved files"));
}

void Tmainform::BuildTopRow(QWidget* client) {
  const std::array<std::pair<const char*, const char*>, 5> buttons = {{{"openbut", "&Load"},
                                                                       {"reloadbut", "&Reload"},
                                                                       {"savebut", "&Save"},
                                                                       {"playsrcbut", "&Play source"},
                                                                       {"playbut", "Play &target"}}};
  const std::array<const char*, 5> hints = {"open a file or files", "reopen the last opened file[s] (cancel changes)",
                                            "save changes to a file or files", "play the last opened source file(s)",
                                            "play the last saved target file(s)"};
  std::array<QPushButton*, 5> made{};
  for (size_t i = 0; i < buttons.size(); ++i) {
    made[i] = Named(new QPushButton(QString::fromLatin1(buttons[i].second), client), buttons[i].first);
    made[i]->setGeometry(static_cast<int>(i) * layout::kButtonWidth, 0, layout::kButtonWidth, layout::kButtonHeight);
    made[i]->setFocusPolicy(Qt::TabFocus);
    SetHint(made[i], QString::fromLatin1(hints[i]), kHintDefault);
  }
  openbut_ = made[0];
  reloadbut_ = made[1];
  savebut_ = made[2];
  playsrcbut_ = made[3];
  playbut_ = made[4];
  playsrcbut_->setContextMenuPolicy(Qt::CustomContextMenu);
  playbut_->setContextMenuPolicy(Qt::CustomContextMenu);

  LabFilename_ = Named(new ClickLabel(client), "LabFilename");
  LabFilename_->setGeometry(layout::kTextLeft, layout::kFilenameTop, layout::kTextWidth, layout::kLabelHeight);
  LabFilename_->setToolTipDuration(kHintFilename);
  pbar_ = Named(new QProgressBar(client), "pbar");
  pbar_->setGeometry(LabFilename_->geometry());
  pbar_->setRange(0, 100);
  pbar_->setTextVisible(false);
  pbar_->hide();
  LabInfo_ = Named(new ClickLabel(QStringLiteral("no file loaded"), client), "LabInfo");
  LabInfo_->setGeometry(layout::kTextLeft, layout::kInfoTop, layout::kTextWidth, layout::kLabelHeight);
  LabInfo_->setToolTipDuration(kHintInfo);
}

void Tmainform::BuildSideBox(QWidget* client, Side side) {
  const bool begin = side == Side::Begin;
  auto name = [side](const char* beginName, const char* endName) { return side == Side::Begin ? beginName : endName; };
  QGroupBox* box = Named(new QGroupBox(begin ? QStringLiteral("  Beginning  ") : QStringLiteral("  End  "), client),
                         name("BoxLeft", "BoxRight"));
  box->setGeometry(begin ? layout::kBoxMargin : layout::kBoxMargin + layout::kSideBoxWidth + layout::kBoxGap,
                   layout::kSideBoxTop, layout::kSideBoxWidth, layout::kSideBoxHeight);
  box->setAutoFillBackground(true);
  sideBox_[Index(side)] = box;

  auto* lengthLabel = new QLabel(begin ? QStringLiteral("S&ilence length [s]:") : QStringLiteral("Sil&ence length [s]:"), box);
  lengthLabel->setGeometry(8, layout::kFirstRow, 118, layout::kRowHeight);
  trimBox_[Index(side)] = Named(new QLineEdit(box), name("TrimBox1", "TrimBox2"));
  trimBox_[Index(side)]->setGeometry(128, layout::kFirstRow, 94, layout::kRowHeight);
  trimBox_[Index(side)]->setMaxLength(6);
  lengthLabel->setBuddy(trimBox_[Index(side)]);
  SetHint(trimBox_[Index(side)],
          begin ? QStringLiteral("the value (in seconds) to be trimmed from the file beginning")
                : QStringLiteral("the value (in seconds) to be trimmed from the file end"),
          kHintTrim);

  // Frame up, frame down, second up, second down; laid out as  «  ‹  ›  »
  const std::array<std::array<const char*, 2>, 4> stepNames = {
      {{"cmfrup0", "cmfrup1"}, {"cmfrdn0", "cmfrdn1"}, {"cmsecup0", "cmsecup1"}, {"cmsecdn0", "cmsecdn1"}}};
  const std::array<const char*, 4> stepHints = {"increase by one frame", "decrease by one frame",
                                                "increase by approximately one second",
                                                "decrease by approximately one second"};
  const std::array<const char*, 4> stepGlyphs = {"\u203A", "\u2039", "\u00BB", "\u00AB"};
  const std::array<int, 4> stepColumn = {2, 1, 3, 0};
  for (size_t i = 0; i < 4; ++i) {
    QPushButton* button = Named(new QPushButton(QString::fromUtf8(stepGlyphs[i]), box), stepNames[i][Index(side)]);
    button->setGeometry(8 + stepColumn[i] * 54, layout::kStepRow, 52, layout::kRowHeight);
    button->setFocusPolicy(Qt::NoFocus);
    SetHint(button, QString::fromLatin1(stepHints[i]), kHintDefault);
    stepButton_[Index(side)][i] = button;
  }

  const std::array<std::array<const char*, 2>, 4> radioNames = {
      {{"Rmanual1", "Rmanual2"}, {"Rmet11", "Rmet12"}, {"Rmet21", "Rmet22"}, {"Rmet31", "Rmet32"}}};
  const std::array<std::array<const char*, 2>, 4> useNames = {
      {{"Cuse01", "Cuse02"}, {"Cuse11", "Cuse12"}, {"Cuse21", "Cuse22"}, {"Cuse31", "Cuse32"}}};
  const std::array<std::array<const char*, 2>, 4> helpNames = {
      {{"ButWada1", "ButWada5"}, {"ButWada2", "ButWada6"}, {"ButWada3", "ButWada7"}, {"ButWada4", "ButWada8"}}};
  const std::array<const char*, 4> radioCaptions = {"Manual", "Method 1", "Method 2", "Method 3"};
  const std::array<const char*, 4> radioHints = {
      "use the value entered above", "99% safe, removes frames with min. or max. amplification flag",
      "delete frames with almost equal amplification",
      "detect the point where amplification starts to grows significantly"};
  const std::array<const char*, 4> helpHints = {
      "explanation of Manual and Auto-use", "explanation of Method 1 and Auto-use",
      "explanation of Method 2 and Auto-use", "explanation of Method 3 and Auto-use"};
  for (size_t m = 0; m < kMethodCount; ++m) {
    const int top = layout::kMethodRow + static_cast<int>(m) * layout::kMethodPitch;
    QRadioButton* radio = Named(new QRadioButton(QString::fromLatin1(radioCaptions[m]), box), radioNames[m][Index(side)]);
    radio->setGeometry(10, top, 96, layout::kRowHeight);
    SetHint(radio, QString::fromLatin1(radioHints[m]), kHintTrim);
    methodRadio_[Index(side)][m] = radio;
    QCheckBox* use = Named(new QCheckBox(QStringLiteral("Auto-use"), box), useNames[m][Index(side)]);
    use->setGeometry(108, top, 86, layout::kRowHeight);
    SetHint(use,
            m == 0 && begin ? QStringLiteral("auto-apply this value on the next file you load")
                            : QStringLiteral("auto-apply this method on the next file you load"),
            kHintAutoUse);
    autoUse_[Index(side)][m] = use;
    QPushButton* help = Named(new QPushButton(QStringLiteral("?"), box), helpNames[m][Index(side)]);
    help->setGeometry(198, top, 24, layout::kRowHeight);
    help->setFocusPolicy(Qt::TabFocus);
    SetHint(help, QString::fromLatin1(helpHints[m]), kHintDefault);
    helpButton_[Index(side)][m] = help;
  }

  labLeave_[Index(side)] = Named(new QLabel(begin ? QStringLiteral("lea&ve silence:") : QStringLiteral("leave silen&ce:"), box),
                          name("LabLivL", "LabLivR"));
  labLeave_[Index(side)]->setGeometry(8, layout::kLeaveRow, layout::kSideBoxWidth - 16, layout::kCaptionHeight);
  SetHint(labLeave_[Index(side)], QStringLiteral("preserve some silence"), kHintDefault);
  spin_[Index(side)] = Named(new QSpinBox(box), name("Spin1", "Spin2"));
  spin_[Index(side)]->setGeometry(8, layout::kLeaveSpinRow, layout::kLeaveSpinWidth, layout::kRowHeight);
  spin_[Index(side)]->setRange(0, 9999);
  SetHint(spin_[Index(side)], HintText(kSpinHint), kHintSpin);
  labLeave_[Index(side)]->setBuddy(spin_[Index(side)]);
  labFrames_[Index(side)] = Named(new QLabel(QStringLiteral("frames = 0 s"), box), name("LabFraL", "LabFraR"));
  labFrames_[Index(side)]->setGeometry(layout::kLeaveSecondsLeft, layout::kLeaveSpinRow,
                                layout::kSideBoxWidth - 8 - layout::kLeaveSecondsLeft, layout::kRowHeight);
  QFont small = labFrames_[Index(side)]->font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  labFrames_[Index(side)]->setFont(small);
  labRecommended_[Index(side)] = Named(
      new QLabel(begin ? QStringLiteral("(recommended: 2-10)") : QStringLiteral("(recommended: 8-40)"), box),
      name("LabRecomL", "LabRecomR"));
  labRecommended_[Index(side)]->setGeometry(8, layout::kRecommendRow, 214, layout::kRowHeight);
  SetHint(labRecommended_[Index(side)], QStringLiteral("preserve some silence"), kHintRecommended);

  labSum_[Index(side)] = Named(new QLabel(QStringLiteral("\u03A3"), box), name("LabSumL", "LabSumR"));
  labSum_[Index(side)]->setGeometry(0, layout::kTotalRow, 12, layout::kRowHeight);
  labTotal_[Index(side)] = Named(new QLabel(QStringLiteral("trim: - s"), box), name("LabTotL", "LabTotR"));
  labTotal_[Index(side)]->setGeometry(12, layout::kTotalRow, 200, layout::kRowHeight);
}

void Tmainform::BuildSilenceBox(QWidget* client) {
  BoxSilence_ = Named(new QGroupBox(QStringLiteral("  Leave silence method  "), client), "BoxSilence");
  BoxSilence_->setGeometry(layout::kBoxMargin, layout::kSilenceBoxTop, layout::kWideBoxWidth,
                           layout::kSilenceBoxHeight);
  BoxSilence_->setAutoFillBackground(true);
  const std::array<const char*, 3> names = {"Rsm1", "Rsm2", "Rsm3"};
  const std::array<const char*, 3> captions = {"&Just leave the silence which is detected",
                                               "&Add artificial silence to fill the specified number of frames",
                                               "&Delete all detected silence, then add artificial silence as specified"};
  for (size_t i = 0; i < 3; ++i) {
    leaveMethod_[i] = Named(new QRadioButton(QString::fromLatin1(captions[i]), BoxSilence_), names[i]);
    leaveMethod_[i]->setGeometry(10, layout::kFirstRow + static_cast<int>(i) * layout::kMethodPitch,
                                 layout::kWideBoxWidth - 20, layout::kRowHeight);
  }
}

void Tmainform::BuildRemoveBox(QWidget* client) {
  BoxRemove_ = Named(new QGroupBox(QStringLiteral("  Remove the following non-audio data:  "), client), "BoxRemove");
  BoxRemove_->setGeometry(layout::kBoxMargin, layout::kRemoveBoxTop, layout::kWideBoxWidth, layout::kRemoveBoxHeight);
  BoxRemove_->setAutoFillBackground(true);
  struct Row {
    QCheckBox** check;
    const char* name;
    const char* caption;
    QPushButton** view;
    const char* viewName;
    const char* viewHint;
  };
  const std::array<Row, 6> rows = {{
      {&headtagcheck_, "headtagcheck", "Header (ID3v&2) tag", &ButVht_, "ButVht", "view header tag contents"},
      {&Foottagcheck_, "Foottagcheck", "Footer (ID3v&1) tag", &ButVft_, "ButVft", "view footer tag contents"},
      {&Lyric3Check_, "Lyric3Check", "Lyrics&3 tag", &ButVly_, "ButVly", "view lyrics3 contents"},
      {&UheadCheck_, "UheadCheck", "Unknown &header data", &ButVuh_, "ButVuh", "view unknown header contents"},
      {&UfootCheck_, "UfootCheck", "&Unknown footer data", &ButVuf_, "ButVuf", "view unknown footer contents"},
      {&RiffCheck_, "RiffCheck", "RIFF header", nullptr, nullptr, nullptr},
  }};
  const int column = layout::kWideBoxWidth / 2;
  for (size_t i = 0; i < rows.size(); ++i) {
    const int left = i < 3 ? 10 : column + 6;
    const int top = layout::kFirstRow + static_cast<int>(i % 3) * layout::kMethodPitch;
    QCheckBox* check = Named(new QCheckBox(QString::fromLatin1(rows[i].caption), BoxRemove_), rows[i].name);
    check->setGeometry(left, top, column - 64, layout::kRowHeight);
    SetHint(check, QStringLiteral("check to remove it"), kHintRemoval);
    *rows[i].check = check;
    if (rows[i].view == nullptr) continue;
    QPushButton* view = Named(new QPushButton(QStringLiteral("view"), BoxRemove_), rows[i].viewName);
    view->setGeometry(left + column - 62, top, 44, layout::kRowHeight);
    view->setFocusPolicy(Qt::TabFocus);
    SetHint(view, QString::fromLatin1(rows[i].viewHint), kHintDefault);
    *rows[i].view = view;
  }
}

// Everything but the open command, the option menus and the about item starts disabled.
void Tmainform::SetInitialStates() {
  for (QWidget* widget : std::initializer_list<QWidget*>{reloadbut_, savebut_, playsrcbut_, playbut_, ButVht_,
                                                        ButVft_, ButVly_, ButVuh_, ButVuf_}) {
    widget->setEnabled(false);
  }
  for (QAction* action :
       std::initializer_list<QAction*>{reloadmenu_, savemenu_, CloseMenu_, playsrcmenu_, playmenu_, PlayPreviewMenu_,
                                       PlayMulLoadMenu_, PlayMulSaveMenu_, MenuPrev1_, MenuPrev2_, MenuQue1_,
                                       MenuQue2_}) {
    action->setEnabled(false);
  }
  for (QAction* item : recentItem_) item->setEnabled(false);
  for (const Side side : kSides) {
    labTotal_[Index(side)]->setEnabled(true);
    labSum_[Index(side)]->setEnabled(true);
  }
}

}  // namespace tarnwick::ui
