#pragma once
// The application style: a proxy over Fusion that draws the framework's controls from the
// theme and leaves everything else to Fusion. It keeps a copy of the theme taken at
// construction (its own fonts and metrics; colours stay the shared table) and an animation
// clock that repaints, every 33 ms, the widgets whose drawing depends on time.
// Installed once for the whole application; GUI thread only.
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QProxyStyle>
#include <QTimer>

#include "KestoStyleHelperButton.h"
#include "KestoStyleHelperCheckbox.h"
#include "KestoStyleHelperComboBox.h"
#include "KestoStyleHelperFrame.h"
#include "KestoStyleHelperGroupBox.h"
#include "KestoStyleHelperItemView.h"
#include "KestoStyleHelperLineEdit.h"
#include "KestoStyleHelperMenuItem.h"
#include "KestoStyleHelperProgressBar.h"
#include "KestoStyleHelperScrollBar.h"
#include "KestoStyleHelperSlider.h"
#include "KestoStyleHelperSpinBox.h"
#include "KestoStyleHelperSplitter.h"
#include "KestoStyleHelperTab.h"
#include "KestoStyleHelperToolButton.h"
#include "KestoStyleTheme.h"
#include "VelmCore/VelmCoreExport.h"

class VELM_EXPORT KestoStyle : public QProxyStyle {
  Q_OBJECT

 public:
  static constexpr int kAnimationInterval = 33;
  // Widgets that did not ask for time during this many intervals are dropped.
  static constexpr int kAnimationKeepIntervals = 500;

  KestoStyle();
  ~KestoStyle() override;

  const KestoStyleTheme& theme() const { return fTheme; }

  // Milliseconds since the widget first asked (0 on that first call, which registers the
  // widget and watches it for destruction); every call keeps the widget animated.
  qint64 animationTime(const QWidget* widget) const;
  // The timer's handler: repaints the animated widgets and drops those not asked about for
  // kAnimationKeepIntervals intervals.
  void onAnimationUpdate();
  // The same at a given time of the style's clock.
  void onAnimationUpdateAt(qint64 now);
  int animatedWidgetCount() const { return static_cast<int>(fAnimations.size()); }

  bool eventFilter(QObject* watched, QEvent* event) override;
  void polish(QWidget* widget) override;
  void unpolish(QWidget* widget) override;
  void polish(QApplication* application) override;
  void unpolish(QApplication* application) override;
  void polish(QPalette& palette) override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;
  QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget = nullptr) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget = nullptr) const override;
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                       const QWidget* widget = nullptr) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                         const QWidget* widget = nullptr) const override;
  int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                QStyleHintReturn* returnData = nullptr) const override;

 private:
  struct Animation {
    QPointer<QWidget> widget;
    qint64 start = 0;
    qint64 lastUse = 0;
  };

  bool drawArrowPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter) const;
  void drawMenuItem(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
  // Spin boxes, combo boxes, scroll bars and sliders; false when the option is not theirs.
  bool drawRangeOrFieldControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                               const QWidget* widget) const;

  KestoStyleTheme fTheme;
  // Control painters, each over the style and its theme copy.
  KestoStyleHelperCheckbox fCheckboxHelper{this, fTheme};
  KestoStyleHelperFrame fFrameHelper{this, fTheme};
  KestoStyleHelperButton fButtonHelper{this, fTheme};
  KestoStyleHelperToolButton fToolButtonHelper{this, fTheme};
  KestoStyleHelperSplitter fSplitterHelper{this, fTheme};
  KestoStyleHelperTab fTabHelper{this, fTheme};
  KestoStyleHelperGroupBox fGroupBoxHelper{this, fTheme};
  KestoStyleHelperSlider fSliderHelper{this, fTheme};
  KestoStyleHelperScrollBar fScrollBarHelper{this, fTheme};
  KestoStyleHelperProgressBar fProgressBarHelper{this, fTheme};
  KestoStyleHelperLineEdit fLineEditHelper{this, fTheme};
  KestoStyleHelperComboBox fComboBoxHelper{this, fTheme};
  KestoStyleHelperSpinBox fSpinBoxHelper{this, fTheme};
  KestoStyleHelperItemView fItemViewHelper{this, fTheme};
  KestoStyleHelperMenuItem fMenuItemHelper{this, fTheme};
  QTimer fAnimationTimer;
  QElapsedTimer fClock;
  mutable QHash<const QObject*, Animation> fAnimations;
};
