#pragma once
// The theme: a base and an accent JSON document merged into the process-wide colour
// palette and the theme's font palette, the icon palette, and the fixed control metrics.
// It answers every painter's question about sizes and colours: for each control the palette
// group and role of its states. One instance per process, made when the library loads.
// GUI thread only.
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QJsonObject>
#include <QMargins>
#include <QPalette>
#include <QPen>
#include <QPixmap>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStyle>

#include "KestoColorPalette.h"
#include "KestoCornerRadii.h"
#include "KestoFontPalette.h"
#include "KestoIconPalette.h"
#include "KestoPalette.h"
#include "KestoStyleMetrics.h"
#include "VelmCore/VelmCoreExport.h"

class KestoStyleOptionButton;
class KestoStyleOptionComboBox;
class KestoStyleOptionFrame;
class KestoStyleOptionFramePane;
class KestoStyleOptionGroupBox;
class KestoStyleOptionLineEdit;
class KestoStyleOptionMenuItem;
class KestoStyleOptionSlider;
class KestoStyleOptionSpinBox;
class KestoStyleOptionTab;
class KestoStyleOptionToolButton;
class KestoStyleOptionViewItem;
class QPainter;
class QStyleOption;
class QWidget;

class VELM_EXPORT KestoStyleTheme {
 public:
  static KestoStyleTheme sInstance;

  KestoStyleTheme();
  // The style keeps a copy: its own fonts and metrics over the shared colour table.
  KestoStyleTheme(const KestoStyleTheme&) = default;
  KestoStyleTheme& operator=(const KestoStyleTheme&) = delete;

  static KestoStyleTheme& instance();

  // Loads ":/VelmWidgets/Themes/<base>.json" merged with ":/VelmWidgets/Themes/<accent>.json".
  // True when the colour and the font palette both loaded completely. Loading adds to and
  // replaces entries, it never clears them.
  static bool loadConfig(const QString& base, const QString& accent);
  bool loadConfigImpl(const QString& basePath, const QString& accentPath);
  // Appends the accent's palette entries after the base's and lets its aliases override;
  // the base's font palette stays. Always true.
  static bool mergeConfigImpl(QJsonObject& base, QJsonObject& accent);
  // Writes the colour palette as a theme document (fonts are not written). False when the
  // file cannot be written.
  bool saveConfigImpl(const QString& path) const;

  const KestoColorPalette& colorPalette() const { return fColorPalette; }
  const KestoFontPalette& fontPalette() const { return fFontPalette; }
  const KestoIconPalette& iconPalette() const { return fIconPalette; }
  const KestoStyleMetrics& metrics() const { return fMetrics; }

  // Colours for Qt colour groups: Normal for Active and Inactive, Disabled otherwise.
  QColor accentColor(QPalette::ColorGroup group) const;
  QColor windowBackgroundColor(QPalette::ColorGroup group) const;
  QColor windowTextColor(QPalette::ColorGroup group) const;
  QColor buttonBackgroundColor(QPalette::ColorGroup group) const;
  QColor buttonTextColor(QPalette::ColorGroup group) const;
  QColor highlightedTextBackgroundColor(QPalette::ColorGroup group) const;
  QColor highlightedTextColor(QPalette::ColorGroup group) const;
  QColor paneBackgroundColor(KestoPalette::PaletteGroup group) const;

  // Per-control brushes and colours.
  QBrush buttonBackgroundBrush(const KestoStyleOptionButton* option) const;
  QBrush comboBoxBrush(const KestoStyleOptionComboBox* option) const;
  QBrush viewItemBrush(const KestoStyleOptionViewItem* option) const;
  QBrush lineEditBackgroundBrush(const KestoStyleOptionLineEdit* option) const;
  QBrush lineEditTextColor(const KestoStyleOptionLineEdit* option) const;
  QBrush toolButtonIconBackgroundBrush(const KestoStyleOptionToolButton* option) const;
  QBrush toolButtonBackgroundBrush(const KestoStyleOptionToolButton* option) const;
  QBrush splitterBackgroundBrush(const QStyleOption* option) const;
  QBrush splitterHandleBrush(const QStyleOption* option) const;
  QBrush tabBarBackgroundBrush(const KestoStyleOptionTab* option) const;
  QBrush spinBoxBackgroundBrush(const KestoStyleOptionSpinBox* option) const;
  QColor spinBoxTextColor(const KestoStyleOptionSpinBox* option) const;
  QBrush menuItemBrush(const KestoStyleOptionMenuItem* option) const;
  QBrush groupBoxFrameBrush(const KestoStyleOptionGroupBox* option) const;
  QBrush groupBoxContentsBrush(const KestoStyleOptionGroupBox* option) const;
  QBrush frameBrush(const KestoStyleOptionFrame* option) const;
  QPen frameLinePen(const KestoStyleOptionFrame* option) const;
  QColor paneBackgroundColor(const KestoStyleOptionFramePane* option) const;
  QColor paneLineColor(const KestoStyleOptionFramePane* option) const;
  QBrush sliderValueBrush(const KestoStyleOptionSlider* option) const;
  QBrush sliderHandleBrush(const KestoStyleOptionSlider* option) const;
  QColor sliderGrooveColor() const;
  QBrush sliderGrooveBrush(const KestoStyleOptionSlider* option, const QRectF& rect) const;
  QBrush scrollBarBrush(const QStyleOption* option) const;
  QBrush progressBarGrooveBrush(const QStyleOption* option) const;
  QBrush progressBarContentsBrush(const QStyleOption* option) const;
  QColor checkboxColor(const QStyleOption* option) const;
  QColor checkMarkColor(QStyle::State state) const;
  QColor viewItemDropLineColor() const;
  // Darker by 130 for Disabled, by 120 for Inactive, unchanged for Active.
  QColor disableColor(const QColor& color, QPalette::ColorGroup group) const;

  // Theme colours into one role of the option's palette and, with a widget, the widget's
  // font through the font palette into the option (widest while measuring).
  void adjustFontAndColor(KestoStyleOptionButton* option, const QWidget* widget, bool widest) const;
  void adjustTextPaletteAndPainter(KestoStyleOptionButton* option, QPainter* painter) const;
  void adjustFontAndColor(KestoStyleOptionComboBox* option, const QWidget* widget, bool widest) const;
  void adjustFontAndColor(KestoStyleOptionViewItem* option, const QWidget* widget, bool widest) const;
  void adjustFontAndColor(KestoStyleOptionToolButton* option, const QWidget* widget, bool widest) const;
  void adjustFontAndColor(KestoStyleOptionTab* option, QPainter* painter, const QWidget* widget, bool widest) const;
  void adjustFontAndColor(KestoStyleOptionMenuItem* option, QPainter* painter, const QWidget* widget,
                          bool widest) const;
  // The widget's font and foreground colour for (group, role), set back on the widget.
  void adjustFontAndTextColor(KestoPalette::PaletteGroup group, KestoPalette::PaletteRole role,
                              QWidget* widget) const;

  // The group and role a control's text is drawn in.
  static KestoPalette::PaletteRole buttonTextRole(const KestoStyleOptionButton* option);
  static KestoPalette::PaletteGroup buttonTextGroup(const KestoStyleOptionButton* option);
  static KestoPalette::PaletteRole toolButtonTextRole(const KestoStyleOptionToolButton* option);
  static KestoPalette::PaletteGroup tabTextGroup(const KestoStyleOptionTab* option, const QWidget* widget);

  // Metrics.
  QMargins buttonPadding(const KestoStyleOptionButton* option) const;
  double buttonSpacing() const;
  KestoCornerRadii buttonRadii(const KestoStyleOptionButton* option) const;
  KestoCornerRadii comboBoxRadii(const KestoStyleOptionComboBox* option) const;
  QMargins comboBoxPadding() const;
  double comboBoxSpacing() const;
  QMargins toolButtonPadding(const KestoStyleOptionToolButton* option) const;
  double toolButtonSpacing(const KestoStyleOptionToolButton* option) const;
  KestoCornerRadii toolButtonRadii(const KestoStyleOptionToolButton* option) const;
  double toolButtonIconBackgroundRadius() const;
  int lineEditLeftRadius(const KestoStyleOptionLineEdit* option) const;
  int lineEditRightRadius(const KestoStyleOptionLineEdit* option) const;
  KestoCornerRadii spinBoxRadii(const KestoStyleOptionSpinBox* option) const;
  QMargins spinBoxPadding() const;
  double spinBoxSpacing() const;
  KestoCornerRadii tabBarRadii() const;
  QMargins tabBarPadding() const;
  double tabBarSpacing() const;
  KestoCornerRadii menuItemRadii() const;
  KestoCornerRadii groupBoxRadii() const;
  QMargins viewItemPadding() const;
  int viewItemSpacing() const;
  int viewItemIndent(const KestoStyleOptionViewItem* option) const;
  int viewItemDropLineWidth() const;
  int paneRadius(const KestoStyleOptionFramePane* option) const;
  int paneLineWidth() const;
  int checkboxOuterSize() const;
  int checkboxInnerSize() const;
  int checkboxOuterBorderSize() const;
  int sliderThickness() const;
  int sliderGrooveThickness() const;
  int sliderHandleSize() const;
  int sliderActiveHandleSize() const;
  int scrollBarHitSize() const;
  int scrollBarVisualSize() const;
  int progressBarSize() const;
  int progressBarAnimationDuration() const;
  int splitterHandleSize() const;
  QSizeF arrowSize(bool large) const;
  double arrowLineSize(bool large) const;
  QColor dropShadowColor() const;
  QFont presetBrowserFont() const;
  QColor presetBrowserTextColor() const;
  QColor presetBrowserBandColor() const;
  float presetBrowserRadius() const;
  float presetBrowserBandHeight() const;

  QPixmap tintedPixmap(const QIcon& icon, const QSize& size, double devicePixelRatio, QIcon::Mode mode,
                       QIcon::State state, KestoIconPalette::IconTintings tintings, const QColor& color,
                       const QColor& alternateColor) const;

 private:
  KestoColorPalette fColorPalette;
  KestoFontPalette fFontPalette;
  KestoIconPalette fIconPalette;
  KestoStyleMetrics fMetrics;
};
