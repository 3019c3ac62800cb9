// SPDX-License-Identifier: GPL-3.0-or-later
// Tarnwick's entry: one copy per user, then the four windows in their order, then the event loop.
#include <QApplication>

#include "app/single_instance.h"
#include "ui/main_form.h"
#include "ui/qt_user_port.h"
#include "ui/secondary_forms.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tarnwick"));

  tarnwick::SingleInstanceGuard guard;
  if (!guard.TryAcquire()) {
    // A second copy loads nothing: it says so and ends; the running copy is left alone.
    tarnwick::RunFlags flags;
    tarnwick::ui::QtUserPort port(flags, nullptr);
    tarnwick::ShowOneInstanceRefusal(port);
    return 0;
  }

  tarnwick::ui::MainFormSetup setup;
  setup.arguments = QApplication::arguments().mid(1);
  tarnwick::ui::Tmainform mainform(std::move(setup));
  tarnwick::ui::TMerrorForm errorForm(mainform.Options());
  tarnwick::ui::TMultiSaveForm multiSaveForm(mainform.Options());
  tarnwick::ui::TReadmeF readme(mainform.Options());
  mainform.SetSecondaryForms(&multiSaveForm, &errorForm, &readme);
  readme.WatchClosing(&mainform.Flags());
  mainform.show();
  mainform.activateWindow();
  QApplication::exec();
  return 0;
}
