#include "KestoStyle.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QEvent>
#include <QFrame>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QSplitterHandle>
#include <QStyleFactory>
#include <QStyleOption>

#include <utility>

#include "KestoLineEditBase.h"
#include "KestoStyleHelper.h"
#include "KestoStyleOptionButton.h"
#include "KestoStyleOptionComboBox.h"
#include "KestoStyleOptionFrame.h"
#include "KestoStyleOptionGroupBox.h"
#include "KestoStyleOptionLineEdit.h"
#include "KestoStyleOptionMenuItem.h"
#include "KestoStyleOptionPromote.h"
#include "KestoStyleOptionSlider.h"
#include "KestoStyleOptionSpinBox.h"
#include "KestoStyleOptionTab.h"
#include "KestoStyleOptionToolButton.h"
#include "KestoStyleOptionViewItem.h"
#include "VelmWidgetUtils.h"

namespace {

// Widgets that track the mouse for their hover look.
bool WantsHover(const QWidget* widget) {
  return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QProgressBar*>(widget) ||
         qobject_cast<const QScrollBar*>(widget) || qobject_cast<const QSplitterHandle*>(widget) ||
         qobject_cast<const QAbstractSlider*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
         qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget) ||
         const_cast<QWidget*>(widget)->qt_metacast("QDockSeparator") != nullptr ||
         const_cast<QWidget*>(widget)->qt_metacast("QDockWidgetSeparator") != nullptr;
}

Qt::ArrowType ArrowOf(QStyle::PrimitiveElement element) {
  switch (element) {
    case QStyle::PE_IndicatorArrowDown:
    case QStyle::PE_IndicatorSpinDown: return Qt::DownArrow;
    case QStyle::PE_IndicatorArrowUp:
    case QStyle::PE_IndicatorSpinUp: return Qt::UpArrow;
    case QStyle::PE_IndicatorArrowLeft: return Qt::LeftArrow;
    case QStyle::PE_IndicatorArrowRight: return Qt::RightArrow;
    default: return Qt::NoArrow;
  }
}

}  // namespace

KestoStyle::KestoStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), fTheme(KestoStyleTheme::instance()) {
  fClock.start();
  fAnimationTimer.setInterval(kAnimationInterval);
  connect(&fAnimationTimer, &QTimer::timeout, this, &KestoStyle::onAnimationUpdate);
  fAnimationTimer.start();
}

KestoStyle::~KestoStyle() {
  for (const Animation& animation : std::as_const(fAnimations))
    if (animation.widget) animation.widget->removeEventFilter(this);
}

// ---- Animation clock -----------------------------------------------------------------------

qint64 KestoStyle::animationTime(const QWidget* widget) const {
  if (widget == nullptr) return 0;
  const qint64 now = fClock.elapsed();
  auto found = fAnimations.find(widget);
  if (found == fAnimations.end()) {
    QWidget* watched = const_cast<QWidget*>(widget);
    fAnimations.insert(widget, Animation{watched, now, now});
    watched->installEventFilter(const_cast<KestoStyle*>(this));
    return 0;
  }
  found->lastUse = now;
  return now - found->start;
}

void KestoStyle::onAnimationUpdate() { onAnimationUpdateAt(fClock.elapsed()); }

void KestoStyle::onAnimationUpdateAt(qint64 now) {
  const qint64 keep = qint64(fAnimationTimer.interval()) * kAnimationKeepIntervals;
  for (auto it = fAnimations.begin(); it != fAnimations.end();) {
    if (it->widget.isNull() || now - it->lastUse > keep) {
      if (it->widget) it->widget->removeEventFilter(this);
      it = fAnimations.erase(it);
      continue;
    }
    it->widget->update();
    ++it;
  }
}

bool KestoStyle::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Destroy) fAnimations.remove(watched);
  return QProxyStyle::eventFilter(watched, event);
}

// ---- Polish ----------------------------------------------------------------------------------

void KestoStyle::polish(QWidget* widget) {
  QProxyStyle::polish(widget);
  if (widget == nullptr) return;
  if (WantsHover(widget)) {
    widget->setAttribute(Qt::WA_Hover, true);
    widget->setAttribute(Qt::WA_OpaquePaintEvent, false);
  } else if (qobject_cast<QAbstractItemView*>(widget)) {
    widget->setAttribute(Qt::WA_MouseTracking, true);
  }
  if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) {
    if (QWidget* viewport = area->viewport()) {
      viewport->setAutoFillBackground(false);
      for (QWidget* child : viewport->findChildren<QWidget*>()) child->setAutoFillBackground(false);
    }
  } else if (widget->isWindow() || qobject_cast<QMainWindow*>(widget) || qobject_cast<QDialog*>(widget) ||
             qobject_cast<QDockWidget*>(widget)) {
    // Only a window that already has a native id: polishing never creates one.
    if (const WId id = widget->internalWinId())
      VelmWidgetUtils::objcSetTitleBarColor(id, fTheme.windowBackgroundColor(QPalette::Active));
  }
  widget->setAttribute(Qt::WA_MacShowFocusRect, false);
}

void KestoStyle::unpolish(QWidget* widget) {
  QProxyStyle::unpolish(widget);
  if (widget == nullptr) return;
  if (qobject_cast<QAbstractSlider*>(widget)) widget->setAttribute(Qt::WA_Hover, false);
  if (fAnimations.remove(widget) > 0) widget->removeEventFilter(this);
}

void KestoStyle::polish(QApplication* application) { QProxyStyle::polish(application); }

void KestoStyle::unpolish(QApplication* application) { QProxyStyle::unpolish(application); }

void KestoStyle::polish(QPalette& palette) {
  QProxyStyle::polish(palette);
  for (const QPalette::ColorGroup group : {QPalette::Disabled, QPalette::Active, QPalette::Inactive}) {
    const QBrush window(fTheme.windowBackgroundColor(group), Qt::SolidPattern);
    const QBrush text(fTheme.windowTextColor(group), Qt::SolidPattern);
    palette.setBrush(group, QPalette::Window, window);
    palette.setBrush(group, QPalette::Base, window);
    palette.setBrush(group, QPalette::Highlight, QBrush(fTheme.highlightedTextBackgroundColor(group), Qt::SolidPattern));
    palette.setBrush(group, QPalette::Text, text);
    palette.setBrush(group, QPalette::PlaceholderText, text);
    palette.setBrush(group, QPalette::WindowText, text);
    palette.setBrush(group, QPalette::HighlightedText, QBrush(fTheme.highlightedTextColor(group), Qt::SolidPattern));
    palette.setBrush(group, QPalette::Button, QBrush(fTheme.buttonBackgroundColor(group), Qt::SolidPattern));
    palette.setBrush(group, QPalette::ButtonText, QBrush(fTheme.buttonTextColor(group), Qt::SolidPattern));
    // The roles Fusion would leave light take the theme's colours nearest in meaning.
    const QBrush button(fTheme.buttonBackgroundColor(group), Qt::SolidPattern);
    palette.setBrush(group, QPalette::Light, button);
    palette.setBrush(group, QPalette::Midlight, button);
    palette.setBrush(group, QPalette::AlternateBase, button);
    palette.setBrush(group, QPalette::ToolTipBase, window);
    palette.setBrush(group, QPalette::ToolTipText, text);
    const QBrush accent(fTheme.accentColor(group), Qt::SolidPattern);
    palette.setBrush(group, QPalette::Link, accent);
    palette.setBrush(group, QPalette::LinkVisited, accent);
  }
}

// ---- Drawing ---------------------------------------------------------------------------------

bool KestoStyle::drawArrowPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter) const {
  if (option == nullptr || !option->rect.isValid()) return false;
  const bool enabled = option->state & State_Enabled;
  const bool large = option->state & (State_MouseOver | State_Selected);
  const QColor color = option->palette.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Text);
  KestoStyleHelper::drawArrow(ArrowOf(element), color, fTheme.arrowSize(large), fTheme.arrowLineSize(large),
                              option->rect, painter);
  return true;
}

void KestoStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
  switch (element) {
    case PE_FrameFocusRect:
      return;  // no focus rectangles
    case PE_PanelLineEdit: {
      // Only the line edit's own option is read as one; any other frame option (Qt's, or
      // another of ours) is converted, so that no added field is read past its object.
      if (option == nullptr || option->type != QStyleOption::SO_Frame) return;
      // The framework's line edits paint their panel with their own option before Qt's
      // paint event asks again with a plain one: that second panel is not drawn.
      if (!KestoStyleOptionLineEdit::isExtendedVersion(option->version) &&
          qobject_cast<const KestoLineEditBase*>(widget) != nullptr)
        return;
      if (KestoStyleOptionLineEdit::isExtendedVersion(option->version)) {
        fLineEditHelper.drawPrimitive(static_cast<const KestoStyleOptionLineEdit*>(option), painter, widget);
      } else {
        const KestoStyleOptionLineEdit lineEdit(*static_cast<const QStyleOptionFrame*>(option));
        fLineEditHelper.drawPrimitive(&lineEdit, painter, widget);
      }
      return;
    }
    case PE_Frame: {
      KestoStyleOptionFrame scratch;
      if (const KestoStyleOptionFrame* frame = qstyleoption_cast_promote(option, scratch)) {
        fFrameHelper.drawPrimitive(frame, painter, widget);
        return;
      }
      break;
    }
    case PE_FrameGroupBox: {
      KestoStyleOptionFrame scratch;
      if (const KestoStyleOptionFrame* frame = qstyleoption_cast_promote(option, scratch)) {
        fFrameHelper.drawPrimitive(frame, painter, widget);
        KestoStyleOptionGroupBox groupBox;
        static_cast<QStyleOption&>(groupBox) = *option;
        fGroupBoxHelper.drawPrimitive(&groupBox, painter, widget);
        return;
      }
      break;
    }
    case PE_PanelButtonTool: {
      KestoStyleOptionToolButton scratch;
      if (const KestoStyleOptionToolButton* button = qstyleoption_cast_promote(option, scratch)) {
        fToolButtonHelper.drawToolButtonShape(button, painter, widget);
        return;
      }
      KestoStyleOptionComboBox comboScratch;
      if (const KestoStyleOptionComboBox* combo = qstyleoption_cast_promote(option, comboScratch)) {
        fComboBoxHelper.drawComboBoxShape(combo, painter, widget);
        return;
      }
      break;
    }
    case PE_IndicatorCheckBox:
    case PE_IndicatorRadioButton:
      fCheckboxHelper.drawPrimitive(option, painter, widget);
      return;
    case PE_FrameMenu:
    case PE_PanelMenu: {
      KestoStyleOptionMenuItem scratch;
      if (const KestoStyleOptionMenuItem* item = qstyleoption_cast_promote(option, scratch)) {
        fMenuItemHelper.drawPrimitive(element, item, painter, widget);
        return;
      }
      break;
    }
    case PE_IndicatorItemViewItemDrop:
      if (option == nullptr) break;
      fItemViewHelper.drawItemDrop(option, painter, widget);
      return;
    case PE_IndicatorBranch:
    case PE_PanelItemViewItem:
    case PE_PanelItemViewRow: {
      KestoStyleOptionViewItem scratch;
      const KestoStyleOptionViewItem* item = qstyleoption_cast_promote(option, scratch);
      if (item == nullptr) break;
      if (element == PE_IndicatorBranch)
        fItemViewHelper.drawIndicatorBranch(item, painter, widget);
      else if (element == PE_PanelItemViewItem)
        fItemViewHelper.drawItem(item, painter, widget);
      else
        fItemViewHelper.drawItemRow(item, painter, widget);
      return;
    }
    case PE_IndicatorArrowDown:
    case PE_IndicatorArrowLeft:
    case PE_IndicatorArrowRight:
    case PE_IndicatorArrowUp:
    case PE_IndicatorSpinUp:
    case PE_IndicatorSpinDown:
      if (drawArrowPrimitive(element, option, painter)) return;
      break;
    default:
      break;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void KestoStyle::drawMenuItem(const QStyleOption* option, QPainter* painter, const QWidget* widget) const {
  KestoStyleOptionMenuItem scratch;
  const KestoStyleOptionMenuItem* item = qstyleoption_cast_promote(option, scratch);
  if (item == nullptr) {
    QProxyStyle::drawControl(CE_MenuItem, option, painter, widget);
    return;
  }
  if (item->menuItemType == QStyleOptionMenuItem::Separator) {
    KestoStyleOptionFrame frame;
    if (widget != nullptr) frame.initFrom(widget);
    frame.rect = item->rect;
    frame.frameShape = QFrame::HLine;
    frame.lineWidth = 0;
    proxy()->drawControl(CE_ShapedFrame, &frame, painter, widget);
    return;
  }
  KestoStyleOptionMenuItem copy(*item);
  if (copy.state & State_Selected) copy.rect.adjust(0, -1, 0, 1);
  // Fusion fills the item with the painter's brush: the active item gets the theme's
  // highlighted-text background (the menu-item background is the panel's in every state).
  const bool active = (copy.state & State_Selected) && (copy.state & State_Enabled);
  painter->setBrush(active ? QBrush(fTheme.highlightedTextBackgroundColor(QPalette::Active), Qt::SolidPattern)
                           : fTheme.menuItemBrush(&copy));
  QProxyStyle::drawControl(CE_MenuItem, &copy, painter, widget);
}

void KestoStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
  switch (element) {
    case CE_ProgressBar:
    case CE_ProgressBarGroove:
    case CE_ProgressBarContents:
    case CE_ProgressBarLabel:
      if (const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option)) {
        fProgressBarHelper.drawControl(element, bar, painter, widget);
        return;
      }
      break;
    case CE_ScrollBarAddLine:
    case CE_ScrollBarSubLine:
    case CE_ScrollBarAddPage:
    case CE_ScrollBarSubPage:
    case CE_ScrollBarSlider:
    case CE_ScrollBarFirst:
    case CE_ScrollBarLast:
      if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
        fScrollBarHelper.drawControl(element, bar, painter, widget);
        return;
      }
      break;
    case CE_ComboBoxLabel: {
      KestoStyleOptionComboBox scratch;
      if (const KestoStyleOptionComboBox* combo = qstyleoption_cast_promote(option, scratch)) {
        fComboBoxHelper.drawComboBoxLabel(combo, painter, widget);
        return;
      }
      break;
    }
    case CE_PushButton:
    case CE_PushButtonBevel:
    case CE_PushButtonLabel: {
      KestoStyleOptionButton scratch;
      const KestoStyleOptionButton* button = qstyleoption_cast_promote(option, scratch);
      if (button == nullptr) break;
      if (element == CE_PushButton)
        fButtonHelper.drawControl(button, painter, widget);
      else if (element == CE_PushButtonBevel)
        fButtonHelper.drawButtonShape(button, painter, widget);
      else
        fButtonHelper.drawButtonLabel(button, painter, widget);
      return;
    }
    case CE_TabBarTab:
    case CE_TabBarTabShape:
    case CE_TabBarTabLabel: {
      KestoStyleOptionTab scratch;
      const KestoStyleOptionTab* tab = qstyleoption_cast_promote(option, scratch);
      if (tab == nullptr) break;
      if (element == CE_TabBarTab)
        fTabHelper.drawControl(tab, painter, widget);
      else if (element == CE_TabBarTabShape)
        fTabHelper.drawTabShape(tab, painter, widget);
      else
        fTabHelper.drawTabLabel(tab, painter, widget);
      return;
    }
    case CE_ToolButtonLabel: {
      KestoStyleOptionToolButton scratch;
      const KestoStyleOptionToolButton* button = qstyleoption_cast_promote(option, scratch);
      if (button == nullptr) break;
      fToolButtonHelper.drawToolButtonLabel(button, painter, widget);
      return;
    }
    case CE_Splitter:
      fSplitterHelper.drawControl(option, painter, widget);
      return;
    case CE_ShapedFrame: {
      KestoStyleOptionFrame scratch;
      const KestoStyleOptionFrame* frame = qstyleoption_cast_promote(option, scratch);
      if (frame == nullptr) break;
      fFrameHelper.drawControl(frame, painter, widget);
      return;
    }
    case CE_CheckBox:
    case CE_RadioButton:
      QCommonStyle::drawControl(element, option, painter, widget);
      return;
    case CE_CheckBoxLabel:
    case CE_RadioButtonLabel: {
      KestoStyleOptionButton scratch;
      const KestoStyleOptionButton* button = qstyleoption_cast_promote(option, scratch);
      if (button == nullptr) break;
      painter->save();
      KestoStyleOptionButton copy(*button);
      fTheme.adjustTextPaletteAndPainter(&copy, painter);
      QProxyStyle::drawControl(element, &copy, painter, widget);
      painter->restore();
      return;
    }
    case CE_MenuItem:
      drawMenuItem(option, painter, widget);
      return;
    case CE_ItemViewItem: {
      KestoStyleOptionViewItem scratch;
      const KestoStyleOptionViewItem* item = qstyleoption_cast_promote(option, scratch);
      if (item == nullptr) break;
      fItemViewHelper.drawControl(item, painter, widget);
      return;
    }
    default:
      break;
  }
  QProxyStyle::drawControl(element, option, painter, widget);
}

bool KestoStyle::drawRangeOrFieldControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                         const QWidget* widget) const {
  switch (control) {
    case CC_SpinBox: {
      KestoStyleOptionSpinBox scratch;
      const KestoStyleOptionSpinBox* spinBox = qstyleoption_cast_promote(option, scratch);
      if (spinBox == nullptr) return false;
      fSpinBoxHelper.drawComplexControl(spinBox, painter, widget);
      // The framework's spin box draws its arrows itself; a stock one gets them here.
      if (!KestoStyleOptionSpinBox::isExtendedVersion(option->version)) {
        for (const auto& [subControl, arrow] : {std::pair{SC_SpinBoxUp, PE_IndicatorSpinUp},
                                                std::pair{SC_SpinBoxDown, PE_IndicatorSpinDown}}) {
          if (!(spinBox->subControls & subControl)) continue;
          KestoStyleOptionSpinBox arrowOption(*spinBox);
          arrowOption.rect = proxy()->subControlRect(CC_SpinBox, spinBox, subControl, widget);
          proxy()->drawPrimitive(arrow, &arrowOption, painter, widget);
        }
      }
      return true;
    }
    case CC_ComboBox: {
      KestoStyleOptionComboBox scratch;
      const KestoStyleOptionComboBox* combo = qstyleoption_cast_promote(option, scratch);
      if (combo != nullptr) fComboBoxHelper.drawComplexControl(combo, painter, widget);
      return combo != nullptr;
    }
    case CC_ScrollBar: {
      const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
      if (bar != nullptr) fScrollBarHelper.drawComplexControl(bar, painter, widget);
      return bar != nullptr;
    }
    case CC_Slider: {
      KestoStyleOptionSlider scratch;
      const KestoStyleOptionSlider* slider = qstyleoption_cast_promote(option, scratch);
      if (slider != nullptr) fSliderHelper.drawComplexControl(slider, painter, widget);
      return slider != nullptr;
    }
    default: return false;
  }
}

void KestoStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                    const QWidget* widget) const {
  if (drawRangeOrFieldControl(control, option, painter, widget)) return;
  if (control == CC_ToolButton) {
    KestoStyleOptionToolButton scratch;
    if (const KestoStyleOptionToolButton* button = qstyleoption_cast_promote(option, scratch)) {
      fToolButtonHelper.drawComplexControl(button, painter, widget);
      return;
    }
  }
  QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QRect KestoStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const {
  if (element == SE_SliderFocusRect || element == SE_SliderLayoutItem) {
    KestoStyleOptionSlider scratch;
    if (const KestoStyleOptionSlider* slider = qstyleoption_cast_promote(option, scratch))
      return fSliderHelper.subElementRect(element, slider, widget);
  }
  if (element == SE_ProgressBarGroove || element == SE_ProgressBarContents || element == SE_ProgressBarLabel) {
    if (const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option))
      return fProgressBarHelper.subElementRect(element, bar, widget);
  }
  if (element == SE_PushButtonContents || element == SE_PushButtonFocusRect || element == SE_PushButtonLayoutItem ||
      element == SE_PushButtonBevel) {
    KestoStyleOptionButton scratch;
    if (const KestoStyleOptionButton* button = qstyleoption_cast_promote(option, scratch))
      return fButtonHelper.subElementRect(element, button, widget);
  }
  if (element == SE_ItemViewItemCheckIndicator || element == SE_ItemViewItemDecoration ||
      element == SE_ItemViewItemText) {
    KestoStyleOptionViewItem scratch;
    if (const KestoStyleOptionViewItem* item = qstyleoption_cast_promote(option, scratch))
      return fItemViewHelper.subElementRect(element, item, widget);
  }
  return QProxyStyle::subElementRect(element, option, widget);
}

QRect KestoStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                                 const QWidget* widget) const {
  if (control == CC_ComboBox) {
    KestoStyleOptionComboBox scratch;
    if (const KestoStyleOptionComboBox* combo = qstyleoption_cast_promote(option, scratch))
      return fComboBoxHelper.subControlRect(combo, subControl, widget);
  } else if (control == CC_ScrollBar) {
    if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option))
      return fScrollBarHelper.subControlRect(bar, subControl, widget);
  } else if (control == CC_Slider) {
    KestoStyleOptionSlider scratch;
    if (const KestoStyleOptionSlider* slider = qstyleoption_cast_promote(option, scratch))
      return fSliderHelper.subControlRect(slider, subControl, widget);
  }
  if (control == CC_ToolButton) {
    KestoStyleOptionToolButton scratch;
    if (const KestoStyleOptionToolButton* button = qstyleoption_cast_promote(option, scratch))
      return fToolButtonHelper.subControlRect(button, subControl, widget);
  }
  QRect rect = QProxyStyle::subControlRect(control, option, subControl, widget);
  if (control == CC_SpinBox && (subControl == SC_SpinBoxUp || subControl == SC_SpinBoxDown)) {
    KestoStyleOptionSpinBox scratch;
    if (qstyleoption_cast_promote(option, scratch) != nullptr) rect.translate(-8, 0);
  }
  return rect;
}

QSize KestoStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                                   const QWidget* widget) const {
  if (type == CT_CheckBox || type == CT_RadioButton)
    return QCommonStyle::sizeFromContents(type, option, contentsSize, widget);
  // The framework's combo and spin boxes are sized from their labels; stock ones (plain Qt
  // options) from the contents they pass.
  if (type == CT_ComboBox) {
    KestoStyleOptionComboBox scratch;
    if (const KestoStyleOptionComboBox* combo = qstyleoption_cast_promote(option, scratch)) {
      const bool stock = !KestoStyleOptionComboBox::isExtendedVersion(option->version);
      return fComboBoxHelper.sizeFromContents(combo, stock ? contentsSize : QSize(), widget);
    }
  }
  if (type == CT_SpinBox) {
    KestoStyleOptionSpinBox scratch;
    if (const KestoStyleOptionSpinBox* spinBox = qstyleoption_cast_promote(option, scratch)) {
      const bool stock = !KestoStyleOptionSpinBox::isExtendedVersion(option->version);
      return fSpinBoxHelper.sizeFromContents(spinBox, stock ? contentsSize : QSize(), widget);
    }
  }
  if (type == CT_PushButton) {
    KestoStyleOptionButton scratch;
    if (const KestoStyleOptionButton* button = qstyleoption_cast_promote(option, scratch))
      return fButtonHelper.sizeFromContents(button, contentsSize, widget);
  }
  if (type == CT_ToolButton) {
    KestoStyleOptionToolButton scratch;
    if (const KestoStyleOptionToolButton* button = qstyleoption_cast_promote(option, scratch))
      return fToolButtonHelper.sizeFromContents(button, contentsSize, widget);
  }
  if (type == CT_TabBarTab) {
    KestoStyleOptionTab scratch;
    if (const KestoStyleOptionTab* tab = qstyleoption_cast_promote(option, scratch))
      return fTabHelper.sizeFromContents(tab, contentsSize, widget);
  }
  if (type == CT_ItemViewItem) {
    KestoStyleOptionViewItem scratch;
    if (const KestoStyleOptionViewItem* item = qstyleoption_cast_promote(option, scratch))
      return fItemViewHelper.sizeFromContents(item, contentsSize, widget);
  }
  return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
}

// ---- Metrics and hints -------------------------------------------------------------------------

int KestoStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  switch (metric) {
    case PM_ButtonMargin:
    case PM_ButtonShiftHorizontal:
    case PM_ButtonShiftVertical:
    case PM_DefaultFrameWidth:
    case PM_TabBarBaseOverlap:
    case PM_FocusFrameVMargin:
    case PM_FocusFrameHMargin:
    case PM_ScrollView_ScrollBarSpacing: return 0;
    case PM_SpinBoxFrameWidth: return 16;
    case PM_ScrollBarExtent: return fTheme.scrollBarHitSize();
    case PM_ScrollBarSliderMin: return 4 * fTheme.scrollBarHitSize();
    case PM_SliderThickness: return fTheme.sliderThickness();
    case PM_SliderControlThickness: return fTheme.sliderGrooveThickness();
    case PM_SliderLength: return 100;
    case PM_TabBarTabHSpace: return 10;
    case PM_ProgressBarChunkWidth: return 9;
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight: return fTheme.checkboxOuterSize();
    case PM_ScrollView_ScrollBarOverlap:
      return styleHint(SH_ScrollBar_Transient, option, widget) != 0 ? pixelMetric(PM_ScrollBarExtent, option, widget)
                                                                   : 0;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

int KestoStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* returnData) const {
  switch (hint) {
    case SH_EtchDisabledText:
    case SH_DitherDisabledText:
    case SH_MenuBar_AltKeyNavigation:
    case SH_ScrollBar_Transient:
    case SH_DialogButtonBox_ButtonsHaveIcons: return 0;
    case SH_ListViewExpand_SelectMouseType: return QEvent::MouseButtonRelease;
    case SH_ToolButton_PopupDelay: return 300;
    default: return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
}
