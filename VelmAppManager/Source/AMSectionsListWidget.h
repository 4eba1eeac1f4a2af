#pragma once
// The list of sections on the left of the main window: Installed (1), Available (2) and
// Updates (3), each item carrying its number under kSectionRole. Selecting an item
// announces its section; a selection made by the user's click or key also announces it as
// chosen. GUI thread only.
#include <QItemSelection>
#include <QListWidget>

class AMSectionsListWidget : public QListWidget {
  Q_OBJECT

 public:
  static constexpr int kSectionRole = Qt::UserRole + 10;  // 266

  explicit AMSectionsListWidget(QWidget* parent = nullptr);

  // Three items anew, none selected.
  void refreshModel();
  // The section of the current item; 0 without one.
  int section() const;
  // Makes the first item of that section current (which announces it); nothing when none.
  void setSection(int section);

 signals:
  void sectionChanged(int section);
  // After sectionChanged, for a selection of the user's mouse or keyboard.
  void sectionChosen(int section);

 public slots:
  void onSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool fUserInput = false;  // a user's input event is being handled
};
