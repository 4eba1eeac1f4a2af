#include "KestoFramePane.h"

#include <QLayout>
#include <QPainter>
#include <QStyle>

#include <vector>

#include "KestoStyleOptionFramePane.h"

KestoFramePane::KestoFramePane(QWidget* parent, Qt::WindowFlags flags) : KestoFrame(parent, flags) {}

void KestoFramePane::updatePaneStates(QLayout* layout) {
  if (layout == nullptr) return;
  std::vector<KestoFramePane*> panes;
  for (int index = 0; index < layout->count(); ++index) {
    QLayoutItem* item = layout->itemAt(index);
    auto* pane = item != nullptr ? qobject_cast<KestoFramePane*>(item->widget()) : nullptr;
    if (pane != nullptr && !pane->isHidden()) panes.push_back(pane);
  }
  // Each pane's own bits are untouched by its neighbours' updates, so one pass suffices.
  for (size_t index = 0; index < panes.size(); ++index) {
    const KestoFramePane* previous = index > 0 ? panes[index - 1] : nullptr;
    const KestoFramePane* next = index + 1 < panes.size() ? panes[index + 1] : nullptr;
    PaneStates state = panes[index]->paneState() & ~PaneStates(PaneStateComputedMask);
    if (previous == nullptr)
      state |= PaneStateFirstPane;
    else if (previous->paneExpanded())
      state |= PaneStateExpandedBefore;
    if (next == nullptr)
      state |= PaneStateLastPane;
    else if (next->paneExpanded())
      state |= PaneStateExpandedAfter;
    panes[index]->setPaneState(state);
  }
}

void KestoFramePane::setPanePart(PanePart part) {
  if (part == fPanePart) return;
  fPanePart = part;
  emit panePartChanged(part);
  repaint();
}

void KestoFramePane::setPaneStyle(PaneStyle style) {
  if (style == fPaneStyle) return;
  fPaneStyle = style;
  emit paneStyleChanged(style);
  if (style == PaneStyleStandard) setCornerShapes(CornerShapeRoundFull);
  repaint();
}

void KestoFramePane::setPaneBorderStyle(PaneBorderStyle style) {
  if (style == fPaneBorderStyle) return;
  fPaneBorderStyle = style;
  emit paneBorderStyleChanged(style);
  repaint();
}

void KestoFramePane::setPaneState(PaneStates state) {
  if (state == fPaneState) return;
  const PaneStates old = fPaneState;
  fPaneState = state;
  const auto partChanged = [&](PaneStates mask) { return (old & mask) != (state & mask); };
  const auto bitChanged = [&](PaneState bit) { return old.testFlag(bit) != state.testFlag(bit); };
  if (partChanged(PaneStateSelectionMask)) emit paneSelectionStateChanged(state & PaneStateSelectionMask);
  if (bitChanged(PaneStateSelected)) emit paneSelectedChanged(state.testFlag(PaneStateSelected));
  if (bitChanged(PaneStateTargeted)) emit paneTargetedChanged(state.testFlag(PaneStateTargeted));
  if (bitChanged(PaneStateHovered)) emit paneHoveredChanged(state.testFlag(PaneStateHovered));
  if (partChanged(PaneStateExpandedMask)) emit paneExpandedStateChanged(state & PaneStateExpandedMask);
  if (bitChanged(PaneStateExpanded)) emit paneExpandedChanged(state.testFlag(PaneStateExpanded));
  if (partChanged(PaneStateSequenceMask)) emit paneSequenceStateChanged(state & PaneStateSequenceMask);
  if (bitChanged(PaneStateFirstPane)) emit paneIsFirstChanged(state.testFlag(PaneStateFirstPane));
  if (bitChanged(PaneStateLastPane)) emit paneIsLastChanged(state.testFlag(PaneStateLastPane));
  emit paneStateChanged(state);
  repaint();
}

void KestoFramePane::setPaneSelectionState(PaneStates state) {
  setPaneState((fPaneState & ~PaneStates(PaneStateSelectionMask)) | state);
}

void KestoFramePane::setPaneExpandedState(PaneStates state) {
  setPaneState((fPaneState & ~PaneStates(PaneStateExpandedMask)) | state);
}

void KestoFramePane::setPaneSequenceState(PaneStates state) {
  setPaneState((fPaneState & ~PaneStates(PaneStateSequenceMask)) | state);
}

void KestoFramePane::setPaneSelected(bool state) { setPaneFlag(PaneStateSelected, state); }
void KestoFramePane::setPaneTargeted(bool state) { setPaneFlag(PaneStateTargeted, state); }
void KestoFramePane::setPaneHovered(bool state) { setPaneFlag(PaneStateHovered, state); }
void KestoFramePane::setPaneExpanded(bool state) { setPaneFlag(PaneStateExpanded, state); }
void KestoFramePane::setPaneIsFirst(bool state) { setPaneFlag(PaneStateFirstPane, state); }
void KestoFramePane::setPaneIsLast(bool state) { setPaneFlag(PaneStateLastPane, state); }

void KestoFramePane::setPaneFlag(PaneState flag, bool state) {
  PaneStates changed = fPaneState;
  changed.setFlag(flag, state);
  setPaneState(changed);
}

void KestoFramePane::initStyleOption(QStyleOptionFrame* option) const {
  KestoFrame::initStyleOption(option);
  if (option->type != QStyleOption::SO_Frame || !KestoStyleOptionFramePane::isExtendedVersion(option->version))
    return;
  auto* pane = static_cast<KestoStyleOptionFramePane*>(option);
  pane->paneStyle = fPaneStyle;
  pane->panePart = fPanePart;
  pane->paneBorderStyle = fPaneBorderStyle;
  pane->paneState = fPaneState;
}

void KestoFramePane::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  KestoStyleOptionFramePane option;
  initStyleOption(&option);
  style()->drawControl(QStyle::CE_ShapedFrame, &option, &painter, this);
}
