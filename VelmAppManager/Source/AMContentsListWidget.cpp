#include "AMContentsListWidget.h"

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
