// SPDX-License-Identifier: GPL-3.0-or-later
// What the window's message boxes show for each style.
#include <QMessageBox>
#include <QTest>

#include "private_home.h"
#include "ui/qt_user_port.h"

using tarnwick::ui::LayoutForStyle;

// Both cases check only the values a message box would be built from; neither opens a box on
// screen.
class UserPortTest : public QObject {
  Q_OBJECT

 public:
  // The private home must be in place before the application object exists, so nothing read at
  // start-up comes from the user's folders.
  static void initMain() { tarnwick::ui::testing::UsePrivateHome(); }

 private slots:
  void stylesGiveButtonsIconAndDefault() {
    struct Case {
      uint16_t style;
      int buttons;
      int defaultButton;
      int icon;
    };
    // Each style maps to buttons, a default and an icon; 36, 52 and 308 all give Yes and No, but
    // only 308 makes No the default.
    const Case cases[] = {
        {16, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Critical},
        {36, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::Question},
        {48, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Warning},
        {52, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::Warning},
        {64, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Information},
        {65, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, QMessageBox::Information},
        {308, QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QMessageBox::Warning},
    };
    for (const Case& c : cases) {
      const auto layout = LayoutForStyle(c.style);
      QCOMPARE(layout.buttons, c.buttons);
      QCOMPARE(layout.defaultButton, c.defaultButton);
      QCOMPARE(layout.icon, c.icon);
    }
  }

  // Each "\r\n" becomes one "\n" while a bare "\n" stays, so the blank line in "a\r\nb\r\n\nc"
  // survives as "a\nb\n\nc".
  void lineBreaksBecomeOne() { QCOMPARE(tarnwick::ui::MessageBoxText("a\r\nb\r\n\nc"), QStringLiteral("a\nb\n\nc")); }
};

QTEST_MAIN(UserPortTest)
#include "qt_user_port_test.moc"
