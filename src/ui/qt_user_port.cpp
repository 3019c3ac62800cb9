// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/qt_user_port.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace tarnwick::ui {

// Reads three separate bit fields of `style`: the button group, the second-default bit and the
// icon group. Any button group other than Yes/No or OK/Cancel falls back to a lone OK, and then
// the second-default bit has no effect. Example: ButtonsYesNo with DefaultButton2 gives Yes|No
// with No as the default.
MessageBoxLayout LayoutForStyle(uint16_t style) {
  MessageBoxLayout layout;
  const bool yesNo = (style & MessageStyle::ButtonMask) == MessageStyle::ButtonsYesNo;
  const bool okCancel = (style & MessageStyle::ButtonMask) == MessageStyle::ButtonsOkCancel;
  const bool second = (style & MessageStyle::DefaultButton2) != 0;
  if (yesNo) {
    layout.buttons = QMessageBox::Yes | QMessageBox::No;
    layout.defaultButton = second ? QMessageBox::No : QMessageBox::Yes;
  } else if (okCancel) {
    layout.buttons = QMessageBox::Ok | QMessageBox::Cancel;
    layout.defaultButton = second ? QMessageBox::Cancel : QMessageBox::Ok;
  } else {
    layout.buttons = QMessageBox::Ok;
    layout.defaultButton = QMessageBox::Ok;
  }
  // Any icon value other than the four handled here shows no icon.
  switch (style & MessageStyle::IconMask) {
    case MessageStyle::IconStop: layout.icon = QMessageBox::Critical; break;
    case MessageStyle::IconQuestion: layout.icon = QMessageBox::Question; break;
    case MessageStyle::IconExclamation: layout.icon = QMessageBox::Warning; break;
    case MessageStyle::IconInformation: layout.icon = QMessageBox::Information; break;
    default: layout.icon = QMessageBox::NoIcon; break;
  }
  return layout;
}

QString MessageBoxText(const std::string& text) {
  QString result = QString::fromStdString(text);
  // "\r\n" must be replaced before lone '\r'; in the other order each "\r\n" would turn into two
  // line breaks.
  result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return result;
}

namespace {

// Any other button maps to Ok, NoButton included.
int UserPortAnswer(int button) {
  switch (button) {
    case QMessageBox::Cancel: return MessageAnswer::Cancel;
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    default: return MessageAnswer::Ok;
  }
}

}  // namespace

int QtUserPort::ShowMessageBox(const std::string& text, uint16_t style, const std::string& caption) {
  const MessageBoxLayout layout = LayoutForStyle(style);
  QMessageBox box(parent_);
  // The layout keeps Qt's values as plain ints, so they are cast back to Qt's enum types here.
  box.setIcon(static_cast<QMessageBox::Icon>(layout.icon));
  // Plain text means any markup in the message is shown as typed.
  box.setTextFormat(Qt::PlainText);
  box.setText(MessageBoxText(text));
  // Set directly so that the caption stays exactly as given: leading blanks and all.
  box.setWindowTitle(QString::fromStdString(caption));
  box.setStandardButtons(static_cast<QMessageBox::StandardButtons>(layout.buttons));
  box.setDefaultButton(static_cast<QMessageBox::StandardButton>(layout.defaultButton));
  // Closing the box with Esc or its close button gives Cancel or No where those exist, else OK.
  if (layout.buttons & QMessageBox::Cancel) {
    box.setEscapeButton(QMessageBox::Cancel);
  } else if (layout.buttons & QMessageBox::No) {
    box.setEscapeButton(QMessageBox::No);
  } else {
    box.setEscapeButton(QMessageBox::Ok);
  }
  box.exec();
  // If no button is recorded as clicked, the escape button chosen above gives the answer, so
  // closing the box still yields Cancel, No or OK.
  QAbstractButton* clicked = box.clickedButton();
  if (clicked == nullptr) clicked = box.escapeButton();
  return UserPortAnswer(clicked != nullptr ? box.standardButton(clicked) : QMessageBox::NoButton);
}

// Lets Qt handle the events already pending, then returns.
void QtUserPort::ProcessEvents() { QCoreApplication::processEvents(); }

}  // namespace tarnwick::ui
