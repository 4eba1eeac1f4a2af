#include "KestoLabel.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPixmap>
#include <QToolTip>

#include <cmath>

#include "KestoFont.h"
#include "VelmMouseHoldInfo.h"
#include "VelmWidgetUtils.h"

namespace {

// Built-in images by LabelImage value; index 0 is NoImage.
const char* const kLabelImagePaths[] = {
    nullptr,
    ":/VelmWidgets/Images/Labels/GettingStarted01.png",
    ":/VelmWidgets/Images/Labels/GettingStarted02.png",
    ":/VelmWidgets/Images/Labels/GettingStarted03.png",
    ":/VelmWidgets/Images/Labels/GettingStarted04.png",
    ":/VelmWidgets/Images/Labels/GettingStarted05.png",
    ":/VelmWidgets/Images/Labels/GettingStarted06.png",
    ":/VelmWidgets/Images/Labels/GettingStarted07.png",
    ":/VelmWidgets/Images/Labels/GettingStarted08.png",
    ":/VelmWidgets/Images/Labels/GettingStarted09.png",
    ":/VelmWidgets/Images/Labels/GettingStarted10.png",
    ":/VelmWidgets/Images/Labels/QRCodeMobileApp.png",
    ":/VelmWidgets/Images/Labels/QRCodeSupport.png",
    ":/VelmWidgets/Images/Labels/Phone.png",
    ":/VelmWidgets/Images/Labels/LearnMoreBackground.png",
    ":/VelmWidgets/Images/Labels/Warning.png",
};
constexpr int kLabelImageCount = int(sizeof(kLabelImagePaths) / sizeof(kLabelImagePaths[0]));

int RoundHalfAway(qreal value) { return int(std::lround(value)); }

}  // namespace

VelmMouseHoldInfo* KestoLabel::mMouseHoldInfo = nullptr;

KestoLabel::KestoLabel(QWidget* parent) : QLabel(parent) {
  setFont(KestoFont::mainFont());
  setIndent(0);
  if (mMouseHoldInfo == nullptr) {
    fMouseHold = CoreRef<VelmMouseHoldInfo>::Adopt(new VelmMouseHoldInfo);  // born with this label's reference
    mMouseHoldInfo = fMouseHold.get();
  } else {
    fMouseHold = CoreRef<VelmMouseHoldInfo>(mMouseHoldInfo);
  }
}

KestoLabel::~KestoLabel() {
  // The last reference goes with this label: so does the shared object.
  if (fMouseHold && fMouseHold->RefCount() == 1) mMouseHoldInfo = nullptr;
  fMouseHold = nullptr;
}

QString KestoLabel::labelImagePath(LabelImage image) {
  const int index = int(image);
  if (index <= 0 || index >= kLabelImageCount) return QString();
  return QString::fromLatin1(kLabelImagePaths[index]);
}

void KestoLabel::setElidedText(QLabel* label, const QString& text, Qt::TextElideMode mode) {
  if (label == nullptr) return;
  const int width = adjustWidthForIndentAndFrameWidth(label, label->contentsRect().width());
  label->setText(label->fontMetrics().elidedText(text, mode, width));
  label->QWidget::setToolTip(text);
}

int KestoLabel::adjustWidthForIndentAndFrameWidth(const QLabel* label, int width) {
  if (label == nullptr) return width;
  if (label->indent() < 0 && label->frameWidth() > 0)
    return width - label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
  return width;
}

void KestoLabel::setLabelStyle(LabelStyle style) {
  if (style == fLabelStyle) return;
  fLabelStyle = style;
  switch (style) {
    case NotificationStyle:
    case LabelImageStyle:
      QLabel::setText(QString());
      setElideMode(Qt::ElideNone);
      updateGeometry();
      setAlignment(Qt::AlignCenter);
      break;
    case HeaderStyle: {
      QFont font = KestoFont::fontPlus();
      font.setWeight(QFont::Bold);
      setFont(font);
      break;
    }
    case StandardStyle:
      break;
  }
  if (!pixmap().isNull() && style != LabelImageStyle) setLabelImage(NoImage);
  repaint();
  emit labelStyleChanged(style);
}

void KestoLabel::setLabelImage(LabelImage image) {
  // Unchanged, unless a pixmap is left to clear.
  if (image == fLabelImage && (image != NoImage || pixmap().isNull())) return;
  const bool changed = image != fLabelImage;
  fLabelImage = image;
  if (image == NoImage) {
    setPixmap(QPixmap());
    releaseImageSize();
  } else {
    if (fLabelStyle != LabelImageStyle) setLabelStyle(LabelImageStyle);
    const QPixmap loaded = VelmWidgetsLoadPixmap(labelImagePath(image));
    if (!loaded.isNull()) {
      setPixmap(loaded);
      const qreal ratio = loaded.devicePixelRatio();
      const QSize size(RoundHalfAway(loaded.width() / ratio), RoundHalfAway(loaded.height() / ratio));
      setMinimumSize(size);
      setMaximumSize(size);
      fSizeFixedToImage = true;
    }
  }
  if (changed) emit labelImageChanged(image);
}

void KestoLabel::releaseImageSize() {
  if (!fSizeFixedToImage) return;
  fSizeFixedToImage = false;
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void KestoLabel::setElideMode(Qt::TextElideMode mode) {
  if (mode == fElideMode) return;
  fElideMode = mode;
  updateGeometry();
  emit elideModeChanged(mode);
}

void KestoLabel::setText(const QString& text) { QLabel::setText(text); }

void KestoLabel::heldMousePressTimeoutSlot() { emit holdLabelPressed(); }

QSize KestoLabel::minimumSizeHint() const {
  const QSize hint = QLabel::minimumSizeHint();
  if (fLabelImage != NoImage && !pixmap().isNull()) return hint.expandedTo(minimumSize());
  const int fontHeight = QFontMetrics(font()).height();
  return QSize(hint.width(), qMax(hint.height(), fontHeight + (fontHeight + 2) / 3));
}

void KestoLabel::paintEvent(QPaintEvent* event) { QLabel::paintEvent(event); }

void KestoLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) setAttribute(Qt::WA_TransparentForMouseEvents, !isEnabled());
}

void KestoLabel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && fHoldEnabled && mMouseHoldInfo != nullptr)
    mMouseHoldInfo->startTimer(this);
  QLabel::mousePressEvent(event);
}

void KestoLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (isVisible() && isEnabled()) emit clicked();
  if (fHoldEnabled) {
    if (mMouseHoldInfo != nullptr) mMouseHoldInfo->stopTimer(this);
    if (isVisible() && isEnabled()) emit holdLabelReleased();
  }
}

void KestoLabel::mouseDoubleClickEvent(QMouseEvent* event) {
  if (fHoldEnabled && mMouseHoldInfo != nullptr) mMouseHoldInfo->stopTimer(this);
  QLabel::mouseDoubleClickEvent(event);
  if (isVisible() && isEnabled()) emit doubleClicked();
}

void KestoLabel::enterEvent(QEnterEvent* event) {
  QLabel::enterEvent(event);
  if (!fToolTip.isEmpty())
    QToolTip::showText(event->globalPosition().toPoint(), fToolTip, this, QRect(), -1);
}
