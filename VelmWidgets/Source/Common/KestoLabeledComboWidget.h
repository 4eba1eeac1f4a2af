#pragma once
// A caption and a combo box in one rounded, sunken frame, offering the combo box's interface
// and signals on the frame itself so that a form treats the pair as one control.
// GUI thread only.
#include <QIcon>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

#include "KestoFrame.h"
#include "VelmCore/VelmCoreExport.h"

class KestoComboBox;
class KestoLabel;
class QAbstractItemModel;
class QAbstractItemView;

namespace Ui {
class KestoLabeledComboWidget;
}

class VELM_EXPORT KestoLabeledComboWidget : public KestoFrame {
  Q_OBJECT
  Q_PROPERTY(QString labelText READ labelText WRITE setLabelText)
  Q_PROPERTY(QString labelObjectName READ labelObjectName WRITE setLabelObjectName)

 public:
  explicit KestoLabeledComboWidget(QWidget* parent = nullptr);
  ~KestoLabeledComboWidget() override;

  KestoLabel* label() const;
  KestoComboBox* comboBox() const;
  QString labelText() const;
  void setLabelText(const QString& text);
  QString labelObjectName() const;
  void setLabelObjectName(const QString& name);

  // The combo box's own members, forwarded as they are.
  QAbstractItemModel* model() const;
  void addItem(const QString& text, const QVariant& data = QVariant());
  void addItem(const QIcon& icon, const QString& text, const QVariant& data = QVariant());
  void addItems(const QStringList& texts);
  void insertItem(int row, const QString& text, const QVariant& data = QVariant());
  void insertItem(int row, const QIcon& icon, const QString& text, const QVariant& data = QVariant());
  void insertItems(int row, const QStringList& texts);
  void insertSeparator(int row);
  void removeItem(int row);
  int findData(const QVariant& data, int role = Qt::UserRole,
               Qt::MatchFlags flags = Qt::MatchExactly | Qt::MatchCaseSensitive) const;
  // Searches the display role.
  int findText(const QString& text, Qt::MatchFlags flags = Qt::MatchExactly | Qt::MatchCaseSensitive) const;
  void setItemData(int row, const QVariant& value, int role = Qt::UserRole);
  void setItemText(int row, const QString& text);
  void setItemEnabled(int row, bool enabled);
  bool itemEnabled(int row) const;
  int count() const;
  int currentIndex() const;
  QString currentText() const;
  QVariant currentData(int role = Qt::UserRole) const;
  QString placeholderText() const;
  void setPlaceholderText(const QString& text);
  void setMaxCount(int count);
  void setMaxVisibleItems(int count);
  void setIconSize(const QSize& size);
  void setView(QAbstractItemView* view);
  QAbstractItemView* view() const;
  QVariant itemData(int row, int role = Qt::UserRole) const;
  QString itemText(int row) const;

 public slots:
  void clear();
  void clearEditText();
  // These four also update the frame's geometry.
  void setCurrentIndex(int inIndex);
  void setCurrentIndexAndBlockSignals(int index);
  void setCurrentText(const QString& inText);
  void setEditText(const QString& inText);

 signals:
  void activated(int index);
  void currentIndexChanged(int index);
  void currentTextChanged(const QString& text);
  void editTextChanged(const QString& text);
  void highlighted(int index);
  void aboutToShowPopup();
  void showingPopup();
  void hidingPopup();

 private:
  std::unique_ptr<Ui::KestoLabeledComboWidget> fUi;
};
