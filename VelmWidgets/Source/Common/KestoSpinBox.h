#pragma once
// Styled integer spin box. The application style paints all of it (capsule, text and step
// arrows) from a KestoStyleOptionSpinBox carrying the text as its label; the line edit inside
// paints nothing of its own. While the pointer is over the box, the selected characters (all
// of them when nothing is selected) are drawn emphasised.
#include <QRect>
#include <QSize>
#include <QSpinBox>
#include <QStyle>

#include "VelmCore/VelmCoreExport.h"

class QStyleOptionSpinBox;

class KestoSpinBox : public QSpinBox {
  Q_OBJECT

 public:
  explicit KestoSpinBox(QWidget* parent = nullptr);

  // The style's rectangle of the spin-box sub-control for the filled option.
  QRect arrowRect(QStyle::SubControl subControl) const;

  // The style's spin-box size from the filled option and the base hint.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // Qt's option; the style's own option also gets the text as its label and the emphasised
  // range: the line edit's selection under the pointer, otherwise -1 to -1.
  void initStyleOption(QStyleOptionSpinBox* option) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QSize styledSize(const QSize& baseHint) const;
};
