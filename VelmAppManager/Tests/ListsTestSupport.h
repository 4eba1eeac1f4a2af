#pragma once
// Shared by the section and list-row tests: the offscreen application with the default
// theme, a list model that counts what is asked of it, and
// widgets rendered alone for pixel checks (the widget tests' painter helpers).
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>

#include "AMCloudTestSupport.h"
#include "AMContentsListModel.h"
#include "KestoStyleTheme.h"
#include "StylePainterTestSupport.h"

namespace ListsTest {

// The application with the default theme, once.
inline void ThemedApp() {
  static const bool ready = [] {
    AMCloudTest::App();
    KestoStyleTheme::loadConfig(QStringLiteral("base"), QStringLiteral("blue"));
    return true;
  }();
  (void)ready;
}

// A list model that counts the calls made on it.
class CountingModel : public AMContentsListModel {
 public:
  using AMContentsListModel::AMContentsListModel;
  void clear() override { ++clears; }
  void buildList() override { ++builds; }
  int clears = 0;
  int builds = 0;
};

using VelmWidgetsTest::AreaHasRgb;
using VelmWidgetsTest::RenderWidget;
using VelmWidgetsTest::ShowsColor;

}  // namespace ListsTest
