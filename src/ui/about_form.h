// SPDX-License-Identifier: GPL-3.0-or-later
// The about window: the program's name and version and a justified paragraph over a background
// picture. It fades in when shown and fades out on any close request, then closes for real.
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

#include "app/app_options.h"
#include "common/user_port.h"

class QLabel;
class QPushButton;
class QTimer;

namespace tarnwick::ui {

inline constexpr int kAboutClientWidth = 441;
inline constexpr int kFadeStep = 15;  // 0, 15 ... 255: 17 steps
inline constexpr int kFadeIntervalMs = 12;

// The program's version, as the about window and the settings show it.
QString ProgramVersion();

// The about window's background: a picture painted for the program (a dusk sky over a sound
// wave whose quiet ends are cut away), at any size.
QImage MakeAboutBackground(int width, int height);

class TReadmeF : public QDialog {
  Q_OBJECT
 public:
  explicit TReadmeF(AppOptions& options, QWidget* parent = nullptr);

  // The main window's flags: while it closes, a fade ends at once.
  void WatchClosing(const RunFlags* flags) { closing_ = flags; }

  static QString DescriptionText();
  int Alpha() const { return alpha_; }
  bool FadingIn() const { return fadingIn_; }
  int ParagraphBottom() const { return paragraphBottom_; }

 public slots:
  void reject() override;  // Esc and every other dismissal fade out first

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormActivate();
  void BlendTimerTimer();
  void SetAlpha(int alpha);

  AppOptions& options_;
  const RunFlags* closing_ = nullptr;
  QLabel* ImgBak_ = nullptr;
  QLabel* LabVer_ = nullptr;
  QPushButton* ButOk_ = nullptr;
  QTimer* BlendTimer_ = nullptr;
  int alpha_ = 0;
  bool fadingIn_ = true;
  bool closeAllowed_ = false;
  int paragraphBottom_ = 0;
};

}  // namespace tarnwick::ui
