#include "KestoComboBoxBase.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStandardItemModel>
#include <QWheelEvent>

#include "KestoComboBoxStyleItemDelegate.h"
#include "KestoFont.h"
#include "KestoStyleOptionComboBox.h"
#include "VelmDpiUtils.h"
#include "VelmQtSignalBlocker.h"

KestoComboBoxBase::KestoComboBoxBase(QWidget* parent) : QComboBox(parent) {
  setItemDelegate(new KestoComboBoxStyleItemDelegate(this));
  setFont(KestoFont::mainFont());
  QAbstractItemView* popupView = view();
  connect(popupView, &QAbstractItemView::pressed, this, &KestoComboBoxBase::onPressed);
  connect(this, qOverload<int>(&QComboBox::highlighted), this, &KestoComboBoxBase::onHighlighted);
  popupView->installEventFilter(this);
  popupView->setAlternatingRowColors(false);
  popupView->setFrameShadow(QFrame::Plain);
  popupView->setFrameShape(QFrame::NoFrame);
}

KestoComboBoxBase::~KestoComboBoxBase() {
  if (view() != nullptr) view()->removeEventFilter(this);
}

void KestoComboBoxBase::setBackgroundStyle(BackgroundStyle style) {
  if (fBackgroundStyle == style) return;
  fBackgroundStyle = style;
  update();
  emit backgroundStyleChanged(style);
}

void KestoComboBoxBase::setPlaceholderText(const QString& text) {
  if (fPlaceholderText == text) return;
  fPlaceholderText = text;
  updateGeometry();
  update();
}

void KestoComboBoxBase::setPlaceholderIcon(const QIcon& icon) {
  if (fPlaceholderIcon.cacheKey() == icon.cacheKey()) return;
  fPlaceholderIcon = icon;
  updateGeometry();
  update();
}

void KestoComboBoxBase::setCurrentIndexTC(int index) { setCurrentIndex(index); }

void KestoComboBoxBase::setCurrentIndexAndBlockSignals(int index) {
  const VelmQtSignalBlocker blocker(this);
  setCurrentIndex(index);
}

void KestoComboBoxBase::setItemEnabled(int row, bool enabled) {
  auto* standardModel = qobject_cast<QStandardItemModel*>(model());
  if (standardModel == nullptr) return;
  if (QStandardItem* item = standardModel->item(row, modelColumn())) item->setEnabled(enabled);
}

bool KestoComboBoxBase::itemEnabled(int row) const {
  const auto* standardModel = qobject_cast<const QStandardItemModel*>(model());
  if (standardModel == nullptr) return false;
  const QStandardItem* item = standardModel->item(row, modelColumn());
  return item != nullptr && item->isEnabled();
}

bool KestoComboBoxBase::isSeparator(const QModelIndex& index) {
  return index.data(Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator");
}

void KestoComboBoxBase::setEditable(bool editable) {
  QComboBox::setEditable(editable);
  if (editable && lineEdit() != nullptr) lineEdit()->setFont(font());
}

QRect KestoComboBoxBase::subControlRect(QStyle::SubControl subControl) const {
  KestoStyleOptionComboBox option;
  initStyleOption(&option);
  return style()->subControlRect(QStyle::CC_ComboBox, &option, subControl, this);
}

QRect KestoComboBoxBase::popupRect() const { return subControlRect(QStyle::SC_ComboBoxListBoxPopup); }
QRect KestoComboBoxBase::arrowRect() const { return subControlRect(QStyle::SC_ComboBoxArrow); }
QRect KestoComboBoxBase::editFieldRect() const { return subControlRect(QStyle::SC_ComboBoxEditField); }

void KestoComboBoxBase::adjustMinimumViewWidth(KestoComboBoxBase* comboBox) {
  if (comboBox == nullptr || comboBox->view() == nullptr) return;
  comboBox->view()->setMinimumWidth(comboBox->popupRect().width());
}

void KestoComboBoxBase::showPopup() {
  fPopupRow = currentIndex();
  if (popupCallback) popupCallback(this);
  emit aboutToShowPopup();
  adjustMinimumViewWidth(this);
  QComboBox::showPopup();
  emit showingPopup();
}

void KestoComboBoxBase::hidePopup() {
  emit hidingPopup();
  QComboBox::hidePopup();
}

QSize KestoComboBoxBase::sizeHint() const {
  ensurePolished();
  return styledSize(QComboBox::sizeHint());
}

QSize KestoComboBoxBase::minimumSizeHint() const {
  ensurePolished();
  return styledSize(QComboBox::minimumSizeHint());
}

QSize KestoComboBoxBase::styledSize(const QSize& baseHint) const {
  KestoStyleOptionComboBox option;
  initStyleOption(&option);
  return style()->sizeFromContents(QStyle::CT_ComboBox, &option, baseHint, this);
}

void KestoComboBoxBase::initStyleOption(QStyleOptionComboBox* option) const {
  QComboBox::initStyleOption(option);
  if (option == nullptr) return;
  if (currentIndex() < 0) {
    if (!fPlaceholderText.isEmpty()) option->currentText = fPlaceholderText;
    if (!fPlaceholderIcon.isNull()) option->currentIcon = fPlaceholderIcon;
  }
  if (option->type == QStyleOption::SO_ComboBox && KestoStyleOptionComboBox::isExtendedVersion(option->version))
    static_cast<KestoStyleOptionComboBox*>(option)->backgroundStyle = fBackgroundStyle;
}

bool KestoComboBoxBase::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view()) {
    if (event->type() == QEvent::Leave) {
      fPressedRow = -1;
    } else if (event->type() == QEvent::FocusOut) {
      resetIndexes();
      hidePopup();
    }
  }
  return QComboBox::eventFilter(watched, event);
}

bool KestoComboBoxBase::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab && !key->isAutoRepeat()) event->accept();
  }
  return QComboBox::event(event);
}

void KestoComboBoxBase::wheelEvent(QWheelEvent* event) { event->ignore(); }

void KestoComboBoxBase::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  VelmDpiUtils::configureQPainterForDpi(&painter);
  painter.setPen(palette().color(QPalette::Text));
  updateGeometry();
  KestoStyleOptionComboBox option;
  initStyleOption(&option);
  option.rect.setSize(option.rect.size().boundedTo(sizeHint()));
  style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, this);
  style()->drawControl(QStyle::CE_ComboBoxLabel, &option, &painter, this);
}

void KestoComboBoxBase::changeEvent(QEvent* event) {
  QComboBox::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) setAttribute(Qt::WA_TransparentForMouseEvents, !isEnabled());
}

void KestoComboBoxBase::onPressed(const QModelIndex& index) {
  fPressedRow = index.row();
  fPopupRow = -1;
}

void KestoComboBoxBase::onHighlighted(int index) {
  fLastHighlightedRow = index;
  if (QApplication::mouseButtons() & Qt::LeftButton) fPressedRow = index;
}

void KestoComboBoxBase::resetIndexes() {
  if (fLastHighlightedRow == -1 && fPressedRow == -1) return;
  if (fLastHighlightedRow != fPressedRow && fPopupRow != -1) {
    emit highlighted(fPopupRow);
    fPopupRow = -1;
  }
  fLastHighlightedRow = -1;
  fPressedRow = -1;
}
