/*
 * Checks that VelmQtUpdatesBlocker turns updates off while it lives and, in HideWidget mode, also
 * hides the widget. When it is destroyed, it restores both the visibility and the updates flag the
 * widget had before, for each starting combination in the cases.
 */
#include "VelmQtUpdatesBlocker.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "QtTestApp.h"

namespace {

TEST(VelmQtUpdatesBlocker, RestoresUpdatesAndVisibility) {
  VelmQtTest::App();
  struct Case {
    VelmQtUpdatesBlocker::BlockingMode mode;
    bool visible;
    bool updates;
  } cases[] = {
      {VelmQtUpdatesBlocker::BlockUpdates, true, true},  {VelmQtUpdatesBlocker::BlockUpdates, false, false},
      {VelmQtUpdatesBlocker::HideWidget, true, true},    {VelmQtUpdatesBlocker::HideWidget, false, true},
      {VelmQtUpdatesBlocker::HideWidget, true, false},
  };
  for (const Case& c : cases) {
    QWidget widget;
    widget.setVisible(c.visible);
    widget.setUpdatesEnabled(c.updates);
    {
      VelmQtUpdatesBlocker blocker(&widget, c.mode);
      EXPECT_FALSE(widget.updatesEnabled());
      // The widget stays visible during the block only in BlockUpdates mode, and only if it was
      // visible.
      EXPECT_EQ(widget.isVisible(), c.mode == VelmQtUpdatesBlocker::BlockUpdates && c.visible);
    }
    EXPECT_EQ(widget.isVisible(), c.visible);
    EXPECT_EQ(widget.updatesEnabled(), c.updates);
  }
  // A blocker with no widget must construct and destroy without failing.
  VelmQtUpdatesBlocker nothing(nullptr, VelmQtUpdatesBlocker::HideWidget);
}

}  // namespace
