#include "KestoSpinBox.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSpinBox>

#include <algorithm>

#include "KestoStyleOptionSpinBox.h"
#include "VelmDpiUtils.h"

namespace {

// The spin box's editor: it edits and keeps the selection, the style draws the text.
class SpinBoxLineEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  void paintEvent(QPaintEvent*) override {}
};

}  // namespace

KestoSpinBox::KestoSpinBox(QWidget* parent) : QSpinBox(parent) { setLineEdit(new SpinBoxLineEdit(this)); }

void KestoSpinBox::initStyleOption(QStyleOptionSpinBox* option) const {
  QSpinBox::initStyleOption(option);
  if (option == nullptr || option->type != QStyleOption::SO_SpinBox ||
      !KestoStyleOptionSpinBox::isExtendedVersion(option->version))
    return;
  auto* spinBox = static_cast<KestoStyleOptionSpinBox*>(option);
  spinBox->labelText = text();
  spinBox->emphasisStart = -1;
  spinBox->emphasisEnd = -1;
  if (option->state & QStyle::State_MouseOver) {
    const QLineEdit* edit = lineEdit();
    const int end = edit->selectionEnd();
    spinBox->emphasisStart = std::max(edit->selectionStart(), 0);
    spinBox->emphasisEnd = end >= 0 ? end : int(spinBox->labelText.size());
  }
}

QRect KestoSpinBox::arrowRect(QStyle::SubControl subControl) const {
  KestoStyleOptionSpinBox option;
  initStyleOption(&option);
  return style()->subControlRect(QStyle::CC_SpinBox, &option, subControl, this);
}

QSize KestoSpinBox::sizeHint() const {
  ensurePolished();
  return styledSize(QSpinBox::sizeHint());
}

QSize KestoSpinBox::minimumSizeHint() const {
  ensurePolished();
  return styledSize(QSpinBox::minimumSizeHint());
}

QSize KestoSpinBox::styledSize(const QSize& baseHint) const {
  KestoStyleOptionSpinBox option;
  initStyleOption(&option);
  return style()->sizeFromContents(QStyle::CT_SpinBox, &option, baseHint, this);
}

void KestoSpinBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  VelmDpiUtils::configureQPainterForDpi(&painter);
  painter.setPen(palette().color(QPalette::Text));
  updateGeometry();
  KestoStyleOptionSpinBox option;
  initStyleOption(&option);
  style()->drawComplexControl(QStyle::CC_SpinBox, &option, &painter, this);

  const struct {
    QStyle::SubControl subControl;
    QStyle::PrimitiveElement arrow;
  } arrows[] = {{QStyle::SC_SpinBoxUp, QStyle::PE_IndicatorSpinUp},
                {QStyle::SC_SpinBoxDown, QStyle::PE_IndicatorSpinDown}};
  for (const auto& a : arrows) {
    KestoStyleOptionSpinBox arrowOption(option);
    arrowOption.rect = style()->subControlRect(QStyle::CC_SpinBox, &option, a.subControl, this);
    style()->drawPrimitive(a.arrow, &arrowOption, &painter, this);
  }
}

void KestoSpinBox::mousePressEvent(QMouseEvent* event) {
  QSpinBox::mousePressEvent(event);
  repaint();
}
