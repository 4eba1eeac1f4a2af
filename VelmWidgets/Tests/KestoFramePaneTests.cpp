// The pane: its part, style and border as notified properties, the state flags with the
// signals of each changed part in order, neighbour flags recomputed over a layout, the pane
// option it fills and its pixels through the style.
#include "KestoFramePane.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "KestoStyleOptionFramePane.h"
#include "StylePainterTestSupport.h"

namespace kesto_frame_pane_tests {
namespace {

using FP = KestoFramePane;
using P = KestoPalette;
using VelmWidgetsTest::RenderWidget;
using VelmWidgetsTest::ShowsColor;
using VelmWidgetsTest::Transparent;

// Re-exposes the protected initStyleOption and inherits every constructor, so the option test can
// fill a style option straight from a pane.
class OpenPane : public KestoFramePane {
 public:
  using KestoFramePane::initStyleOption;
  using KestoFramePane::KestoFramePane;
};

// Every state signal of a pane, by name with its argument, in emission order.
class StateRecorder {
 public:
  // Each lambda maker captures a signal name and returns a slot that appends "name=value": flag
  // signals print their int value and bool signals print 1 or 0. The recorder is made after the
  // starting state is set, so only the change under test is recorded, in the order the pane emits.
  explicit StateRecorder(KestoFramePane* pane) {
    const auto flags = [this](const char* name) {
      return [this, name](FP::PaneStates s) { events.push_back(std::string(name) + "=" + std::to_string(int(s))); };
    };
    const auto bit = [this](const char* name) {
      return [this, name](bool b) { events.push_back(std::string(name) + "=" + (b ? "1" : "0")); };
    };
    QObject::connect(pane, &FP::paneStateChanged, flags("state"));
    QObject::connect(pane, &FP::paneSelectionStateChanged, flags("selection"));
    QObject::connect(pane, &FP::paneSelectedChanged, bit("selected"));
    QObject::connect(pane, &FP::paneTargetedChanged, bit("targeted"));
    QObject::connect(pane, &FP::paneHoveredChanged, bit("hovered"));
    QObject::connect(pane, &FP::paneExpandedStateChanged, flags("expandedState"));
    QObject::connect(pane, &FP::paneExpandedChanged, bit("expanded"));
    QObject::connect(pane, &FP::paneSequenceStateChanged, flags("sequence"));
    QObject::connect(pane, &FP::paneIsFirstChanged, bit("first"));
    QObject::connect(pane, &FP::paneIsLastChanged, bit("last"));
  }
  // The recorded events, such as "selected=1" or "state=81", compared as a whole list so both the
  // content and the order are checked.
  std::vector<std::string> events;
};

// The fixture from StylePainterTest supplies fStyle and Role(), which only the rendering test
// uses.
class KestoFramePaneTest : public VelmWidgetsTest::StylePainterTest {};

TEST_F(KestoFramePaneTest, StartsAsAnExpandedStandardContainer) {
  KestoFramePane pane;
  EXPECT_EQ(pane.panePart(), FP::PanePartContainer);
  EXPECT_EQ(pane.paneStyle(), FP::PaneStyleStandard);
  EXPECT_EQ(pane.paneBorderStyle(), FP::PaneBorderStyleNone);
  EXPECT_EQ(pane.paneState(), FP::PaneStateExpanded);
  EXPECT_EQ(pane.cornerShapes(), KestoFrame::CornerShapeNone);
  // The computed mask is exactly the four neighbour flags that updatePaneStates rewrites.
  // Selection, hover and the pane's own expanded bit are not in it.
  EXPECT_EQ(int(FP::PaneStateComputedMask),
            FP::PaneStateExpandedBefore | FP::PaneStateExpandedAfter | FP::PaneStateFirstPane | FP::PaneStateLastPane);
}

// Goes through the meta-object property system with SIGNAL() strings, so each property must be
// declared with the notify signal named here. paneSelected, paneExpanded and paneState are
// properties too, not only the three enum values.
TEST_F(KestoFramePaneTest, PartStyleAndBorderAreNotifiedOnlyOnChange) {
  const struct {
    const char* property;
    const char* signal;
    QVariant value;
  } cases[] = {
      {"panePart", SIGNAL(panePartChanged(KestoFramePane::PanePart)), QVariant::fromValue(FP::PanePartBody)},
      {"paneStyle", SIGNAL(paneStyleChanged(KestoFramePane::PaneStyle)), QVariant::fromValue(FP::PaneStyleList)},
      {"paneBorderStyle", SIGNAL(paneBorderStyleChanged(KestoFramePane::PaneBorderStyle)),
       QVariant::fromValue(FP::PaneBorderStyleStandard)},
      {"paneSelected", SIGNAL(paneSelectedChanged(bool)), QVariant(true)},
      {"paneExpanded", SIGNAL(paneExpandedChanged(bool)), QVariant(false)},
      {"paneState", SIGNAL(paneStateChanged(KestoFramePane::PaneStates)),
       QVariant::fromValue(FP::PaneStates(FP::PaneStateHovered))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.property);
    KestoFramePane pane;
    // isValid fails if the SIGNAL() signature does not match a declared signal exactly, including
    // the qualified enum type names.
    QSignalSpy spy(&pane, c.signal);
    ASSERT_TRUE(spy.isValid());
    ASSERT_TRUE(pane.setProperty(c.property, c.value));
    EXPECT_EQ(pane.property(c.property), c.value);
    EXPECT_EQ(spy.count(), 1);
    // Writing the same value again must still succeed but must not emit a second time.
    ASSERT_TRUE(pane.setProperty(c.property, c.value));
    EXPECT_EQ(spy.count(), 1);
  }
}

// A default pane is already standard but has no corner shapes (see the first test). So the full
// rounding comes from switching back to the standard style, not from the style value alone.
TEST_F(KestoFramePaneTest, StandardStyleRoundsAllCorners) {
  KestoFramePane pane;
  pane.setPaneStyle(FP::PaneStyleSubPane);
  EXPECT_EQ(pane.cornerShapes(), KestoFrame::CornerShapeNone);
  pane.setPaneStyle(FP::PaneStyleStandard);
  EXPECT_EQ(pane.cornerShapes(), KestoFrame::CornerShapeRoundFull);
}

// The bit values follow from the expected strings: Selected=1, Targeted=2, Hovered=4,
// ExpandedBefore=8, Expanded=16, ExpandedAfter=32 and FirstPane=64. For example, "select a first
// pane" goes from 16 to 16+1+64=81. Only the changed parts speak: selection, selected, sequence,
// first, then the whole state last.
TEST_F(KestoFramePaneTest, StateChangesEmitEachChangedPartInOrder) {
  const struct {
    const char* name;
    FP::PaneStates from, to;
    std::vector<std::string> events;
  } cases[] = {
      {"same state", FP::PaneStateExpanded, FP::PaneStateExpanded, {}},
      {"select a first pane",
       FP::PaneStateExpanded,
       FP::PaneStateExpanded | FP::PaneStateSelected | FP::PaneStateFirstPane,
       {"selection=1", "selected=1", "sequence=64", "first=1", "state=81"}},
      {"everything flips",
       FP::PaneStateSelected | FP::PaneStateExpanded | FP::PaneStateLastPane,
       FP::PaneStateTargeted | FP::PaneStateHovered | FP::PaneStateExpandedBefore | FP::PaneStateFirstPane,
       {"selection=2", "selected=0", "targeted=1", "hovered=1", "expandedState=8", "expanded=0", "sequence=64",
        "first=1", "last=0", "state=78"}},
      {"only a computed bit", FP::PaneStateExpanded, FP::PaneStateExpanded | FP::PaneStateExpandedAfter,
       {"expandedState=48", "state=48"}},
  };
  // Each case uses a fresh pane. Setting the target state a second time after clearing the record
  // must emit nothing at all.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KestoFramePane pane;
    pane.setPaneState(c.from);
    StateRecorder recorder(&pane);
    pane.setPaneState(c.to);
    EXPECT_EQ(recorder.events, c.events);
    EXPECT_EQ(pane.paneState(), c.to);
    recorder.events.clear();
    pane.setPaneState(c.to);
    EXPECT_TRUE(recorder.events.empty());
  }
}

// Each part setter replaces only the bits of its own part and keeps the others. Here Targeted
// replaces Selected while Expanded and LastPane stay.
TEST_F(KestoFramePaneTest, PartialSettersReplaceOnlyTheirPart) {
  KestoFramePane pane;
  pane.setPaneState(FP::PaneStateSelected | FP::PaneStateExpanded | FP::PaneStateLastPane);
  pane.setPaneSelectionState(FP::PaneStateTargeted);
  EXPECT_EQ(pane.paneState(), FP::PaneStateTargeted | FP::PaneStateExpanded | FP::PaneStateLastPane);
  EXPECT_EQ(pane.paneSelectionState(), FP::PaneStateTargeted);
  // Setting the expanded part to Before|After drops the pane's own Expanded bit, so paneExpanded
  // reads false.
  pane.setPaneExpandedState(FP::PaneStateExpandedBefore | FP::PaneStateExpandedAfter);
  EXPECT_EQ(pane.paneExpandedState(), FP::PaneStateExpandedBefore | FP::PaneStateExpandedAfter);
  EXPECT_FALSE(pane.paneExpanded());
  pane.setPaneSequenceState(FP::PaneStateFirstPane);
  EXPECT_EQ(pane.paneSequenceState(), FP::PaneStateFirstPane);
  EXPECT_TRUE(pane.paneIsFirst());
  EXPECT_FALSE(pane.paneIsLast());
  EXPECT_TRUE(pane.paneTargeted());

  // The single-bit setters toggle one flag each. ExpandedBefore and ExpandedAfter, set above,
  // survive setPaneExpanded(true), so the final state has all three expanded bits.
  pane.setPaneSelected(true);
  pane.setPaneTargeted(false);
  pane.setPaneHovered(true);
  pane.setPaneExpanded(true);
  pane.setPaneIsFirst(false);
  pane.setPaneIsLast(true);
  EXPECT_EQ(pane.paneState(), FP::PaneStateSelected | FP::PaneStateHovered | FP::PaneStateExpandedBefore |
                                  FP::PaneStateExpanded | FP::PaneStateExpandedAfter | FP::PaneStateLastPane);
  EXPECT_TRUE(pane.paneSelected());
  EXPECT_TRUE(pane.paneHovered());
}

// Panes in a vertical layout, with given own states and visibility.
struct PaneStack {
  // window is declared before layout, so it is constructed first and can parent the layout in this
  // initializer. The layout adds each pane to the window, which then owns and deletes them.
  explicit PaneStack(const std::vector<FP::PaneStates>& states) : layout(new QVBoxLayout(&window)) {
    for (FP::PaneStates state : states) {
      auto* pane = new KestoFramePane;
      pane->setPaneState(state);
      layout->addWidget(pane);
      panes.push_back(pane);
    }
  }
  // Declared before layout on purpose: members are initialized in declaration order.
  QWidget window;
  QVBoxLayout* layout;
  std::vector<KestoFramePane*> panes;
};

// updatePaneStates walks the layout's visible KestoFramePanes in order. It rewrites only the
// computed mask bits of each pane and keeps the pane's own selection and expanded bits.
TEST_F(KestoFramePaneTest, NeighbourFlagsFollowTheVisiblePanesOfTheLayout) {
  const FP::PaneStates none;
  const FP::PaneStates expanded = FP::PaneStateExpanded;
  {
    SCOPED_TRACE("a single pane is first and last; stale flags are dropped");
    // The stale ExpandedBefore and ExpandedAfter are cleared because there are no neighbours.
    // Selected is kept, and the lone pane gets both FirstPane and LastPane.
    PaneStack stack({FP::PaneStateSelected | FP::PaneStateExpandedAfter | FP::PaneStateExpandedBefore});
    KestoFramePane::updatePaneStates(stack.layout);
    EXPECT_EQ(stack.panes[0]->paneState(), FP::PaneStateSelected | FP::PaneStateFirstPane | FP::PaneStateLastPane);
  }
  {
    SCOPED_TRACE("the expanded middle of three");
    PaneStack stack({none, expanded, none});
    KestoFramePane::updatePaneStates(stack.layout);
    // The first pane gets ExpandedAfter because its next visible pane is expanded; the last pane
    // likewise gets ExpandedBefore. The middle pane, with collapsed neighbours, keeps only its own
    // Expanded.
    EXPECT_EQ(stack.panes[0]->paneState(), FP::PaneStateFirstPane | FP::PaneStateExpandedAfter);
    EXPECT_EQ(stack.panes[1]->paneState(), FP::PaneStateExpanded);
    EXPECT_EQ(stack.panes[2]->paneState(), FP::PaneStateExpandedBefore | FP::PaneStateLastPane);
  }
  {
    SCOPED_TRACE("hidden panes and other widgets are skipped");
    PaneStack stack({expanded, none, none, expanded});
    // A plain QWidget is inserted between panes 0 and 1, and panes 1 and 3 are hidden. That leaves
    // panes 0 and 2 as the only visible panes, and they become neighbours.
    stack.layout->insertWidget(1, new QWidget);
    stack.panes[1]->hide();
    stack.panes[3]->hide();
    KestoFramePane::updatePaneStates(stack.layout);
    // Pane 0 is first but gets no ExpandedAfter: the expanded pane 3 is hidden, and pane 2 is not
    // expanded.
    EXPECT_EQ(stack.panes[0]->paneState(), FP::PaneStateExpanded | FP::PaneStateFirstPane);
    EXPECT_EQ(stack.panes[2]->paneState(), FP::PaneStateExpandedBefore | FP::PaneStateLastPane);
    EXPECT_EQ(stack.panes[1]->paneState(), none);  // untouched
    EXPECT_EQ(stack.panes[3]->paneState(), expanded);
  }
  {
    SCOPED_TRACE("the update announces the changes");
    PaneStack stack({none, expanded});
    QSignalSpy first(stack.panes[0], &FP::paneIsFirstChanged);
    QSignalSpy before(stack.panes[1], &FP::paneExpandedStateChanged);
    KestoFramePane::updatePaneStates(stack.layout);
    // A second update changes nothing, so each counted signal reflects only the first pass.
    KestoFramePane::updatePaneStates(stack.layout);
    EXPECT_EQ(first.count(), 1);
    // Pane 1 gets only LastPane, so its expanded part never changes and that signal stays silent.
    EXPECT_EQ(before.count(), 0);  // nothing expanded before it
    // A null layout must be accepted without effect.
    KestoFramePane::updatePaneStates(nullptr);
  }
}

// The pane option gets the four pane fields plus the frame's cornerShapes, so the frame part of
// initStyleOption still runs for a pane.
TEST_F(KestoFramePaneTest, FillsThePaneOptionAndTheFrameFields) {
  OpenPane pane;
  pane.setPaneStyle(FP::PaneStyleList);
  pane.setPanePart(FP::PanePartHeader);
  pane.setPaneBorderStyle(FP::PaneBorderStyleStandard);
  pane.setPaneState(FP::PaneStateSelected | FP::PaneStateLastPane);
  pane.setCornerShapes(KestoFrame::CornerShapeRoundLeft);

  KestoStyleOptionFramePane option;
  pane.initStyleOption(&option);
  EXPECT_EQ(option.paneStyle, FP::PaneStyleList);
  EXPECT_EQ(option.panePart, FP::PanePartHeader);
  EXPECT_EQ(option.paneBorderStyle, FP::PaneBorderStyleStandard);
  EXPECT_EQ(option.paneState, FP::PaneStateSelected | FP::PaneStateLastPane);
  EXPECT_EQ(option.cornerShapes, KestoFrame::CornerShapeRoundLeft);

  // The frame option gets the frame's fields only.
  KestoStyleOptionFrame frame;
  // The same overload given the frame option fills only the frame fields and keeps the frame
  // option's own version.
  pane.initStyleOption(&frame);
  EXPECT_EQ(frame.cornerShapes, KestoFrame::CornerShapeRoundLeft);
  EXPECT_EQ(frame.version, int(KestoStyleOptionFrame::Version));
}

// Each pane is 40x20 and painted through fStyle. Its centre (20,10) must show the PaneBackground
// of the group, and each corner pixel is clear exactly when that side is rounded. Headers round
// only the top and bodies only the bottom. The collapsed standard body and the unselected list
// body draw nothing.
TEST_F(KestoFramePaneTest, RenderedPaneFollowsStylePartAndState) {
  const struct {
    const char* name;
    FP::PaneStyle style;
    FP::PanePart part;
    FP::PaneStates state;
    bool filled;
    P::PaletteGroup group;
    bool topRound, bottomRound;
  } cases[] = {
      {"expanded standard container", FP::PaneStyleStandard, FP::PanePartContainer, FP::PaneStateExpanded, true,
       P::Normal, true, true},
      {"expanded standard header", FP::PaneStyleStandard, FP::PanePartHeader, FP::PaneStateExpanded, true, P::Normal,
       true, false},
      {"expanded standard body", FP::PaneStyleStandard, FP::PanePartBody, FP::PaneStateExpanded, true, P::Normal,
       false, true},
      {"collapsed standard body", FP::PaneStyleStandard, FP::PanePartBody, {}, false, P::Normal, true, true},
      {"selected list body", FP::PaneStyleList, FP::PanePartBody, FP::PaneStateSelected, true, P::Normal, false,
       false},
      {"list body", FP::PaneStyleList, FP::PanePartBody, {}, false, P::Normal, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KestoFramePane pane;
    pane.setStyle(fStyle.get());
    pane.setPaneStyle(c.style);
    pane.setPanePart(c.part);
    pane.setPaneState(c.state);
    pane.resize(40, 20);
    const QImage image = RenderWidget(pane);
    // Unfilled cases check that the whole image is transparent and skip the colour and corner
    // checks; their corner fields are unused.
    if (!c.filled) {
      EXPECT_TRUE(VelmWidgetsTest::AreaTransparent(image, image.rect()));
      continue;
    }
    EXPECT_TRUE(ShowsColor(image, 20, 10, Role(c.group, P::PaneBackground)));
    EXPECT_EQ(Transparent(image, 0, 0), c.topRound);
    EXPECT_EQ(Transparent(image, 39, 19), c.bottomRound);
  }
}

}  // namespace
}  // namespace kesto_frame_pane_tests
