// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: every command of the program lives on it. Its code is split by concern:
// main_form_build.cpp (controls and layout), main_form_life.cpp (start-up, activation, keys, close),
// main_form_analysis.cpp (the loaded file), main_form_loading.cpp (open, drop, recent, reload, Close),
// main_form_trim.cpp (trim controls), main_form_options.cpp (Options menu, information, help),
// main_form_desktop.cpp (keys, icon, status line, names handed over by a second copy),
// main_form_picture.cpp (the gain picture under the controls).
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "common/user_port.h"
#include "engine/analyze_file.h"
#include "engine/scan_buffer.h"
#include "engine/silence.h"
#include "batch/batch_run.h"
#include "picture/model/gain_picture.h"
#include "session/trim_session.h"
#include "output/trim_plan.h"
#include "playback/launcher.h"
#include "playback/player_command.h"
#include "ui/file_dialogs.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;

namespace tarnwick::ui {

class ClickLabel;
class GainPictureWidget;
class TMerrorForm;
class TMultiSaveForm;
class TReadmeF;

// What the window needs from outside; tests replace the port and the dialogs with scripted ones.
struct MainFormSetup {
  std::function<std::unique_ptr<UserPort>(RunFlags& flags, QWidget* parent)> makePort;  // empty: QtUserPort
  std::unique_ptr<FileDialogs> dialogs;                                                // null: Qt dialogs
  QStringList arguments;  // names given on the command line, loaded on the first activation
};

// The loaded names: the working list, the current file of single mode, the list of multi mode.
struct FileList {
  std::vector<std::string> Names;
  int32_t Count = 0;
  bool Multi = false;
  std::string Current;
  std::vector<std::string> Loaded;
  std::vector<std::string> Saved;
  int32_t FolderCount = 0;
  int32_t SubfolderCount = 0;
};

class Tmainform : public QMainWindow {
  Q_OBJECT

 public:
  explicit Tmainform(MainFormSetup setup, QWidget* parent = nullptr);
  ~Tmainform() override;

  bool IsBusy() const;
  uint8_t StartupError() const { return startupError_; }
  AppOptions& Options() { return options_; }
  const std::string& DataDir() const { return dataDir_; }
  UserPort& Port() { return *port_; }
  RunFlags& Flags() { return flags_; }
  bool Processing() const { return processing_; }
  const FileList& Files() const { return files_; }
  const TrimSettings& Trim() const { return session_.Trim(); }
  const SilenceResult& Silence() const { return session_.Silence(); }
  const AnalysisState& Analysis() const { return session_.Analysis(); }
  // What the gain picture shows now: built from the session and the controls on every paint.
  GainPicture CurrentPicture() const;

  // The drop path: names in the order they were dropped.
  void DropFiles(const QStringList& names);
  // Names a second copy was started with: the window comes to the front and takes them as a drop.
  void OpenForwardedNames(const QStringList& names);

  // main_form_save.cpp: the batch prompt and error list the Save command uses, the about window.
  void SetSecondaryForms(TMultiSaveForm* prompt, TMerrorForm* errors, TReadmeF* about);
  const std::string& LastSavedTarget() const { return lastSavedTarget_; }
  const BatchResult& Batch() const { return batch_; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // main_form_build.cpp
  void BuildMenus();
  void BuildTopRow(QWidget* client);
  void BuildSideBox(QWidget* client, Side side);
  void BuildSilenceBox(QWidget* client);
  void BuildRemoveBox(QWidget* client);
  void SetHint(QWidget* widget, const QString& hint, int durationMs);
  void SetInitialStates();
  void ConnectHandlers();

  // main_form_life.cpp
  void FormCreate();
  void FormActivate();
  void closetimerTimer();
  void FormClose();
  void FixClientSize();

  // main_form_analysis.cpp
  void AnalyzeCurrentFile();
  void ResetToNoFile();
  void SetRemovalBoxes();
  void ShowBusyCursor(bool busy);
  void ShowProgressBar();
  void HideProgressBar();
  void ShowFileName(const std::string& path);
  void ProcessPendingEvents();
  void CloseAgainIfAsked(bool force);

  // main_form_loading.cpp
  void LoadmenuClick();
  void LoadNamesInWindow();
  void SingleMode();
  void MultiMode();
  void AddRecent(const std::string& name);
  void RefreshRecentCaptions(bool testExistence);
  void RecentClick(int entry);
  void reloadbutClick();
  void CloseMenuClick();
  void CloseWork();
  void WriteSettingsQuietly();

  // main_form_trim.cpp
  void TrimBoxChange(Side side);
  void StepFrame(Side side, int direction);
  void StepSecond(Side side, int direction);
  void StepByCode(int code);
  void ButtonTimerTimer();
  void StepButtonPressed(int code);
  void StepButtonReleased();
  void Ranyclick(Side side, Method method);
  void Canyclick(Side side, Method method);
  void SpinChange(Side side);
  void RsmClick(int method);
  void ApplyAutoUse(bool setBoxes, bool setLeaveMethod);
  void ShowAutoUse(bool setText);
  void RefreshTrimLabels();
  void ShowTrimValue(Side side);
  void EnableTrimControls(bool enabled);
  void CentreTotalLabel(Side side);
  void SetTotalLabel(Side side, const QString& text, bool enabled);
  void CheckLeaveMethodButton();
  QString FramesAsSeconds(int32_t frames) const;
  int32_t TrimLimit() const { return session_.Silence().Limit; }

  // main_form_options.cpp
  void SetOptControls();
  void SaveNameChosen(int mode, bool askFolder);
  void ErrorChoiceClick(int choice);
  void RememberLeaveClick(int value);
  void MultiCallClick(bool useM3u);
  void ToggleOptionBit(QAction* item, uint8_t bit);
  void ExactOutputClick();
  void LabInfoDoubleClick();
  void LabFilenameDoubleClick();
  void HelpClick(int row);
  QString InfoLineText() const;

  // main_form_desktop.cpp
  void BuildDesktopParts();
  void ConnectDesktopHandlers();
  bool IgnoresShortcutWhileBusy(const QObject* watched, const QEvent* event) const;
  void ShowSavedStatus(const std::string& target, int64_t framesWritten, uint8_t frequencyIndex,
                       const ExactReport& exact);
  void ClearSavedStatus();

  // main_form_picture.cpp
  void BuildPicture(QWidget* client);
  // With the picture shown: the window may grow, the picture below the fixed controls takes the
  // room; false when it is hidden and the window keeps its fixed size.
  bool FitPicture(int clientWidth, int fixedHeight, int chromeHeight);
  void ShowPicture(bool shown);
  void PictureItemClick();
  void PictureTrimChosen(Side side, int frames);
  void RefreshPicture();
  PictureSubject CurrentPictureSubject() const;

  // main_form_save.cpp
  void ConnectOutputHandlers();
  void savebutClick();
  bool ChooseSaveTarget(std::string& target);
  RemovalChoice CheckedRemoval() const;
  void SyncSessionChoices();
  void EnterWriteState(bool busy);
  // main_form_play.cpp, main_form_view.cpp
  void ConnectPlayHandlers();
  void ConnectViewHandlers();
  template <typename Command>
  void HandToPlayer(Command command);
  bool WritePreviewFile(bool second, const std::string& path);
  // main_form_batch.cpp
  void multisaveproc();
  BatchSettings CurrentBatchSettings();
  void SetBatchRunState(bool running);

  // State owned by the window.
  RunFlags flags_;
  std::unique_ptr<UserPort> port_;
  std::unique_ptr<FileDialogs> dialogs_;
  QStringList arguments_;
  AppOptions options_;
  uint8_t startupError_ = 0;
  bool firstActivation_ = true;
  bool processing_ = false;
  bool busyCursor_ = false;
  bool playerHandoff_ = false;
  bool updatingControls_ = false;
  std::array<bool, 2> sideUpdating_{};
  int repeatCode_ = 0;
  bool closeRequested_ = false;  // a close came while an operation ran; it closes the window again
  // Multi mode: the user clicked the unknown header / footer box since the files were loaded, so
  // the batch removes known tags there too (a box the option checked spares them).
  std::array<bool, 2> unknownBoxChosen_{};
  std::string dataDir_;
  std::string previewFile_;
  std::string previewFile2_;
  ScanBuffer buffer_;
  TrimSession session_;  // the loaded file's analysis, silence, trim, plan and write
  FileList files_;
  std::string targetName_;
  std::string lastSavedTarget_;
  BatchResult batch_;
  TMultiSaveForm* multiSave_ = nullptr;
  TMerrorForm* errorForm_ = nullptr;
  TReadmeF* about_ = nullptr;
  bool playerLooked_ = false;  // the registered player is looked up on the first play command
  PlayerCommand player_;
  std::unique_ptr<Launcher> launcher_;

  // Controls, by the names the program uses for them.
  QPushButton* openbut_ = nullptr;
  QPushButton* reloadbut_ = nullptr;
  QPushButton* savebut_ = nullptr;
  QPushButton* playsrcbut_ = nullptr;
  QPushButton* playbut_ = nullptr;
  ClickLabel* LabFilename_ = nullptr;
  QProgressBar* pbar_ = nullptr;
  ClickLabel* LabInfo_ = nullptr;
  std::array<QGroupBox*, 2> sideBox_{};
  QGroupBox* BoxSilence_ = nullptr;
  QGroupBox* BoxRemove_ = nullptr;
  std::array<QLineEdit*, 2> trimBox_{};
  std::array<std::array<QPushButton*, 4>, 2> stepButton_{};  // per side: frame up, frame down, second up, second down
  std::array<std::array<QRadioButton*, 4>, 2> methodRadio_{};
  std::array<std::array<QCheckBox*, 4>, 2> autoUse_{};
  std::array<std::array<QPushButton*, 4>, 2> helpButton_{};
  std::array<QSpinBox*, 2> spin_{};
  std::array<QLabel*, 2> labLeave_{};
  std::array<QLabel*, 2> labFrames_{};
  std::array<QLabel*, 2> labRecommended_{};
  std::array<QLabel*, 2> labSum_{};
  std::array<QLabel*, 2> labTotal_{};
  std::array<QRadioButton*, 3> leaveMethod_{};
  QCheckBox* RiffCheck_ = nullptr;
  QCheckBox* headtagcheck_ = nullptr;
  QCheckBox* Foottagcheck_ = nullptr;
  QCheckBox* Lyric3Check_ = nullptr;
  QCheckBox* UheadCheck_ = nullptr;
  QCheckBox* UfootCheck_ = nullptr;
  QPushButton* ButVht_ = nullptr;
  QPushButton* ButVft_ = nullptr;
  QPushButton* ButVly_ = nullptr;
  QPushButton* ButVuh_ = nullptr;
  QPushButton* ButVuf_ = nullptr;
  QTimer* closetimer_ = nullptr;
  QTimer* ButtonTimer_ = nullptr;
  QLabel* LabSaved_ = nullptr;  // the status line after a save
  QTimer* savedTimer_ = nullptr;

  GainPictureWidget* picture_ = nullptr;
  bool pictureSized_ = false;  // the window was given room for the picture since it was last hidden

  // Menus.
  QMenu* filemenu_ = nullptr;
  QMenu* optmenu_ = nullptr;
  QMenu* menuplaytop_ = nullptr;
  QMenu* aboutmenu_ = nullptr;
  QMenu* Popm1_ = nullptr;
  QMenu* Popm2_ = nullptr;
  QAction* loadmenu_ = nullptr;
  QAction* reloadmenu_ = nullptr;
  QAction* savemenu_ = nullptr;
  QAction* CloseMenu_ = nullptr;
  std::array<QAction*, 5> recentItem_{};  // N11 ... N51
  QAction* playsrcmenu_ = nullptr;
  QAction* playmenu_ = nullptr;
  QAction* PlayPreviewMenu_ = nullptr;
  QAction* PlayMulLoadMenu_ = nullptr;
  QAction* PlayMulSaveMenu_ = nullptr;
  QAction* MenuPrev1_ = nullptr;
  QAction* MenuQue1_ = nullptr;
  QAction* MenuPrev2_ = nullptr;
  QAction* MenuQue2_ = nullptr;
  std::array<QAction*, 3> errorItem_{};     // MenuFail, MenuPrompt, MenuTry
  std::array<QAction*, 4> saveNameItem_{};  // SaveName1 .. SaveName4, indexed by the stored mode 0..3
  QAction* MenuDefCall_ = nullptr;
  QAction* MenuM3u_ = nullptr;
  std::array<QAction*, 3> rememberItem_{};  // MenuRemNever, MenuRemSession, MenuRemAlways
  QAction* MenuAutoRem_ = nullptr;
  QAction* MenuAutoIncSub_ = nullptr;
  QAction* MenuPicture_ = nullptr;
  QAction* MenuExact_ = nullptr;  // sample-exact output, bit 2 of AppOptions.LeaveMethod
  QAction* MenuAbout_ = nullptr;
  QAction* QuitAction_ = nullptr;           // Ctrl+Q, in no menu
  std::vector<QAction*> shortcutActions_;  // the commands that have keys; none of them runs while busy
};

}  // namespace tarnwick::ui
