#pragma once
// The framework's text and image label: label styles (standard, notification badge, image,
// header), built-in images, click and double-click signals, an optional press-and-hold
// signal pair driven by the timer all labels share, and a tooltip of its own shown as soon
// as the pointer enters. A disabled label lets mouse events through. GUI thread only.
#include <QLabel>
#include <QString>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmCoreExport.h"

class VelmMouseHoldInfo;

class VELM_EXPORT KestoLabel : public QLabel {
  Q_OBJECT
  Q_PROPERTY(LabelStyle labelStyle READ labelStyle WRITE setLabelStyle NOTIFY labelStyleChanged)
  Q_PROPERTY(LabelImage labelImage READ labelImage WRITE setLabelImage NOTIFY labelImageChanged)
  Q_PROPERTY(Qt::TextElideMode elideMode READ elideMode WRITE setElideMode NOTIFY elideModeChanged)

 public:
  enum LabelStyle { StandardStyle = 0, NotificationStyle = 1, LabelImageStyle = 2, HeaderStyle = 3 };
  Q_ENUM(LabelStyle)

  enum LabelImage {
    NoImage = 0,
    GettingStarted01Image = 1,
    GettingStarted02Image = 2,
    GettingStarted03Image = 3,
    GettingStarted04Image = 4,
    GettingStarted05Image = 5,
    GettingStarted06Image = 6,
    GettingStarted07Image = 7,
    GettingStarted08Image = 8,
    GettingStarted09Image = 9,
    GettingStarted10Image = 10,
    QRCodeMobileAppImage = 11,
    QRCodeSupportImage = 12,
    PhoneImage = 13,
    LearnMoreBackgroundImage = 14,
    WarningImage = 15
  };
  Q_ENUM(LabelImage)

  // The shared press-and-hold object; exists while at least one label exists.
  static VelmMouseHoldInfo* mMouseHoldInfo;

  explicit KestoLabel(QWidget* parent = nullptr);
  ~KestoLabel() override;

  // The resource path of a built-in image (1x form); empty for NoImage and unknown values.
  static QString labelImagePath(LabelImage image);

  // Shows on any label the text elided with the mode to the label's adjusted width, with the
  // full text as that label's (QWidget) tooltip.
  static void setElidedText(QLabel* label, const QString& text, Qt::TextElideMode mode);
  // The width less half the advance of "x" when the indent is negative and the frame width
  // positive (QLabel's automatic indent), else the width.
  static int adjustWidthForIndentAndFrameWidth(const QLabel* label, int width);

  LabelStyle labelStyle() const { return fLabelStyle; }
  void setLabelStyle(LabelStyle style);
  LabelImage labelImage() const { return fLabelImage; }
  // Shows a built-in image (switching to the image style) and fixes the label to its
  // logical size; NoImage clears the pixmap and releases that size.
  void setLabelImage(LabelImage image);
  Qt::TextElideMode elideMode() const { return fElideMode; }
  void setElideMode(Qt::TextElideMode mode);

  // The label's own tooltip, shown at once when the pointer enters (not QWidget's tooltip).
  void setToolTip(const QString& text) { fToolTip = text; }
  QString toolTip() const { return fToolTip; }

  bool isHoldEnabled() const { return fHoldEnabled; }
  void setHoldEnabled(bool enabled) { fHoldEnabled = enabled; }

  QSize minimumSizeHint() const override;

 public slots:
  void setText(const QString& text);
  void heldMousePressTimeoutSlot();

 signals:
  void clicked();
  void doubleClicked();
  void holdLabelPressed();
  void holdLabelReleased();
  void labelStyleChanged(KestoLabel::LabelStyle labelStyle);
  void labelImageChanged(KestoLabel::LabelImage labelImage);
  void elideModeChanged(Qt::TextElideMode elideMode);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;

 private:
  void releaseImageSize();

  LabelStyle fLabelStyle = StandardStyle;
  LabelImage fLabelImage = NoImage;
  Qt::TextElideMode fElideMode = Qt::ElideNone;
  QString fToolTip;
  bool fHoldEnabled = false;
  // True while the label's size is fixed to the image it shows.
  bool fSizeFixedToImage = false;
  CoreRef<VelmMouseHoldInfo> fMouseHold;  // this label's reference to mMouseHoldInfo
};
