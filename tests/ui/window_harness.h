// SPDX-License-Identifier: GPL-3.0-or-later
// The real main window with a scripted user port and scripted file dialogs, in a data folder of
// its own, so a test drives it by object name without a person and without touching user files.
#pragma once

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/user_port.h"
#include "ui/file_dialogs.h"
#include "ui/main_form.h"

namespace tarnwick::ui::testing {

struct ShownMessage {
  std::string text;
  uint16_t style = 0;
  std::string caption;
};

class ScriptedPort : public UserPort {
 public:
  explicit ScriptedPort(RunFlags& flags) : flags_(flags) {}

  int ShowMessageBox(const std::string& text, uint16_t style, const std::string& caption) override {
    messages.push_back({text, style, caption});
    if (onMessage) onMessage();
    if (answers.empty()) return MessageAnswer::Ok;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }

  // Lets the window run like the real port does; the hook may act at a chosen yield point.
  void ProcessEvents() override {
    ++processEventsCalls;
    QCoreApplication::processEvents();
    if (onProcessEvents) onProcessEvents(processEventsCalls);
  }

  RunFlags& Flags() override { return flags_; }

  std::vector<ShownMessage> messages;
  std::deque<int> answers;
  int processEventsCalls = 0;
  std::function<void(int call)> onProcessEvents;
  std::function<void()> onMessage;  // called while the box would be open

 private:
  RunFlags& flags_;
};

class ScriptedDialogs : public FileDialogs {
 public:
  QStringList OpenFiles(QWidget*, const OpenDialogRequest& request) override {
    openRequests.push_back(request);
    if (openAnswers.empty()) return {};
    QStringList answer = openAnswers.front();
    openAnswers.pop_front();
    return answer;
  }

  QString ChooseFolder(QWidget*, const QString& title, const QString&) override {
    folderTitles.push_back(title);
    if (folderAnswers.empty()) return {};
    QString answer = folderAnswers.front();
    folderAnswers.pop_front();
    return answer;
  }

  QString SaveFile(QWidget*, const OpenDialogRequest& request, const QString& suggestedName) override {
    saveRequests.push_back(request);
    saveSuggestions.push_back(suggestedName);
    if (saveAnswers.empty()) return {};
    QString answer = saveAnswers.front();
    saveAnswers.pop_front();
    return answer;
  }

  std::deque<QString> saveAnswers;
  std::vector<OpenDialogRequest> saveRequests;
  std::vector<QString> saveSuggestions;
  std::deque<QStringList> openAnswers;
  std::deque<QString> folderAnswers;
  std::vector<OpenDialogRequest> openRequests;
  std::vector<QString> folderTitles;
};

// One window over the data folder `dataDir` (set as $TARNWICK_DATA_DIR while it is made).
class WindowHarness {
 public:
  explicit WindowHarness(const QString& dataDir, QStringList arguments = {}) {
    qputenv("TARNWICK_DATA_DIR", dataDir.toLocal8Bit());
    MainFormSetup setup;
    setup.makePort = [this](RunFlags& flags, QWidget*) {
      auto port = std::make_unique<ScriptedPort>(flags);
      port_ = port.get();
      return port;
    };
    auto dialogs = std::make_unique<ScriptedDialogs>();
    dialogs_ = dialogs.get();
    setup.dialogs = std::move(dialogs);
    setup.arguments = std::move(arguments);
    form_ = std::make_unique<Tmainform>(std::move(setup));
  }

  // Shows the window and waits for its first activation (which loads the command line).
  bool ShowAndActivate() {
    form_->show();
    form_->activateWindow();
    QApplication::setActiveWindow(form_.get());
    return QTest::qWaitForWindowActive(form_.get());
  }

  Tmainform& form() { return *form_; }
  ScriptedPort& port() { return *port_; }
  ScriptedDialogs& dialogs() { return *dialogs_; }

  template <typename T>
  T* find(const char* name) {
    return form_->findChild<T*>(QString::fromLatin1(name));
  }
  QAction* action(const char* name) { return find<QAction>(name); }

  // The open command, with the scripted dialog answering `paths`.
  void Open(const QStringList& paths) {
    dialogs_->openAnswers.push_back(paths);
    QTest::mouseClick(find<QPushButton>("openbut"), Qt::LeftButton);
  }
  void Save() { QTest::mouseClick(find<QPushButton>("savebut"), Qt::LeftButton); }

 private:
  ScriptedPort* port_ = nullptr;
  ScriptedDialogs* dialogs_ = nullptr;
  std::unique_ptr<Tmainform> form_;
};

// A test's own folder: the window's data folder inside it, and copies of fixtures beside that.
class WorkFolder {
 public:
  WorkFolder() : data_(dir_.path() + QStringLiteral("/data")) { QDir().mkpath(data_); }
  bool IsValid() const { return dir_.isValid(); }
  QString path() const { return dir_.path(); }
  const QString& data() const { return data_; }
  // A copy of tests/fixtures/`fixture` named `name`, in place of any file of that name.
  QString Copy(const QString& fixture, const QString& name) const {
    const QString target = path() + QLatin1Char('/') + name;
    QFile::remove(target);
    QFile::copy(QStringLiteral(TARNWICK_FIXTURE_DIR "/") + fixture, target);
    return target;
  }

 private:
  QTemporaryDir dir_;
  QString data_;
};

}  // namespace tarnwick::ui::testing
