#pragma once
// A pane of a stack of panes (a container, a header or a body). Its state flags (selected,
// targeted, hovered, expanded, and the flags that depend on its neighbours) tell the style
// how to draw connected pane groups; updatePaneStates() recomputes the neighbour flags of
// every pane of a layout. GUI thread only.
#include <QFlags>

#include "KestoFrame.h"
#include "VelmCore/VelmCoreExport.h"

class QLayout;
class QStyleOptionFrame;

class KestoFramePane : public KestoFrame {
  Q_OBJECT
  Q_PROPERTY(PanePart panePart READ panePart WRITE setPanePart NOTIFY panePartChanged)
  Q_PROPERTY(PaneStyle paneStyle READ paneStyle WRITE setPaneStyle NOTIFY paneStyleChanged)
  Q_PROPERTY(PaneBorderStyle paneBorderStyle READ paneBorderStyle WRITE setPaneBorderStyle NOTIFY paneBorderStyleChanged)
  Q_PROPERTY(PaneStates paneState READ paneState WRITE setPaneState NOTIFY paneStateChanged)
  Q_PROPERTY(PaneStates paneSelectionState READ paneSelectionState WRITE setPaneSelectionState NOTIFY
                 paneSelectionStateChanged)
  Q_PROPERTY(bool paneSelected READ paneSelected WRITE setPaneSelected NOTIFY paneSelectedChanged)
  Q_PROPERTY(bool paneTargeted READ paneTargeted WRITE setPaneTargeted NOTIFY paneTargetedChanged)
  Q_PROPERTY(bool paneHovered READ paneHovered WRITE setPaneHovered NOTIFY paneHoveredChanged)
  Q_PROPERTY(PaneStates paneExpandedState READ paneExpandedState WRITE setPaneExpandedState NOTIFY
                 paneExpandedStateChanged)
  Q_PROPERTY(bool paneExpanded READ paneExpanded WRITE setPaneExpanded NOTIFY paneExpandedChanged)
  Q_PROPERTY(PaneStates paneSequenceState READ paneSequenceState WRITE setPaneSequenceState NOTIFY
                 paneSequenceStateChanged)
  Q_PROPERTY(bool paneIsFirst READ paneIsFirst WRITE setPaneIsFirst NOTIFY paneIsFirstChanged)
  Q_PROPERTY(bool paneIsLast READ paneIsLast WRITE setPaneIsLast NOTIFY paneIsLastChanged)

 public:
  enum PaneStyle { PaneStyleStandard = 0, PaneStyleList = 1, PaneStyleSubPane = 2 };
  Q_ENUM(PaneStyle)
  enum PanePart { PanePartContainer = 0, PanePartHeader = 1, PanePartBody = 2, PanePartNone = 3 };
  Q_ENUM(PanePart)
  enum PaneBorderStyle { PaneBorderStyleNone = 0, PaneBorderStyleStandard = 1 };
  Q_ENUM(PaneBorderStyle)
  enum PaneState {
    PaneStateNone = 0,
    PaneStateSelected = 1,
    PaneStateTargeted = 2,
    PaneStateHovered = 4,
    PaneStateExpandedBefore = 8,
    PaneStateExpanded = 16,
    PaneStateExpandedAfter = 32,
    PaneStateFirstPane = 64,
    PaneStateLastPane = 128,
    PaneStateSelectionMask = 3,
    PaneStateExpandedMask = 56,
    PaneStateSequenceMask = 192,
    PaneStateComputedMask = 232
  };
  Q_DECLARE_FLAGS(PaneStates, PaneState)
  Q_FLAG(PaneStates)

  explicit KestoFramePane(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

  // Recomputes, for the visible panes among the layout's widgets in layout order, the flags
  // that depend on the neighbours: ExpandedBefore / ExpandedAfter when the previous / next
  // visible pane is expanded, FirstPane / LastPane when there is none.
  static void updatePaneStates(QLayout* layout);

  PanePart panePart() const { return fPanePart; }
  void setPanePart(PanePart part);
  // A standard pane rounds all four corners.
  PaneStyle paneStyle() const { return fPaneStyle; }
  void setPaneStyle(PaneStyle style);
  PaneBorderStyle paneBorderStyle() const { return fPaneBorderStyle; }
  void setPaneBorderStyle(PaneBorderStyle style);

  // The whole state; emits the signal of every part that changed, then paneStateChanged.
  PaneStates paneState() const { return fPaneState; }
  void setPaneState(PaneStates state);

  // Parts of the state: each setter replaces its part and goes through setPaneState.
  PaneStates paneSelectionState() const { return fPaneState & PaneStateSelectionMask; }
  void setPaneSelectionState(PaneStates state);
  bool paneSelected() const { return fPaneState.testFlag(PaneStateSelected); }
  void setPaneSelected(bool state);
  bool paneTargeted() const { return fPaneState.testFlag(PaneStateTargeted); }
  void setPaneTargeted(bool state);
  bool paneHovered() const { return fPaneState.testFlag(PaneStateHovered); }
  void setPaneHovered(bool state);
  PaneStates paneExpandedState() const { return fPaneState & PaneStateExpandedMask; }
  void setPaneExpandedState(PaneStates state);
  bool paneExpanded() const { return fPaneState.testFlag(PaneStateExpanded); }
  void setPaneExpanded(bool state);
  PaneStates paneSequenceState() const { return fPaneState & PaneStateSequenceMask; }
  void setPaneSequenceState(PaneStates state);
  bool paneIsFirst() const { return fPaneState.testFlag(PaneStateFirstPane); }
  void setPaneIsFirst(bool state);
  bool paneIsLast() const { return fPaneState.testFlag(PaneStateLastPane); }
  void setPaneIsLast(bool state);

 signals:
  void panePartChanged(KestoFramePane::PanePart inPart);
  void paneStyleChanged(KestoFramePane::PaneStyle inStyle);
  void paneBorderStyleChanged(KestoFramePane::PaneBorderStyle inStyle);
  void paneStateChanged(KestoFramePane::PaneStates inState);
  void paneSelectionStateChanged(KestoFramePane::PaneStates inState);
  void paneSelectedChanged(bool inState);
  void paneTargetedChanged(bool inState);
  void paneHoveredChanged(bool inState);
  void paneExpandedStateChanged(KestoFramePane::PaneStates inState);
  void paneExpandedChanged(bool inState);
  void paneSequenceStateChanged(KestoFramePane::PaneStates inState);
  void paneIsFirstChanged(bool inState);
  void paneIsLastChanged(bool inState);

 protected:
  // The frame's option; for the style's pane option also the pane style, part, border style
  // and state.
  void initStyleOption(QStyleOptionFrame* option) const override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void setPaneFlag(PaneState flag, bool state);

  PanePart fPanePart = PanePartContainer;
  PaneStyle fPaneStyle = PaneStyleStandard;
  PaneBorderStyle fPaneBorderStyle = PaneBorderStyleNone;
  PaneStates fPaneState = PaneStateExpanded;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(KestoFramePane::PaneStates)
