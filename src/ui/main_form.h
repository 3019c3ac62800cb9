// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: it coordinates the trim session, the boxes of controls, the menus and the user
// port. The controls live in classes of their own: the top rows (top_panel.h), the trim controls
// (trim_controls.h: a side box per end and the leave-silence method), the removal box
// (removal_box.h), the menus (main_menus.h, options_menu.h), the status line (saved_status.h) and
// the gain picture (gain_picture_widget.h). The window's own code is split by concern:
// main_form_build.cpp (building and wiring the parts), main_form_life.cpp (start-up, activation,
// keys, drops, close), main_form_analysis.cpp (the loaded file), main_form_loading.cpp (open,
// recent, reload, single and multi mode, Close), main_form_options.cpp (information lines, help),
// main_form_picture.cpp (the gain picture), main_form_save.cpp, main_form_batch.cpp,
// main_form_play.cpp, main_form_view.cpp.
#pragma once

#include <QMainWindow>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "batch/batch_run.h"
#include "common/user_port.h"
#include "engine/analyze_file.h"
#include "engine/scan_buffer.h"
#include "engine/side_and_method.h"
#include "picture/model/gain_picture.h"
#include "session/trim_session.h"
#include "ui/file_dialogs.h"
#include "ui/file_list.h"
#include "ui/main_menus.h"
#include "ui/player_lookup.h"
#include "ui/step_repeat.h"
#include "ui/top_panel.h"

class QTimer;

namespace tarnwick::ui {

class GainPictureWidget;
class RemovalBox;
class SavedStatus;
class TMerrorForm;
class TMresultForm;
class TMultiSaveForm;
class TReadmeF;
class TrimControls;
enum class ViewedBlock;

// What the window needs from outside; tests replace the port and the dialogs with scripted ones.
struct MainFormSetup {
  std::function<std::unique_ptr<UserPort>(RunFlags& flags, QWidget* parent)> makePort;  // empty: QtUserPort
  std::unique_ptr<FileDialogs> dialogs;                                                 // null: Qt dialogs
  QStringList arguments;  // names given on the command line, loaded on the first activation
};

// The batch prompt, the error list and the about window the Save command and the Info menu use.
struct SecondaryForms {
  TMultiSaveForm* prompt = nullptr;
  TMerrorForm* errors = nullptr;
  TReadmeF* about = nullptr;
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
  const TrimSession& Session() const { return session_; }
  const TrimSettings& Trim() const { return session_.Rules().Trim(); }
  const SilenceResult& Silence() const { return session_.Rules().Silence(); }
  const AnalysisState& Analysis() const { return session_.Analysis(); }
  // What the gain picture shows now: built from the session and the controls on every paint.
  GainPicture CurrentPicture() const;

  // The drop path: names in the order they were dropped.
  void DropFiles(const QStringList& names);
  // Names a second copy was started with: the window comes to the front and takes them as a drop;
  // while a dialog is open or work runs they wait, and load once the window is idle.
  void OpenForwardedNames(const QStringList& names);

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
  void ConnectHandlers();

  // main_form_life.cpp
  void FormCreate();
  void FormActivate();
  void closetimerTimer();
  void LoadWaitingNames();
  void FormClose();
  void FixClientSize();
  QRect AvailableArea() const;
  QMargins FrameMargins() const;
  void WriteSettingsQuietly();
  bool IgnoresShortcutWhileBusy(const QObject* watched, const QEvent* event) const;

  // main_form_analysis.cpp
  void AnalyzeCurrentFile();
  void ShowAnalysedFile();
  void ResetToNoFile();
  void EnableTrimControls(bool enabled);
  void ShowBusyCursor(bool busy);
  void ProcessPendingEvents();
  void CloseAgainIfAsked(bool force);

  // main_form_loading.cpp
  void LoadmenuClick();
  void LoadNamesInWindow();
  void SingleMode();
  void MultiMode();
  void AddRecent(const std::string& name);
  void RecentClick(int entry);
  void reloadbutClick();
  void CloseWork();

  // main_form_options.cpp
  void LabInfoDoubleClick();
  void LabFilenameDoubleClick();
  void HelpClick(Method method);

  // main_form_picture.cpp
  void BuildPicture(QWidget* client);
  // With the picture shown: the client may grow, the picture below the fixed controls takes the
  // room; false when it is hidden and the client keeps its fixed size.
  bool FitPicture(int clientWidth, int fixedHeight);
  void ShowPicture(bool shown);
  bool PictureTakesTrim(Side side) const;
  void PictureTrimChosen(Side side, double frames);
  void PictureStepAsked(Side side, StepKind kind);
  void RefreshPicture();
  PictureSubject CurrentPictureSubject() const;
  QString NoFileHint() const;

  // main_form_save.cpp, main_form_play.cpp, main_form_view.cpp, main_form_batch.cpp
  void ConnectOutputHandlers();
  void savebutClick();
  void AnalyseChangedSourceAgain();
  bool ChooseSaveTarget(std::string& target);
  void SyncSessionChoices();
  void EnterWriteState(bool busy);
  void ConnectPlayHandlers();
  void ShowMultiplePlayState();
  template <typename Command>
  void HandToPlayer(Command command);
  bool WritePreviewFile(bool second, const std::string& path);
  std::vector<std::string> WriteCutFiles(const std::string& dataDir);
  void ViewBlock(ViewedBlock block);
  void multisaveproc();
  BatchSettings CurrentBatchSettings() const;
  void SetBatchRunState(bool running);
  void ShowBatchResults();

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
  bool closeRequested_ = false;  // a close came while an operation ran; it closes the window again
  bool analysisFailed_ = false;  // the last analysis ended in an error (not a cancel); the picture says so
  std::string dataDir_;
  ScanBuffer buffer_;
  TrimSession session_;  // the loaded file's analysis, silence, trim, plan and write
  FileList files_;
  std::string lastSavedTarget_;
  BatchResult batch_;
  std::vector<BatchFileReport> batchFiles_;
  std::vector<std::string> batchLoaded_;  // the files of the last batch, as its reports index them
  TMresultForm* results_ = nullptr;       // made when first shown
  SecondaryForms forms_;
  PlayerLookup player_;

  // The parts of the window.
  std::unique_ptr<MainMenus> menus_;
  std::unique_ptr<TopPanel> top_;
  TrimControls* trim_ = nullptr;
  RemovalBox* removalBox_ = nullptr;
  SavedStatus* savedStatus_ = nullptr;
  QTimer* closetimer_ = nullptr;
  QStringList waitingNames_;        // handed over while the window could not take them
  QTimer* waitingTimer_ = nullptr;  // looks for the idle window while names wait
  GainPictureWidget* picture_ = nullptr;
  bool pictureSized_ = false;  // the window was given room for the picture since it was last hidden
  QSize pictureWindowSize_;    // the window's size when the picture was last hidden (invalid: never)
  bool placeAgain_ = false;    // the next fit moves the window onto its screen even at the same size
  QWidget* client_ = nullptr;  // the controls and the picture, inside the central scroll area
};

}  // namespace tarnwick::ui
