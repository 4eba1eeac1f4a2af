#include "KestoLabeledComboWidget.h"

#include "KestoComboBox.h"
#include "KestoLabel.h"
#include "ui_KestoLabeledComboWidget.h"

KestoLabeledComboWidget::KestoLabeledComboWidget(QWidget* parent)
    : KestoFrame(parent), fUi(std::make_unique<Ui::KestoLabeledComboWidget>()) {
  fUi->setupUi(this);
  setCornerShapes(CornerShapeRoundFull);
  KestoComboBox* combo = fUi->mComboBox;
  combo->setBackgroundStyle(KestoComboBoxBase::BackgroundStyleNone);
  connect(combo, &QComboBox::activated, this, &KestoLabeledComboWidget::activated);
  connect(combo, &QComboBox::currentIndexChanged, this, &KestoLabeledComboWidget::currentIndexChanged);
  connect(combo, &QComboBox::currentIndexChanged, this, [this]() { updateGeometry(); });
  connect(combo, &QComboBox::currentTextChanged, this, &KestoLabeledComboWidget::currentTextChanged);
  connect(combo, &QComboBox::editTextChanged, this, &KestoLabeledComboWidget::editTextChanged);
  connect(combo, &QComboBox::highlighted, this, &KestoLabeledComboWidget::highlighted);
  connect(combo, &KestoComboBoxBase::aboutToShowPopup, this, &KestoLabeledComboWidget::aboutToShowPopup);
  connect(combo, &KestoComboBoxBase::showingPopup, this, &KestoLabeledComboWidget::showingPopup);
  connect(combo, &KestoComboBoxBase::hidingPopup, this, &KestoLabeledComboWidget::hidingPopup);
}

KestoLabeledComboWidget::~KestoLabeledComboWidget() = default;

KestoLabel* KestoLabeledComboWidget::label() const { return fUi->mComboBoxLabel; }

KestoComboBox* KestoLabeledComboWidget::comboBox() const { return fUi->mComboBox; }

QString KestoLabeledComboWidget::labelText() const { return fUi->mComboBoxLabel->text(); }

void KestoLabeledComboWidget::setLabelText(const QString& text) { fUi->mComboBoxLabel->setText(text); }

QString KestoLabeledComboWidget::labelObjectName() const { return fUi->mComboBoxLabel->objectName(); }

void KestoLabeledComboWidget::setLabelObjectName(const QString& name) { fUi->mComboBoxLabel->setObjectName(name); }

QAbstractItemModel* KestoLabeledComboWidget::model() const { return fUi->mComboBox->model(); }

void KestoLabeledComboWidget::addItem(const QString& text, const QVariant& data) {
  fUi->mComboBox->addItem(text, data);
}

void KestoLabeledComboWidget::addItem(const QIcon& icon, const QString& text, const QVariant& data) {
  fUi->mComboBox->addItem(icon, text, data);
}

void KestoLabeledComboWidget::addItems(const QStringList& texts) { fUi->mComboBox->addItems(texts); }

void KestoLabeledComboWidget::insertItem(int row, const QString& text, const QVariant& data) {
  fUi->mComboBox->insertItem(row, text, data);
}

void KestoLabeledComboWidget::insertItem(int row, const QIcon& icon, const QString& text, const QVariant& data) {
  fUi->mComboBox->insertItem(row, icon, text, data);
}

void KestoLabeledComboWidget::insertItems(int row, const QStringList& texts) {
  fUi->mComboBox->insertItems(row, texts);
}

void KestoLabeledComboWidget::insertSeparator(int row) { fUi->mComboBox->insertSeparator(row); }

void KestoLabeledComboWidget::removeItem(int row) { fUi->mComboBox->removeItem(row); }

int KestoLabeledComboWidget::findData(const QVariant& data, int role, Qt::MatchFlags flags) const {
  return fUi->mComboBox->findData(data, role, flags);
}

int KestoLabeledComboWidget::findText(const QString& text, Qt::MatchFlags flags) const {
  return fUi->mComboBox->findData(text, Qt::DisplayRole, flags);
}

void KestoLabeledComboWidget::setItemData(int row, const QVariant& value, int role) {
  fUi->mComboBox->setItemData(row, value, role);
}

void KestoLabeledComboWidget::setItemText(int row, const QString& text) { fUi->mComboBox->setItemText(row, text); }

void KestoLabeledComboWidget::setItemEnabled(int row, bool enabled) { fUi->mComboBox->setItemEnabled(row, enabled); }

bool KestoLabeledComboWidget::itemEnabled(int row) const { return fUi->mComboBox->itemEnabled(row); }

int KestoLabeledComboWidget::count() const { return fUi->mComboBox->count(); }

int KestoLabeledComboWidget::currentIndex() const { return fUi->mComboBox->currentIndex(); }

QString KestoLabeledComboWidget::currentText() const { return fUi->mComboBox->currentText(); }

QVariant KestoLabeledComboWidget::currentData(int role) const { return fUi->mComboBox->currentData(role); }

QString KestoLabeledComboWidget::placeholderText() const { return fUi->mComboBox->placeholderText(); }

void KestoLabeledComboWidget::setPlaceholderText(const QString& text) { fUi->mComboBox->setPlaceholderText(text); }

void KestoLabeledComboWidget::setMaxCount(int count) { fUi->mComboBox->setMaxCount(count); }

void KestoLabeledComboWidget::setMaxVisibleItems(int count) { fUi->mComboBox->setMaxVisibleItems(count); }

void KestoLabeledComboWidget::setIconSize(const QSize& size) { fUi->mComboBox->setIconSize(size); }

void KestoLabeledComboWidget::setView(QAbstractItemView* view) { fUi->mComboBox->setView(view); }

QAbstractItemView* KestoLabeledComboWidget::view() const { return fUi->mComboBox->view(); }

QVariant KestoLabeledComboWidget::itemData(int row, int role) const { return fUi->mComboBox->itemData(row, role); }

QString KestoLabeledComboWidget::itemText(int row) const { return fUi->mComboBox->itemText(row); }

void KestoLabeledComboWidget::clear() { fUi->mComboBox->clear(); }

void KestoLabeledComboWidget::clearEditText() { fUi->mComboBox->clearEditText(); }

void KestoLabeledComboWidget::setCurrentIndex(int inIndex) {
  fUi->mComboBox->setCurrentIndex(inIndex);
  updateGeometry();
}

void KestoLabeledComboWidget::setCurrentIndexAndBlockSignals(int index) {
  fUi->mComboBox->setCurrentIndexAndBlockSignals(index);
  updateGeometry();
}

void KestoLabeledComboWidget::setCurrentText(const QString& inText) {
  fUi->mComboBox->setCurrentText(inText);
  updateGeometry();
}

void KestoLabeledComboWidget::setEditText(const QString& inText) {
  fUi->mComboBox->setEditText(inText);
  updateGeometry();
}
