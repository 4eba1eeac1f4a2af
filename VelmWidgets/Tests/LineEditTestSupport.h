#pragma once
// Support for the line-edit tests: a fixture in US English, a style that records the panels
// it draws, and known LineEditText colours for the three palette groups.
#include <gtest/gtest.h>

#include <QLocale>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QVector>

#include "KestoColorPalette.h"
#include "KestoStyleOptionLineEdit.h"
#include "WidgetsTestApp.h"

namespace VelmWidgetsTest {

// The application, with US English as the default locale for the test; the locale before
// is put back after.
class EnglishLocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    mSavedLocale = QLocale();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  void TearDown() override { QLocale::setDefault(mSavedLocale); }

 private:
  QLocale mSavedLocale;
};

// Known LineEditText colours for the lifetime of the guard; the palette table is put back after.
class ScopedLineEditColors {
 public:
  static inline const QColor kNormal{10, 20, 30};
  static inline const QColor kDisabled{40, 50, 60};
  static inline const QColor kHighlighted{70, 80, 90};

  ScopedLineEditColors() : mSaved(KestoColorPalette::mBrushes) {
    KestoColorPalette::setColor(KestoPalette::Normal, KestoPalette::LineEditText, kNormal);
    KestoColorPalette::setColor(KestoPalette::Disabled, KestoPalette::LineEditText, kDisabled);
    KestoColorPalette::setColor(KestoPalette::Highlighted, KestoPalette::LineEditText, kHighlighted);
  }
  ~ScopedLineEditColors() { KestoColorPalette::mBrushes = mSaved; }
  ScopedLineEditColors(const ScopedLineEditColors&) = delete;
  ScopedLineEditColors& operator=(const ScopedLineEditColors&) = delete;

 private:
  QHash<KestoColorPalette::Key, QBrush> mSaved;
};

// A proxy over Fusion that records the line-edit panels it is asked to draw, with the fields
// of the extended option when the widget handed one over, and draws them as Fusion would.
class PanelRecorderStyle : public QProxyStyle {
 public:
  struct Panel {
    int version = 0;
    int borderStyle = -1;  // -1: not an extended option
    QStyle::State state;
    QRect rect;
    QBrush text;
  };

  PanelRecorderStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element == PE_PanelLineEdit) {
      Panel panel;
      panel.version = option->version;
      if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option)) {
        if (KestoStyleOptionLineEdit::isExtendedVersion(frame->version)) {
          panel.borderStyle = static_cast<const KestoStyleOptionLineEdit*>(frame)->borderStyle;
        }
      }
      panel.state = option->state;
      panel.rect = option->rect;
      panel.text = option->palette.brush(QPalette::Text);
      panels.append(panel);
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }

  mutable QVector<Panel> panels;
};

}  // namespace VelmWidgetsTest
