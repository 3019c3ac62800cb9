// SPDX-License-Identifier: GPL-3.0-or-later
// Tarnwick's entry: one copy per user, then the four windows in their order, then the event loop.
#include <QApplication>
#include <QDir>

#include "app/instance_channel.h"
#include "app/single_instance.h"
#include "ui/main_form.h"
#include "ui/program_icon.h"
#include "ui/qt_user_port.h"
#include "ui/secondary_forms.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tarnwick"));
  // The launcher entry's name: desktops find the icon and the entry of the window through it.
  QApplication::setDesktopFileName(QStringLiteral("tarnwick"));
  QApplication::setWindowIcon(tarnwick::ui::ProgramIcon());

  const std::string instanceFolder = tarnwick::InstanceLockFolder();
  tarnwick::SingleInstanceGuard guard(instanceFolder);
  if (!guard.TryAcquire()) {
    // A second copy hands its files to the running one and ends quietly; without files, or
    // without an answer, it says that only one copy may run. Either way the exit code is 0.
    tarnwick::RunFlags flags;
    tarnwick::ui::QtUserPort port(flags, nullptr);
    tarnwick::HandOverOrRefuse(instanceFolder, QApplication::arguments().mid(1), QDir::currentPath(), port);
    return 0;
  }
  tarnwick::InstanceServer handOver;
  if (guard.HoldsLock()) handOver.Listen(instanceFolder);

  tarnwick::ui::MainFormSetup setup;
  setup.arguments = QApplication::arguments().mid(1);
  tarnwick::ui::Tmainform mainform(std::move(setup));
  tarnwick::ui::TMerrorForm errorForm(mainform.Options());
  tarnwick::ui::TMultiSaveForm multiSaveForm(mainform.Options());
  tarnwick::ui::TReadmeF readme(mainform.Options());
  mainform.SetSecondaryForms(&multiSaveForm, &errorForm, &readme);
  readme.WatchClosing(&mainform.Flags());
  QObject::connect(&handOver, &tarnwick::InstanceServer::NamesArrived, &mainform,
                   &tarnwick::ui::Tmainform::OpenForwardedNames);
  mainform.show();
  mainform.activateWindow();
  QApplication::exec();
  return 0;
}
