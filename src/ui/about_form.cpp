// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/about_form.h"

#include <QCloseEvent>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QRadialGradient>
#include <QTimer>
#include <cmath>
#include <numbers>

#include "ui/justified_text.h"
#include "ui/secondary_forms.h"

namespace tarnwick::ui {
namespace {

// Client-pixel offsets of the description paragraph; the OK button's top is set this far below the
// paragraph's bottom.
constexpr int kParagraphLeft = 8;
constexpr int kParagraphTop = 64;
constexpr int kButtonGapBelowText = 99;

// The size is set in pixels, not points, so the text lines up with the widgets' pixel geometry
// whatever the screen's DPI.
QFont PixelFont(const QString& family, int pixels, bool bold) {
  QFont font(family);
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

// Draws the paragraph with `painter`'s font in black, without a text background.
int DrawJustifiedText(QPainter* painter, const QFontMetrics& metrics, int left, int top, const QString& text,
                      int width) {
  // The layout measures each piece with the same metrics the drawing uses, so the justified lines
  // fill exactly the given width.
  const TextWidth measure = [&metrics](const std::u32string& piece) {
    return metrics.horizontalAdvance(QString::fromStdU32String(piece));
  };
  const JustifiedLayout layout =
      LayoutJustifiedText(text.toStdU32String(), left, top, width, metrics.height(), measure);
  // With a null painter only the layout runs; FormActivate uses this to learn the paragraph's
  // bottom before the picture exists.
  if (painter != nullptr) {
    painter->setPen(QPen(Qt::black));
    painter->setBrush(Qt::NoBrush);
    for (const JustifiedPiece& piece : layout.pieces) {
      // piece.y is the top of the line, while drawText takes the baseline, hence the added ascent.
      painter->drawText(piece.x, piece.y + metrics.ascent(), QString::fromStdU32String(piece.text));
    }
  }
  return layout.bottom;
}

}  // namespace

QString ProgramVersion() { return QStringLiteral(TARNWICK_VERSION); }

QImage MakeAboutBackground(int width, int height) {
  // Sizes of zero or below become 1, so the image is never null and the painter always has a
  // device.
  QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const double w = image.width();
  const double h = image.height();

  // A pale dusk: lilac above, warm near the horizon.
  QLinearGradient sky(0, 0, 0, h);
  sky.setColorAt(0.0, QColor(214, 206, 228));
  sky.setColorAt(0.55, QColor(236, 222, 214));
  sky.setColorAt(1.0, QColor(200, 192, 200));
  painter.fillRect(image.rect(), sky);
  // The warm glow is centred towards the upper right, at 78% of the width and 22% of the height,
  // and fades to fully transparent at a radius of 45% of the width.
  QRadialGradient glow(w * 0.78, h * 0.22, w * 0.45);
  glow.setColorAt(0.0, QColor(255, 244, 220, 170));
  glow.setColorAt(1.0, QColor(255, 244, 220, 0));
  painter.fillRect(image.rect(), glow);

  // A sound wave along the lower third: flat at both ends, where the cut marks stand.
  const double baseline = h * 0.78;
  const double cutLeft = w * 0.16;
  const double cutRight = w * 0.84;
  QPainterPath wave;
  wave.moveTo(0, baseline);
  for (int x = 0; x <= image.width(); ++x) {
    double y = baseline;
    // Between the cut marks the envelope sin(t·π) rises from 0 to 1 and falls back to 0, so the
    // wave starts and ends flat. For a width of 441 the marks fall near x 70.6 and 370.4, and t is
    // 0.5 at x 220.5, where the swing is largest: up to 7% of the height, scaled by a slow factor
    // between 0.2 and 1.0.
    if (x > cutLeft && x < cutRight) {
      const double t = (x - cutLeft) / (cutRight - cutLeft);
      const double envelope = std::sin(t * std::numbers::pi);
      y -= envelope * h * 0.07 * std::sin(x * 0.21) * (0.6 + 0.4 * std::sin(x * 0.037));
    }
    wave.lineTo(x, y);
  }
  painter.setPen(QPen(QColor(90, 80, 130, 110), 1.6));
  painter.drawPath(wave);
  painter.setPen(QPen(QColor(150, 40, 60, 120), 1.2, Qt::DashLine));
  // Both dashed marks span from 11% of the height above the baseline to 5% below it.
  painter.drawLine(QPointF(cutLeft, baseline - h * 0.11), QPointF(cutLeft, baseline + h * 0.05));
  painter.drawLine(QPointF(cutRight, baseline - h * 0.11), QPointF(cutRight, baseline + h * 0.05));
  return image;
}

QString TReadmeF::DescriptionText() {
  return QStringLiteral(
      "\tTarnwick is free software that serves fast and easy trimming of MP3 files: it finds the "
      "silence at both ends of a file from the frames themselves, without decoding a sound, and cuts "
      "it away losslessly, whole frames at a time, keeping or dropping the tags as you choose.");
}

TReadmeF::TReadmeF(AppOptions& options, QWidget* parent) : QDialog(parent), options_(options) {
  setObjectName(QStringLiteral("ReadmeF"));
  setWindowTitle(QStringLiteral("about"));
  // The window gets a title bar only, without the default system buttons, so closing goes through
  // OK, Esc or deactivation.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFont(PixelFont(QStringLiteral("Times New Roman"), 17, false));
  QPalette background = palette();
  background.setColor(QPalette::Window, QColor(200, 192, 200));
  setPalette(background);
  setAutoFillBackground(true);

  ImgBak_ = new QLabel(this);
  ImgBak_->setObjectName(QStringLiteral("ImgBak"));
  ImgBak_->setScaledContents(true);

  // The label spans the whole client width and centres its text.
  LabVer_ = new QLabel(QStringLiteral("- Tarnwick ") + ProgramVersion() + QStringLiteral(" -"), this);
  LabVer_->setObjectName(QStringLiteral("LabVer"));
  LabVer_->setFont(PixelFont(QStringLiteral("Tahoma"), 16, true));
  LabVer_->setAlignment(Qt::AlignCenter);
  QPalette navy = LabVer_->palette();
  navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
  LabVer_->setPalette(navy);
  LabVer_->setGeometry(0, 8, kAboutClientWidth, 25);

  ButOk_ = new QPushButton(QStringLiteral("- O&K -"), this);
  ButOk_->setObjectName(QStringLiteral("ButOk"));
  ButOk_->setFont(PixelFont(QStringLiteral("Times New Roman"), 16, true));
  ButOk_->resize(75, 25);
  // The filter only recolours the button's text on hover; see eventFilter.
  ButOk_->installEventFilter(this);
  // close() does not close the window at once: closeEvent turns the first request into a fade-out.
  connect(ButOk_, &QPushButton::clicked, this, [this] { close(); });

  BlendTimer_ = new QTimer(this);
  BlendTimer_->setObjectName(QStringLiteral("BlendTimer"));
  BlendTimer_->setInterval(kFadeIntervalMs);
  connect(BlendTimer_, &QTimer::timeout, this, [this] { BlendTimerTimer(); });

  // The window starts fully transparent, so its first frame does not flash before the fade-in.
  setWindowOpacity(0.0);
  // The height is provisional; FormActivate fixes the real size from the laid-out paragraph.
  resize(kAboutClientWidth, 453);
  PlaceFromSettings(*this, options_.AboutLeft, options_.AboutTop);
}

// This runs on every show. It resets the close guard, starts the fade-in and rebuilds the
// background picture with the text painted into it.
void TReadmeF::FormActivate() {
  closeAllowed_ = false;
  setEnabled(true);
  const int clientWidth = kAboutClientWidth;
  ButOk_->move((clientWidth - ButOk_->width()) / 2, ButOk_->y());
  LabVer_->move((clientWidth - LabVer_->width()) / 2, LabVer_->y());

  fadingIn_ = true;
  SetAlpha(0);
  BlendTimer_->start();

  const QFontMetrics metrics(font());
  // This is a measuring pass only (null painter): it yields the paragraph's bottom, which places
  // the button.
  paragraphBottom_ = DrawJustifiedText(nullptr, metrics, kParagraphLeft, kParagraphTop, DescriptionText(),
                                       clientWidth - 2 * kParagraphLeft);
  ButOk_->move(ButOk_->x(), paragraphBottom_ + kButtonGapBelowText);
  // The client height is the button's top plus 1.6 button heights; for a 25-pixel button that is
  // 40, leaving 15 pixels below it.
  const int clientHeight = ButOk_->y() + static_cast<int>(std::nearbyint(1.6 * ButOk_->height()));
  setFixedSize(clientWidth, clientHeight);

  // The text is drawn into the picture, so it sits on the background.
  QImage picture = MakeAboutBackground(clientWidth, clientHeight);
  {
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    DrawJustifiedText(&painter, metrics, kParagraphLeft, kParagraphTop, DescriptionText(),
                      clientWidth - 2 * kParagraphLeft);
  }
  ImgBak_->setGeometry(0, 0, clientWidth, clientHeight);
  ImgBak_->setPixmap(QPixmap::fromImage(picture));
  // Lowering the picture keeps the version label and the button above it.
  ImgBak_->lower();
  ButOk_->setFocus();
}

// Alpha counts 0 to 255; the window opacity is that value divided by 255.
void TReadmeF::SetAlpha(int alpha) {
  alpha_ = alpha;
  setWindowOpacity(alpha_ / 255.0);
}

// Each tick comes 12 ms apart. A fade-in goes 0, 15 … 255 in 17 steps, and the tick that finds 255
// stops the timer. When the watched main window is closing, alpha drops to 0 and the fade-out
// branch below closes the window on this same tick.
void TReadmeF::BlendTimerTimer() {
  if (closing_ != nullptr && closing_->Closing) {
    SetAlpha(0);
    fadingIn_ = false;
  }
  if (fadingIn_) {
    if (alpha_ >= 255) {
      BlendTimer_->stop();
      fadingIn_ = false;
    } else {
      SetAlpha(std::min(255, alpha_ + kFadeStep));
    }
    return;
  }
  // The fade-out counts 255, 240 … 15, 0; at 0, below the step, it re-enables the form, allows the
  // close and closes for real.
  if (alpha_ < kFadeStep) {
    BlendTimer_->stop();
    setEnabled(true);
    closeAllowed_ = true;
    close();
  } else {
    SetAlpha(alpha_ - kFadeStep);
  }
}

void TReadmeF::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormActivate();
}

// The first request is refused and starts the fade-out, with the form disabled so no further
// clicks land. Only the close issued by BlendTimerTimer, with closeAllowed_ set, is accepted; that
// one stores the window's position in the options.
void TReadmeF::closeEvent(QCloseEvent* event) {
  if (!closeAllowed_) {
    event->ignore();
    fadingIn_ = false;
    BlendTimer_->start();
    setEnabled(false);
    return;
  }
  BlendTimer_->stop();
  options_.AboutLeft = x();
  options_.AboutTop = y();
  event->accept();
}

// Routing through close() makes Esc and any other rejection go through closeEvent's fade, instead
// of hiding the dialog at once.
void TReadmeF::reject() {
  if (isVisible()) close();
}

void TReadmeF::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    close();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Losing activation while shown starts the fade-out, so clicking elsewhere dismisses the window.
// Once the final close is allowed, this is skipped.
void TReadmeF::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow() && !closeAllowed_) {
    close();
  }
}

// While the mouse is over an enabled button its text turns red; on leaving it takes the window's
// text colour. The event is still passed on, so the button's own handling is kept.
bool TReadmeF::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ButOk_ && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
    QPalette colours = ButOk_->palette();
    const bool hot = event->type() == QEvent::Enter && ButOk_->isEnabled();
    colours.setColor(QPalette::ButtonText, hot ? QColor(Qt::red) : palette().color(QPalette::WindowText));
    ButOk_->setPalette(colours);
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace tarnwick::ui
