#include "AMContentsListWidget.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>

#include "AMContentsListModel.h"
#include "KestoFont.h"

AMContentsListWidget::AMContentsListWidget(QWidget* parent) : QListWidget(parent) {
  setFrameShape(QFrame::NoFrame);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSortingEnabled(false);
  setUniformItemSizes(false);
  setSelectionRectVisible(false);
  setResizeMode(QListView::Adjust);
  setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
  setFont(KestoFont::mainFont());
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &AMContentsListWidget::scheduleRows);
}

void AMContentsListWidget::updateGeometries() {
  QListWidget::updateGeometries();
  scheduleRows();
}

// The view lays its items out again when its height changes, not its width alone: rows laid out
// while the bars were off (the main window's overlay) kept that width once the vertical bar
// came, and their buttons went under it.
void AMContentsListWidget::resizeEvent(QResizeEvent* event) {
  QListWidget::resizeEvent(event);
  if (event->size().width() != event->oldSize().width()) scheduleDelayedItemsLayout();
}

void AMContentsListWidget::scheduleRows() {
  if (fRowsScheduled) return;
  fRowsScheduled = true;
  QTimer::singleShot(0, this, [this] {
    fRowsScheduled = false;
    makeRowsInView();
  });
}

void AMContentsListWidget::makeRowsInView() {
  if (!fModel || count() == 0) return;
  const QRect area = viewport()->rect();
  const QModelIndex top = indexAt(area.topLeft() + QPoint(1, 1));
  if (!top.isValid()) return;  // no item at the top of the view
  const int first = top.row();
  // The items in view, then as many below them again.
  int last = first;
  const int bottom = area.bottom() + area.height();
  while (last + 1 < count() && visualItemRect(item(last + 1)).top() <= bottom) ++last;
  fModel->makeRows(first, last);
}

void AMContentsListWidget::setContentsModel(AMContentsListModel* model) {
  if (model == fModel) return;
  if (fModel) {
    fModel->clear();
    fModel->setModelActive(false);
  } else {
    clear();
  }
  fModel = model;
  if (fModel) {
    fModel->setModelActive(true);
    fModel->buildList();
  }
}

void AMContentsListWidget::refreshModel() {
  if (!fModel) return;
  fModel->clear();
  fModel->buildList();
}

void AMContentsListWidget::onSelectionChanged(const QItemSelection&, const QItemSelection&) {}
