#pragma once
// The contents list on the right of the main window: the rows of one section at a time,
// built by the current list model (not owned; null at start). Switching models clears
// the old one and builds the new one; choosing the current model again changes nothing.
// After every layout and scroll, the model makes the rows of the items in view and of a
// screen below them that wait for theirs (AMContentsListModel::makeRows). A change of the
// viewport's width (a scroll bar that comes or goes) lays the rows out again.
// GUI thread only.
#include <QItemSelection>
#include <QListWidget>

class AMContentsListModel;

class AMContentsListWidget : public QListWidget {
  Q_OBJECT

 public:
  explicit AMContentsListWidget(QWidget* parent = nullptr);

  void setContentsModel(AMContentsListModel* model);
  AMContentsListModel* contentsModel() const { return fModel; }
  // Clears and builds the current model's rows again.
  void refreshModel();
  // Has the model make the rows in view, and a screen more, now.
  void makeRowsInView();

 signals:
  void startLoading();
  void endLoading();

 public slots:
  void onSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);

 protected:
  void updateGeometries() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Calls makeRowsInView once the events of the moment are handled.
  void scheduleRows();

  AMContentsListModel* fModel = nullptr;
  bool fRowsScheduled = false;
};
