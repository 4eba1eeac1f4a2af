// The labelled combo box: its form, each inner signal forwarded once, the combo box's
// members forwarded as they are, and the current data by role.
#include "KestoLabeledComboWidget.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QListView>
#include <QSignalSpy>
#include <QStandardItemModel>

#include <functional>
#include <memory>

#include "KestoComboBox.h"
#include "KestoLabel.h"
#include "WidgetsTestApp.h"

namespace {

using W = KestoLabeledComboWidget;

// Each test first calls VelmWidgetsTest::App(), so it runs before any widget in the test body is
// constructed.
class KestoLabeledComboWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override { VelmWidgetsTest::App(); }
};

// The frame's defaults are checked against fixed values: a 100 by 24 form, a sunken styled panel
// with fully rounded corners, and a horizontal layout with spacing 4 and 12-pixel side margins.
// The layout holds the right-aligned caption at index 0 and the background-less combo box at index
// 1.
TEST_F(KestoLabeledComboWidgetTest, FormHoldsTheCaptionAndTheBoxInARoundedSunkenFrame) {
  KestoLabeledComboWidget widget;
  EXPECT_EQ(widget.objectName(), QStringLiteral("KestoLabeledComboWidget"));
  EXPECT_EQ(widget.windowTitle(), QStringLiteral("Form"));
  EXPECT_EQ(widget.size(), QSize(100, 24));
  EXPECT_EQ(widget.frameShape(), QFrame::StyledPanel);
  EXPECT_EQ(widget.frameShadow(), QFrame::Sunken);
  EXPECT_EQ(widget.cornerShapes(), KestoFrame::CornerShapes(KestoFrame::CornerShapeRoundFull));
  auto* layout = widget.findChild<QHBoxLayout*>(QStringLiteral("horizontalLayout"));
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->spacing(), 4);
  EXPECT_EQ(layout->contentsMargins(), QMargins(12, 0, 12, 0));
  ASSERT_NE(widget.label(), nullptr);
  EXPECT_EQ(widget.label()->objectName(), QStringLiteral("mComboBoxLabel"));
  // The alignment is masked, so other flags may also be set; the check only requires that both
  // right and vertical-centre alignment are present.
  EXPECT_EQ(widget.label()->alignment() & (Qt::AlignRight | Qt::AlignVCenter), Qt::AlignRight | Qt::AlignVCenter);
  EXPECT_TRUE(widget.labelText().isEmpty());
  ASSERT_NE(widget.comboBox(), nullptr);
  EXPECT_EQ(widget.comboBox()->objectName(), QStringLiteral("mComboBox"));
  EXPECT_EQ(widget.comboBox()->backgroundStyle(), KestoComboBoxBase::BackgroundStyleNone);
  EXPECT_EQ(layout->indexOf(widget.label()), 0);
  EXPECT_EQ(layout->indexOf(widget.comboBox()), 1);

  // setProperty returns true only for a declared property whose write succeeds; a name that is not
  // declared becomes a dynamic property and returns false. Passing here proves that labelText is
  // declared on the widget.
  ASSERT_TRUE(widget.setProperty("labelText", QStringLiteral("Size:")));
  EXPECT_EQ(widget.label()->text(), QStringLiteral("Size:"));
  // labelObjectName both reads back and renames the inner label, so the caption's object name can
  // be set through the property system.
  ASSERT_TRUE(widget.setProperty("labelObjectName", QStringLiteral("sizeLabel")));
  EXPECT_EQ(widget.property("labelObjectName").toString(), QStringLiteral("sizeLabel"));
  EXPECT_EQ(widget.label()->objectName(), QStringLiteral("sizeLabel"));
}

// Each case triggers the inner combo box directly and expects exactly one matching emission on the
// outer widget. Where an argument is listed, it is compared with the first argument of that
// emission.
TEST_F(KestoLabeledComboWidgetTest, EachInnerSignalIsForwardedOnce) {
  const struct {
    const char* name;
    const char* signal;
    std::function<void(KestoComboBox*)> trigger;
    QVariant argument;
  } cases[] = {
      {"activated", SIGNAL(activated(int)), [](KestoComboBox* c) { emit c->activated(2); }, 2},
      {"currentIndexChanged", SIGNAL(currentIndexChanged(int)), [](KestoComboBox* c) { c->setCurrentIndex(1); }, 1},
      {"currentTextChanged", SIGNAL(currentTextChanged(QString)), [](KestoComboBox* c) { c->setCurrentIndex(2); },
       QStringLiteral("c")},
      {"editTextChanged", SIGNAL(editTextChanged(QString)),
       [](KestoComboBox* c) {
         // The box is made editable first, because setEditText only reaches a line edit that
         // exists on an editable combo box.
         c->setEditable(true);
         c->setEditText(QStringLiteral("typed"));
       },
       QStringLiteral("typed")},
      {"highlighted", SIGNAL(highlighted(int)), [](KestoComboBox* c) { emit c->highlighted(1); }, 1},
      {"aboutToShowPopup", SIGNAL(aboutToShowPopup()), [](KestoComboBox* c) { emit c->aboutToShowPopup(); }, {}},
      {"showingPopup", SIGNAL(showingPopup()), [](KestoComboBox* c) { emit c->showingPopup(); }, {}},
      {"hidingPopup", SIGNAL(hidingPopup()), [](KestoComboBox* c) { emit c->hidingPopup(); }, {}},
  };
  // A fresh widget per case keeps index changes made by one case from suppressing or adding
  // emissions in the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KestoLabeledComboWidget widget;
    // Three items make indices 1 and 2 valid; index 2 holds "c", which is the text
    // currentTextChanged is expected to carry.
    widget.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // The spy uses the string SIGNAL form, so isValid fails if the outer widget does not declare
    // that exact signature.
    QSignalSpy spy(&widget, c.signal);
    ASSERT_TRUE(spy.isValid());
    c.trigger(widget.comboBox());
    // Requiring exactly one emission catches a signal that is forwarded twice, as well as one that
    // is never forwarded.
    ASSERT_EQ(spy.count(), 1);
    if (c.argument.isValid()) {
      EXPECT_EQ(spy[0][0], c.argument);
    }
  }
}

// These calls go to the outer widget's own setters rather than to the inner box, and the inner
// box's change notifications still reach the outer widget exactly once.
TEST_F(KestoLabeledComboWidgetTest, TheFramesCurrentIndexChangesAnnounceOnce) {
  KestoLabeledComboWidget widget;
  widget.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
  QSignalSpy index(&widget, &KestoLabeledComboWidget::currentIndexChanged);
  QSignalSpy text(&widget, &KestoLabeledComboWidget::currentTextChanged);
  widget.setCurrentIndex(2);
  ASSERT_EQ(index.count(), 1);
  EXPECT_EQ(index[0][0].toInt(), 2);
  EXPECT_EQ(text.count(), 1);
  // Setting the same index again must not emit, so the count stays at 1.
  widget.setCurrentIndex(2);
  EXPECT_EQ(index.count(), 1);
  // setCurrentText selects the row whose text matches; "a" is row 0, which gives the second index
  // emission.
  widget.setCurrentText(QStringLiteral("a"));
  EXPECT_EQ(widget.currentIndex(), 0);
  EXPECT_EQ(index.count(), 2);
  // The blocking variant moves the index to 1, but neither the index count nor the text count
  // grows.
  widget.setCurrentIndexAndBlockSignals(1);
  EXPECT_EQ(widget.currentIndex(), 1);
  EXPECT_EQ(index.count(), 2);
  EXPECT_EQ(text.count(), 2);
}

// Each step is applied to the frame and to a plain combo box; both must end alike.
TEST_F(KestoLabeledComboWidgetTest, MembersAreForwardedAsTheyAre) {
  // A solid red 8 by 8 pixmap gives a non-null icon, so the snapshot's per-row icon check can tell
  // icon items from plain ones.
  QPixmap red(8, 8);
  red.fill(Qt::red);
  const QIcon icon(red);
  using Frame = std::function<QVariant(W&)>;
  using Box = std::function<QVariant(KestoComboBox&)>;
  // Steps that only mutate return this invalid QVariant on both sides, so their equality check is
  // trivially true and the snapshot does the real comparison.
  const QVariant none;
  // The steps run in order on the same two objects, so each one acts on the state the earlier
  // steps left behind.
  const struct {
    const char* name;
    Frame frame;
    Box box;
  } steps[] = {
      {"addItem", [&](W& w) { w.addItem(QStringLiteral("One"), 1); return none; },
       [&](KestoComboBox& b) { b.addItem(QStringLiteral("One"), 1); return none; }},
      {"addItem with icon", [&](W& w) { w.addItem(icon, QStringLiteral("Two"), 2); return none; },
       [&](KestoComboBox& b) { b.addItem(icon, QStringLiteral("Two"), 2); return none; }},
      {"addItems", [&](W& w) { w.addItems({"Three", "Four"}); return none; },
       [&](KestoComboBox& b) { b.addItems({"Three", "Four"}); return none; }},
      {"insertItem", [&](W& w) { w.insertItem(0, QStringLiteral("Zero"), 0); return none; },
       [&](KestoComboBox& b) { b.insertItem(0, QStringLiteral("Zero"), 0); return none; }},
      {"insertItem with icon", [&](W& w) { w.insertItem(1, icon, QStringLiteral("Half"), 5); return none; },
       [&](KestoComboBox& b) { b.insertItem(1, icon, QStringLiteral("Half"), 5); return none; }},
      {"insertItems", [&](W& w) { w.insertItems(2, {"x", "y"}); return none; },
       [&](KestoComboBox& b) { b.insertItems(2, {"x", "y"}); return none; }},
      {"insertSeparator", [&](W& w) { w.insertSeparator(3); return none; },
       [&](KestoComboBox& b) { b.insertSeparator(3); return none; }},
      {"removeItem", [&](W& w) { w.removeItem(2); return none; },
       [&](KestoComboBox& b) { b.removeItem(2); return none; }},
      {"setItemText", [&](W& w) { w.setItemText(0, QStringLiteral("Nil")); return none; },
       [&](KestoComboBox& b) { b.setItemText(0, QStringLiteral("Nil")); return none; }},
      {"setItemData", [&](W& w) { w.setItemData(0, QStringLiteral("tip"), Qt::ToolTipRole); return none; },
       [&](KestoComboBox& b) { b.setItemData(0, QStringLiteral("tip"), Qt::ToolTipRole); return none; }},
      {"setItemEnabled", [&](W& w) { w.setItemEnabled(1, false); return none; },
       [&](KestoComboBox& b) { b.setItemEnabled(1, false); return none; }},
      {"itemEnabled", [&](W& w) { return QVariant(w.itemEnabled(1)); },
       [&](KestoComboBox& b) { return QVariant(b.itemEnabled(1)); }},
      {"findData", [&](W& w) { return QVariant(w.findData(2)); },
       [&](KestoComboBox& b) { return QVariant(b.findData(2)); }},
      {"findText", [&](W& w) { return QVariant(w.findText(QStringLiteral("four"), Qt::MatchFixedString)); },
       [&](KestoComboBox& b) { return QVariant(b.findText(QStringLiteral("four"), Qt::MatchFixedString)); }},
      {"itemData", [&](W& w) { return w.itemData(0, Qt::ToolTipRole); },
       [&](KestoComboBox& b) { return b.itemData(0, Qt::ToolTipRole); }},
      {"itemText", [&](W& w) { return QVariant(w.itemText(4)); },
       [&](KestoComboBox& b) { return QVariant(b.itemText(4)); }},
      {"setCurrentIndex", [&](W& w) { w.setCurrentIndex(4); return QVariant(w.currentText()); },
       [&](KestoComboBox& b) { b.setCurrentIndex(4); return QVariant(b.currentText()); }},
      {"setPlaceholderText", [&](W& w) { w.setPlaceholderText(QStringLiteral("Pick")); return QVariant(w.placeholderText()); },
       [&](KestoComboBox& b) { b.setPlaceholderText(QStringLiteral("Pick")); return QVariant(b.placeholderText()); }},
      {"setMaxVisibleItems", [&](W& w) { w.setMaxVisibleItems(3); return none; },
       [&](KestoComboBox& b) { b.setMaxVisibleItems(3); return none; }},
      {"setIconSize", [&](W& w) { w.setIconSize(QSize(12, 12)); return none; },
       [&](KestoComboBox& b) { b.setIconSize(QSize(12, 12)); return none; }},
      {"setMaxCount", [&](W& w) { w.setMaxCount(5); return QVariant(w.count()); },
       [&](KestoComboBox& b) { b.setMaxCount(5); return QVariant(b.count()); }},
      {"setEditText", [&](W& w) { w.comboBox()->setEditable(true); w.setEditText(QStringLiteral("e")); return none; },
       [&](KestoComboBox& b) { b.setEditable(true); b.setEditText(QStringLiteral("e")); return none; }},
      {"clearEditText", [&](W& w) { w.clearEditText(); return none; },
       [&](KestoComboBox& b) { b.clearEditText(); return none; }},
      {"clear", [&](W& w) { w.clear(); return QVariant(w.count()); },
       [&](KestoComboBox& b) { b.clear(); return QVariant(b.count()); }},
  };
  // Both objects start empty, so identical step sequences should keep them identical.
  KestoLabeledComboWidget widget;
  KestoComboBox plain;
  // The state is flattened to strings: global settings first, then each row's text, user data,
  // tooltip, enabled flag and icon nullness. Any divergence therefore shows up as a list mismatch.
  const auto snapshot = [](const KestoComboBox& box) {
    QStringList state{QString::number(box.count()), QString::number(box.currentIndex()), box.currentText(),
                      box.placeholderText(), QString::number(box.maxVisibleItems()),
                      QString::number(box.maxCount()), QString::number(box.iconSize().width())};
    for (int row = 0; row < box.count(); ++row)
      state << box.itemText(row) << box.itemData(row).toString() << box.itemData(row, Qt::ToolTipRole).toString()
            << QString::number(box.itemEnabled(row)) << QString::number(box.itemIcon(row).isNull());
    return state;
  };
  // Traced rows: after the inserts the list is Zero, Half, x, y, One, Two, Three, Four; the
  // separator goes in at 3, and removeItem(2) drops x. That leaves Zero, Half, separator, y, One,
  // Two, Three, Four, so itemText(4) and setCurrentIndex(4) both land on One.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    // Return values are compared first, then the full snapshot, so a forwarder that returns
    // correctly but mutates differently still fails.
    EXPECT_EQ(step.frame(widget), step.box(plain));
    EXPECT_EQ(snapshot(*widget.comboBox()), snapshot(plain));
  }
  // The model and view accessors hand back the inner combo box's objects rather than copies, and
  // setView installs the view on the inner box.
  EXPECT_EQ(widget.model(), widget.comboBox()->model());
  auto* view = new QListView;
  widget.setView(view);
  EXPECT_EQ(widget.view(), view);
  EXPECT_EQ(widget.comboBox()->view(), view);
}

// Row 1 is given values under four roles, then made current, so each lookup reads from the second
// row.
TEST_F(KestoLabeledComboWidgetTest, CurrentDataIsTheCurrentRowsDataForTheRole) {
  KestoLabeledComboWidget widget;
  widget.addItem(QStringLiteral("First"), QStringLiteral("first-user"));
  widget.addItem(QStringLiteral("Second"), QStringLiteral("second-user"));
  widget.setItemData(1, QStringLiteral("second-tip"), Qt::ToolTipRole);
  // A custom role beyond UserRole stores an int, which shows that roles are passed through
  // unchanged rather than restricted to standard ones.
  widget.setItemData(1, 42, Qt::UserRole + 1);
  widget.setCurrentIndex(1);
  const struct {
    int role;
    QVariant expected;
  } cases[] = {
      {Qt::UserRole, QStringLiteral("second-user")},
      {Qt::DisplayRole, QStringLiteral("Second")},
      {Qt::ToolTipRole, QStringLiteral("second-tip")},
      {Qt::UserRole + 1, 42},
      {Qt::UserRole + 2, QVariant()},
  };
  // UserRole + 2 was never set, so an invalid QVariant is expected; the role number is streamed
  // out to identify a failing case.
  for (const auto& c : cases) EXPECT_EQ(widget.currentData(c.role), c.expected) << c.role;
  // Called without a role, currentData gives the Qt::UserRole value, the same as case one of the
  // table.
  EXPECT_EQ(widget.currentData(), QVariant(QStringLiteral("second-user")));
}

}  // namespace
