#include "VelmQtSignalBlocker.h"

#include <gtest/gtest.h>

#include <QObject>

namespace {

TEST(VelmQtSignalBlocker, BlocksForItsLifetimeAndRestores) {
  for (const bool before : {false, true}) {
    QObject object;
    object.blockSignals(before);
    int received = 0;
    QObject::connect(&object, &QObject::objectNameChanged, [&received]() { ++received; });
    {
      VelmQtSignalBlocker blocker(&object);
      EXPECT_TRUE(object.signalsBlocked());
      object.setObjectName(QStringLiteral("one"));
      EXPECT_EQ(received, 0);
    }
    EXPECT_EQ(object.signalsBlocked(), before);
  }
  // Constructing and destroying a blocker over null must pass without touching any object.
  VelmQtSignalBlocker nothing(nullptr);
}

}  // namespace
