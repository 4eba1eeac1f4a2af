/*
 * Builds and drives the section list. refreshModel rebuilds three items carrying 1, 2 and 3 under
 * kSectionRole and leaves none current. Each selection change emits the selected item's section as
 * sectionChanged. While a mouse or key event is being handled, fUserInput is raised so the same
 * change is also emitted as sectionChosen.
 */
#include "AMSectionsListWidget.h"

#include <QMouseEvent>
#include <QScopedValueRollback>

#include "KestoFont.h"

AMSectionsListWidget::AMSectionsListWidget(QWidget* parent) : QListWidget(parent) {
  setFrameShape(QFrame::NoFrame);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSortingEnabled(false);
  setFont(KestoFont::mainFont());
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &AMSectionsListWidget::onSelectionChanged);
}

void AMSectionsListWidget::refreshModel() {
  clear();
  // QT_TR_NOOP only marks the texts for extraction; tr translates them when each item is made.
  const struct {
    const char* text;
    int section;
  } kSections[] = {{QT_TR_NOOP("Installed"), 1}, {QT_TR_NOOP("Available"), 2}, {QT_TR_NOOP("Updates"), 3}};
  for (const auto& entry : kSections) {
    auto* item = new QListWidgetItem(tr(entry.text), this);
    item->setData(kSectionRole, entry.section);
  }
  setCurrentItem(nullptr);
  clearSelection();
}

int AMSectionsListWidget::section() const {
  const QListWidgetItem* current = currentItem();
  return current ? current->data(kSectionRole).toInt() : 0;
}

void AMSectionsListWidget::setSection(int section) {
  for (int row = 0; row < count(); ++row) {
    if (item(row)->data(kSectionRole).toInt() == section) {
      setCurrentRow(row);
      return;
    }
  }
}

void AMSectionsListWidget::onSelectionChanged(const QItemSelection& selected, const QItemSelection&) {
  // A change that only deselects announces nothing, so clearing the current item emits no section
  // 0.
  if (selected.isEmpty()) return;
  const QModelIndexList indexes = selected.indexes();
  if (indexes.isEmpty()) return;
  const QListWidgetItem* chosen = itemFromIndex(indexes.first());
  if (!chosen) return;
  const int section = chosen->data(kSectionRole).toInt();
  emit sectionChanged(section);
  if (fUserInput) emit sectionChosen(section);
}

void AMSectionsListWidget::mousePressEvent(QMouseEvent* event) {
  // The rollback restores the earlier flag on return. Selections made from code, such as through
  // setSection, are therefore never announced as chosen.
  const QScopedValueRollback<bool> input(fUserInput, true);
  const QListWidgetItem* pressed = itemAt(event->position().toPoint());
  // This is measured before the base press, which may change the current item. Only a press on the
  // item that was already current, and still is after the press, counts.
  const bool shown = pressed != nullptr && pressed == currentItem();
  QListWidget::mousePressEvent(event);
  // A click on the section already shown changes no selection, yet it is a choice too.
  if (shown && pressed == currentItem()) emit sectionChosen(section());
}

void AMSectionsListWidget::mouseReleaseEvent(QMouseEvent* event) {
  const QScopedValueRollback<bool> input(fUserInput, true);
  QListWidget::mouseReleaseEvent(event);
}

void AMSectionsListWidget::keyPressEvent(QKeyEvent* event) {
  const QScopedValueRollback<bool> input(fUserInput, true);
  QListWidget::keyPressEvent(event);
}
