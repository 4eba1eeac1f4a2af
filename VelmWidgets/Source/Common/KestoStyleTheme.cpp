/*
 * Turns Kesto style options and widget state into palette colours, brushes, fonts and metrics for
 * the custom style, all served from one static instance. loadConfig reads a base and an accent
 * JSON theme, merges the accent's colour entries and aliases into the base object, and passes the
 * merged object first to the colour palette and then to the font palette. Most brush and colour
 * getters take a palette role from the option's style fields and a group from StateGroup: Disabled
 * when the control is not enabled, otherwise Highlighted or Normal by a per-control condition. The
 * adjust methods write the chosen group and role into an option's palette, font and metrics in
 * place, while the metric getters return fMetrics fields or fixed constants.
 */
#include "KestoStyleTheme.h"

#include <QFile>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QTabBar>
#include <QWidget>

#include <algorithm>

#include "KestoFont.h"
#include "KestoStyleOptionButton.h"
#include "KestoStyleOptionComboBox.h"
#include "KestoStyleOptionFrame.h"
#include "KestoStyleOptionFramePane.h"
#include "KestoStyleOptionGroupBox.h"
#include "KestoStyleOptionLineEdit.h"
#include "KestoStyleOptionMenuItem.h"
#include "KestoStyleOptionSlider.h"
#include "KestoStyleOptionSpinBox.h"
#include "KestoStyleOptionTab.h"
#include "KestoStyleOptionToolButton.h"
#include "KestoStyleOptionViewItem.h"
#include "VelmCore/VelmLog.h"
#include "VelmQtWholeFile.h"

// The one object that instance() returns and that the static loadConfig fills, so every caller
// shares the same palettes and metrics.
KestoStyleTheme KestoStyleTheme::sInstance;

namespace {

using Group = KestoPalette::PaletteGroup;
using Role = KestoPalette::PaletteRole;

// %1 takes a theme name: a base name B becomes the resource path :/VelmWidgets/Themes/B.json, and
// the accent name uses the same template.
const QString kThemePath = QStringLiteral(":/VelmWidgets/Themes/%1.json");

// Disabled when the control is not enabled, Highlighted when the control's condition holds.
Group StateGroup(QStyle::State state, bool highlighted) {
  // Disabled wins over the control's condition, so a disabled control that is hovered or checked
  // still gets the Disabled group.
  if (!(state & QStyle::State_Enabled)) return KestoPalette::Disabled;
  return highlighted ? KestoPalette::Highlighted : KestoPalette::Normal;
}

// True when at least one of the given bits is set; it does not require all of them.
bool Any(QStyle::State state, QStyle::State bits) { return (state & bits) != 0; }

// The highlight condition used by most controls here: checked (State_On) or under the mouse.
const QStyle::State kCheckedOrHovered = QStyle::State_On | QStyle::State_MouseOver;

// Every getter built on this returns a plain solid fill; the only gradient in this file is the one
// built in sliderGrooveBrush.
QBrush Solid(Group group, Role role) { return QBrush(KestoColorPalette::color(group, role), Qt::SolidPattern); }

// Normal for the active and inactive colour groups, Disabled for the others.
Group FromColorGroup(QPalette::ColorGroup group) {
  // Window focus does not change colours, because Active and Inactive both map to Normal; Disabled
  // and every other Qt group value map to Disabled.
  return (group == QPalette::Active || group == QPalette::Inactive) ? KestoPalette::Normal : KestoPalette::Disabled;
}

// Integer division: a 30x20 rect gives 10. A corner radius of half the smaller side makes the
// short ends fully round.
int HalfSmallerSide(const QRect& rect) { return std::min(rect.width(), rect.height()) / 2; }

// Fails only when the file cannot be opened; the failure is logged with its path.
bool ReadObject(const QString& path, QJsonObject& out) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    VelmLogUTF8("Theme file %s could not be opened", qUtf8Printable(path));
    return false;
  }
  // Text that is not valid JSON, or whose top level is not an object, still returns true, with out
  // set to an empty object.
  out = QJsonDocument::fromJson(file.readAll()).object();
  return true;
}

}  // namespace

KestoStyleTheme::KestoStyleTheme() = default;

KestoStyleTheme& KestoStyleTheme::instance() { return sInstance; }

// ---- Theme files ------------------------------------------------------------------------

bool KestoStyleTheme::loadConfig(const QString& base, const QString& accent) {
  // Both names go through the same resource template, so the base and the accent are both theme
  // files from the same folder.
  return sInstance.loadConfigImpl(kThemePath.arg(base), kThemePath.arg(accent));
}

bool KestoStyleTheme::loadConfigImpl(const QString& basePath, const QString& accentPath) {
  QJsonObject base;
  QJsonObject accent;
  // Short-circuit: the accent file is not read when the base file fails, and both must open before
  // anything is merged or loaded.
  if (!ReadObject(basePath, base) || !ReadObject(accentPath, accent)) return false;
  // The return value is ignored because mergeConfigImpl returns true in every case.
  mergeConfigImpl(base, accent);
  // The colours load first from the merged object; if they fail, the fonts are not loaded and
  // false is returned.
  if (!fColorPalette.loadConfig(base)) return false;
  return fFontPalette.loadConfig(base);
}

// Accent palette entries are appended after the base ones, so the base order is kept, while accent
// aliases overwrite base aliases that share a key. For example, base aliases {a:1, b:2} and accent
// aliases {b:3} give {a:1, b:3}. A missing key reads as an empty array or object and adds nothing.
// Only base is written back; accent is read.
bool KestoStyleTheme::mergeConfigImpl(QJsonObject& base, QJsonObject& accent) {
  const QString paletteKey = QStringLiteral("color_palette");
  const QString aliasesKey = QStringLiteral("color_aliases");
  QJsonArray palette = base.value(paletteKey).toArray();
  QJsonObject aliases = base.value(aliasesKey).toObject();
  for (const QJsonValue& entry : accent.value(paletteKey).toArray()) palette.append(entry);
  const QJsonObject accentAliases = accent.value(aliasesKey).toObject();
  for (auto it = accentAliases.constBegin(); it != accentAliases.constEnd(); ++it) aliases.insert(it.key(), it.value());
  base.insert(paletteKey, palette);
  base.insert(aliasesKey, aliases);
  return true;
}

// Only the colour palette is written, so fonts and metrics are left out of the saved file; success
// means writeWhole returned 0.
bool KestoStyleTheme::saveConfigImpl(const QString& path) const {
  QJsonObject theme;
  fColorPalette.saveConfig(theme);
  return VelmQtWholeFile::writeWhole(path, QJsonDocument(theme).toJson(QJsonDocument::Indented)) == 0;
}

// ---- Colours for Qt colour groups ----------------------------------------------------------

QColor KestoStyleTheme::accentColor(QPalette::ColorGroup group) const {
  // Each Qt-group colour getter below goes through FromColorGroup, so these getters can only
  // return Normal or Disabled colours, never Highlighted.
  return KestoColorPalette::color(FromColorGroup(group), KestoPalette::Accent);
}
QColor KestoStyleTheme::windowBackgroundColor(QPalette::ColorGroup group) const {
  return KestoColorPalette::color(FromColorGroup(group), KestoPalette::WindowBackground);
}
QColor KestoStyleTheme::windowTextColor(QPalette::ColorGroup group) const {
  return KestoColorPalette::color(FromColorGroup(group), KestoPalette::WindowText);
}
QColor KestoStyleTheme::buttonBackgroundColor(QPalette::ColorGroup group) const {
  return KestoColorPalette::color(FromColorGroup(group), KestoPalette::ButtonBackground);
}
QColor KestoStyleTheme::buttonTextColor(QPalette::ColorGroup group) const {
  return KestoColorPalette::color(FromColorGroup(group), KestoPalette::ButtonText);
}
QColor KestoStyleTheme::highlightedTextBackgroundColor(QPalette::ColorGroup group) const {
  return KestoColorPalette::color(FromColorGroup(group), KestoPalette::HighlightedTextBackground);
}
QColor KestoStyleTheme::highlightedTextColor(QPalette::ColorGroup group) const {
  return KestoColorPalette::color(FromColorGroup(group), KestoPalette::HighlightedText);
}
// Unlike the getters above, this one takes a Kesto group as it is, so Highlighted is reachable.
QColor KestoStyleTheme::paneBackgroundColor(KestoPalette::PaletteGroup group) const {
  return KestoColorPalette::color(group, KestoPalette::PaneBackground);
}

// ---- Per-control brushes and colours -------------------------------------------------------

QBrush KestoStyleTheme::buttonBackgroundBrush(const KestoStyleOptionButton* option) const {
  // The role is decided in order, each step overriding the one before: ButtonBackground, then
  // AccentButtonBackground for the accent style, then TabButtonBackground for tab styles, then any
  // role the option names explicitly.
  const int style = option->buttonStyle;
  Role role = KestoPalette::ButtonBackground;
  if (style == KestoButton::LeftAndRightCapButtonAccentStyle) role = KestoPalette::AccentButtonBackground;
  // The tab test is a range check, so it depends on the tab styles lying next to each other in
  // KestoButton's enum between LeftAndRightCapTabButtonStyle and NoCapTabButtonStyle.
  if (style >= KestoButton::LeftAndRightCapTabButtonStyle && style <= KestoButton::NoCapTabButtonStyle) {
    role = KestoPalette::TabButtonBackground;
  }
  if (option->backgroundRole != KestoPalette::DefaultRole) role = option->backgroundRole;
  // Text-only and link buttons use the Disabled group in every state, including when they are
  // enabled, hovered or checked.
  if (style == KestoButton::TextOnlyStyle || style == KestoButton::LinkButtonStyle) {
    return Solid(KestoPalette::Disabled, role);
  }
  const bool tab = style >= KestoButton::LeftAndRightCapTabButtonStyle && style <= KestoButton::NoCapTabButtonStyle;
  // Tab buttons highlight only when checked, while other buttons also highlight on hover.
  const bool highlighted = tab ? Any(option->state, QStyle::State_On) : Any(option->state, kCheckedOrHovered);
  return Solid(StateGroup(option->state, highlighted), role);
}

QBrush KestoStyleTheme::comboBoxBrush(const KestoStyleOptionComboBox* option) const {
  // A transparent combo box ignores its state entirely; the other background styles fill with
  // ComboBoxBackground.
  if (option->backgroundStyle == KestoComboBoxBase::BackgroundTransparent) return QBrush(Qt::transparent);
  return Solid(StateGroup(option->state, Any(option->state, QStyle::State_Selected)), KestoPalette::ComboBoxBackground);
}

QBrush KestoStyleTheme::viewItemBrush(const KestoStyleOptionViewItem* option) const {
  return Solid(StateGroup(option->state, Any(option->state, QStyle::State_Selected)), KestoPalette::ViewItemBackground);
}

QBrush KestoStyleTheme::lineEditBackgroundBrush(const KestoStyleOptionLineEdit* option) const {
  // The standard border always uses the Normal group of TokenBoxBackground, even when the control
  // is disabled; the other border styles follow the state and highlight on hover.
  switch (option->borderStyle) {
    case KestoLineEditBase::BorderStandard:
      return Solid(KestoPalette::Normal, KestoPalette::TokenBoxBackground);
    case KestoLineEditBase::BorderHighlight:
      return Solid(StateGroup(option->state, Any(option->state, QStyle::State_MouseOver)),
                   KestoPalette::LineEditBackground);
    // Any border style value not listed falls through to the same fill as BorderNone.
    case KestoLineEditBase::BorderNone:
    default:
      return Solid(StateGroup(option->state, Any(option->state, QStyle::State_MouseOver)),
                   KestoPalette::LineEditBackgroundNone);
  }
}

// Returns the text colour as a solid brush, highlighted on check or hover.
QBrush KestoStyleTheme::lineEditTextColor(const KestoStyleOptionLineEdit* option) const {
  return Solid(StateGroup(option->state, Any(option->state, kCheckedOrHovered)), KestoPalette::LineEditText);
}

QBrush KestoStyleTheme::toolButtonIconBackgroundBrush(const KestoStyleOptionToolButton* option) const {
  return Solid(StateGroup(option->state, Any(option->state, kCheckedOrHovered)), KestoPalette::ToolButtonIconBackground);
}

QBrush KestoStyleTheme::toolButtonBackgroundBrush(const KestoStyleOptionToolButton* option) const {
  // The role is only read after a case has set it, because the default branch returns early.
  Role role;
  switch (option->backgroundStyle) {
    case KestoToolButton::BackgroundStyleButton: role = KestoPalette::ButtonBackground; break;
    case KestoToolButton::BackgroundStyleAccentButton: role = KestoPalette::AccentButtonBackground; break;
    case KestoToolButton::BackgroundStyleAlternateButton: role = KestoPalette::AlternateButtonBackground; break;
    case KestoToolButton::BackgroundStyleComboBoxStandard: role = KestoPalette::ComboBoxBackground; break;
    case KestoToolButton::BackgroundStyleTobButton: role = KestoPalette::TobButtonBackground; break;
    // Background styles not listed above, such as BackgroundStyleComboBoxNone, get no brush, so no
    // background is filled.
    default: return QBrush(Qt::NoBrush);
  }
  return Solid(StateGroup(option->state, Any(option->state, kCheckedOrHovered)), role);
}

QBrush KestoStyleTheme::splitterBackgroundBrush(const QStyleOption* option) const {
  // A splitter highlights while it is pressed (Sunken) or hovered.
  const QStyle::State hot = QStyle::State_Sunken | QStyle::State_MouseOver;
  return Solid(StateGroup(option->state, Any(option->state, hot)), KestoPalette::SplitterBackground);
}

QBrush KestoStyleTheme::splitterHandleBrush(const QStyleOption* option) const {
  const QStyle::State hot = QStyle::State_Sunken | QStyle::State_MouseOver;
  return Solid(StateGroup(option->state, Any(option->state, hot)), KestoPalette::SplitterHandle);
}

QBrush KestoStyleTheme::tabBarBackgroundBrush(const KestoStyleOptionTab* option) const {
  return Solid(StateGroup(option->state, Any(option->state, QStyle::State_Selected)), KestoPalette::TabBarBackground);
}

QBrush KestoStyleTheme::spinBoxBackgroundBrush(const KestoStyleOptionSpinBox* option) const {
  return Solid(StateGroup(option->state, Any(option->state, kCheckedOrHovered)), KestoPalette::SpinBoxBackground);
}

QColor KestoStyleTheme::spinBoxTextColor(const KestoStyleOptionSpinBox* option) const {
  return KestoColorPalette::color(StateGroup(option->state, Any(option->state, kCheckedOrHovered)),
                                  KestoPalette::SpinBoxText);
}

QBrush KestoStyleTheme::menuItemBrush(const KestoStyleOptionMenuItem* option) const {
  return Solid(StateGroup(option->state, Any(option->state, QStyle::State_Selected)), KestoPalette::MenuItemBackground);
}

QBrush KestoStyleTheme::groupBoxFrameBrush(const KestoStyleOptionGroupBox* option) const {
  return Solid(StateGroup(option->state, Any(option->state, QStyle::State_Selected)),
               KestoPalette::GroupBoxFrameBackground);
}

QBrush KestoStyleTheme::groupBoxContentsBrush(const KestoStyleOptionGroupBox* option) const {
  return Solid(StateGroup(option->state, Any(option->state, QStyle::State_Selected)),
               KestoPalette::GroupBoxContentsBackground);
}

// Priority order is hudOverlay, then Raised, then Sunken; frames are never Highlighted, only
// Normal or Disabled.
QBrush KestoStyleTheme::frameBrush(const KestoStyleOptionFrame* option) const {
  Role role = KestoPalette::FrameBackground;
  if (option->hudOverlay) {
    role = KestoPalette::FrameOverlayBackground;
  } else if (option->state & QStyle::State_Raised) {
    role = KestoPalette::FrameRaisedBackground;
  } else if (option->state & QStyle::State_Sunken) {
    role = KestoPalette::FrameSunkenBackground;
  }
  return Solid(StateGroup(option->state, false), role);
}

// The pen width is the option's lineWidth, drawn solid with square caps and bevel joins.
QPen KestoStyleTheme::frameLinePen(const KestoStyleOptionFrame* option) const {
  return QPen(Solid(StateGroup(option->state, false), KestoPalette::FrameLine), option->lineWidth, Qt::SolidLine,
              Qt::SquareCap, Qt::BevelJoin);
}

// Only panes with the standard border show selection. Selection is tested before Enabled, so a
// selected standard pane stays Highlighted even while disabled.
QColor KestoStyleTheme::paneBackgroundColor(const KestoStyleOptionFramePane* option) const {
  Group group = KestoPalette::Normal;
  if (option->paneBorderStyle == KestoFramePane::PaneBorderStyleStandard &&
      option->paneState.testFlag(KestoFramePane::PaneStateSelected)) {
    group = KestoPalette::Highlighted;
  } else if (!(option->state & QStyle::State_Enabled)) {
    group = KestoPalette::Disabled;
  }
  return KestoColorPalette::color(group, KestoPalette::PaneBackground);
}

// The line highlights under stricter terms than the background: the pane must also be expanded or
// use a non-standard pane style. A selected, collapsed standard pane therefore gets a Highlighted
// background but a Normal line.
QColor KestoStyleTheme::paneLineColor(const KestoStyleOptionFramePane* option) const {
  Group group = KestoPalette::Normal;
  if (option->paneState.testFlag(KestoFramePane::PaneStateSelected) &&
      option->paneBorderStyle == KestoFramePane::PaneBorderStyleStandard &&
      (option->paneState.testFlag(KestoFramePane::PaneStateExpanded) ||
       option->paneStyle != KestoFramePane::PaneStyleStandard)) {
    group = KestoPalette::Highlighted;
  } else if (!(option->state & QStyle::State_Enabled)) {
    group = KestoPalette::Disabled;
  }
  return KestoColorPalette::color(group, KestoPalette::PaneLine);
}

namespace {

// Highlighted under keyboard focus, tested before Enabled.
Group SliderGroup(QStyle::State state) {
  // Both bits must be set, so focus alone is not enough; State_KeyboardFocusChange marks focus
  // that moved by keyboard. This test comes before Enabled.
  const QStyle::State focus = QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
  if ((state & focus) == focus) return KestoPalette::Highlighted;
  return StateGroup(state, false);
}

}  // namespace

QBrush KestoStyleTheme::sliderValueBrush(const KestoStyleOptionSlider* option) const {
  return Solid(SliderGroup(option->state), KestoPalette::SliderValue);
}

QBrush KestoStyleTheme::sliderHandleBrush(const KestoStyleOptionSlider* option) const {
  return Solid(SliderGroup(option->state), KestoPalette::SliderHandle);
}

// Takes no option, so it always returns the Normal groove colour whatever the control's state.
QColor KestoStyleTheme::sliderGrooveColor() const {
  return KestoColorPalette::color(KestoPalette::Normal, KestoPalette::SliderGrove);
}

// With no stops this is the plain groove fill. With stops, the gradient runs diagonally from the
// rect's top-left to its bottom-right, keeps each stop position, and darkens each colour through
// disableColor when the control is disabled. Hover and focus do not change it.
QBrush KestoStyleTheme::sliderGrooveBrush(const KestoStyleOptionSlider* option, const QRectF& rect) const {
  const bool enabled = option->state & QStyle::State_Enabled;
  if (option->grooveGradientStops.isEmpty()) return Solid(StateGroup(option->state, false), KestoPalette::SliderGrove);
  QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
  for (const QGradientStop& stop : option->grooveGradientStops) {
    gradient.setColorAt(stop.first, enabled ? stop.second : disableColor(stop.second, QPalette::Disabled));
  }
  return QBrush(gradient);
}

QBrush KestoStyleTheme::scrollBarBrush(const QStyleOption* option) const {
  return Solid(StateGroup(option->state, Any(option->state, QStyle::State_MouseOver)), KestoPalette::ScrollBar);
}

QBrush KestoStyleTheme::progressBarGrooveBrush(const QStyleOption* option) const {
  return Solid(StateGroup(option->state, false), KestoPalette::ProgressBarGroove);
}

QBrush KestoStyleTheme::progressBarContentsBrush(const QStyleOption* option) const {
  return Solid(StateGroup(option->state, false), KestoPalette::ProgressBarContents);
}

QColor KestoStyleTheme::checkboxColor(const QStyleOption* option) const {
  // Checkboxes drawn for a menu use the Checkmark role and highlight when selected; all others use
  // the Checkbox role and are never highlighted.
  if (qobject_cast<const QMenu*>(option->styleObject) != nullptr) {
    return KestoColorPalette::color(StateGroup(option->state, Any(option->state, QStyle::State_Selected)),
                                    KestoPalette::Checkmark);
  }
  return KestoColorPalette::color(StateGroup(option->state, false), KestoPalette::Checkbox);
}

QColor KestoStyleTheme::checkMarkColor(QStyle::State state) const {
  return KestoColorPalette::color(StateGroup(state, Any(state, QStyle::State_Selected)), KestoPalette::Checkmark);
}

// The drop line between view items reuses the FrameLine colour.
QColor KestoStyleTheme::viewItemDropLineColor() const {
  return KestoColorPalette::color(KestoPalette::Normal, KestoPalette::FrameLine);
}

// QColor::darker divides the brightness by factor/100: a value of 200 becomes about 154 when
// Disabled and about 167 when Inactive. Active and any other group return the colour unchanged.
QColor KestoStyleTheme::disableColor(const QColor& color, QPalette::ColorGroup group) const {
  if (group == QPalette::Disabled) return color.darker(130);
  if (group == QPalette::Inactive) return color.darker(120);
  return color;
}

// ---- Fonts and text colours ------------------------------------------------------------------

namespace {

// The widget's font through the font palette; the option's metrics follow when the palette
// had an entry.
void AdjustFont(const KestoFontPalette& fonts, Group group, Role role, const QWidget* widget, bool widest,
                QFont& font, QFontMetrics& metrics) {
  QFont adjusted = widget->font();
  if (fonts.adjustFont(group, role, adjusted, widest)) metrics = QFontMetrics(adjusted, widget);
  font = adjusted;
}

}  // namespace

// Uses the same style order as the background role but has no explicit-role override, so a custom
// background role leaves the text role unchanged.
KestoPalette::PaletteRole KestoStyleTheme::buttonTextRole(const KestoStyleOptionButton* option) {
  const int style = option->buttonStyle;
  if (style == KestoButton::LeftAndRightCapButtonAccentStyle) return KestoPalette::AccentButtonText;
  if (style >= KestoButton::LeftAndRightCapTabButtonStyle && style <= KestoButton::NoCapTabButtonStyle) {
    return KestoPalette::TabButtonText;
  }
  return KestoPalette::ButtonText;
}

KestoPalette::PaletteGroup KestoStyleTheme::buttonTextGroup(const KestoStyleOptionButton* option) {
  return StateGroup(option->state, Any(option->state, kCheckedOrHovered));
}

void KestoStyleTheme::adjustFontAndColor(KestoStyleOptionButton* option, const QWidget* widget, bool widest) const {
  const Group group = buttonTextGroup(option);
  const Role role = buttonTextRole(option);
  // The palette is always updated; the font and metrics are touched only when a widget is given.
  fColorPalette.adjustPalette(group, role, QPalette::ButtonText, option->palette);
  if (widget != nullptr) AdjustFont(fFontPalette, group, role, widget, widest, option->font, option->fontMetrics);
}

// The painter's font is the starting point here. Unlike AdjustFont, the metrics are rebuilt for
// the painter's device even when the font palette has no entry.
void KestoStyleTheme::adjustTextPaletteAndPainter(KestoStyleOptionButton* option, QPainter* painter) const {
  const Group group = buttonTextGroup(option);
  const Role role = buttonTextRole(option);
  fColorPalette.adjustPalette(group, role, QPalette::ButtonText, option->palette);
  // Without a painter only the palette is adjusted.
  if (painter == nullptr) return;
  QFont font = painter->font();
  fFontPalette.adjustFont(group, role, font, false);
  option->fontMetrics = QFontMetrics(font, painter->device());
  painter->setFont(font);
}

void KestoStyleTheme::adjustFontAndColor(KestoStyleOptionComboBox* option, const QWidget* widget, bool widest) const {
  const Group group = StateGroup(option->state, Any(option->state, kCheckedOrHovered));
  fColorPalette.adjustPalette(group, KestoPalette::ComboBoxText, QPalette::ButtonText, option->palette);
  if (widget != nullptr) {
    AdjustFont(fFontPalette, group, KestoPalette::ComboBoxText, widget, widest, option->font, option->fontMetrics);
  }
}

void KestoStyleTheme::adjustFontAndColor(KestoStyleOptionViewItem* option, const QWidget* widget, bool widest) const {
  // View-item text highlights on selection or hover, while viewItemBrush highlights the row only
  // on selection.
  const QStyle::State hot = QStyle::State_Selected | QStyle::State_MouseOver;
  const Group group = StateGroup(option->state, Any(option->state, hot));
  // Written into QPalette::Text rather than ButtonText, which is the role the other controls here
  // use.
  fColorPalette.adjustPalette(group, KestoPalette::ViewItemText, QPalette::Text, option->palette);
  if (widget != nullptr) {
    AdjustFont(fFontPalette, group, KestoPalette::ViewItemText, widget, widest, option->font, option->fontMetrics);
  }
}

KestoPalette::PaletteRole KestoStyleTheme::toolButtonTextRole(const KestoStyleOptionToolButton* option) {
  Role role = KestoPalette::ToolButtonText;
  // Icon-group styles use ModuleToolButtonText except when hovered and unchecked, when they use
  // the plain tool-button role. This is also a range check that depends on the enum order.
  if (option->buttonStyle >= KestoToolButton::IconGroupModuleStyle &&
      option->buttonStyle <= KestoToolButton::IconGroupBottomStyle) {
    const bool hoveredUnchecked = (option->state & QStyle::State_MouseOver) && !(option->state & QStyle::State_On);
    role = hoveredUnchecked ? KestoPalette::ToolButtonText : KestoPalette::ModuleToolButtonText;
  }
  // A button-like or combo background overrides the role from the button style;
  // BackgroundStyleAlternateButton and the unlisted styles keep it. BackgroundStyleTobButton uses
  // the accent text role.
  switch (option->backgroundStyle) {
    case KestoToolButton::BackgroundStyleButton: return KestoPalette::ButtonText;
    case KestoToolButton::BackgroundStyleAccentButton: return KestoPalette::AccentButtonText;
    case KestoToolButton::BackgroundStyleComboBoxNone:
    case KestoToolButton::BackgroundStyleComboBoxStandard: return KestoPalette::ComboBoxText;
    case KestoToolButton::BackgroundStyleTobButton: return KestoPalette::AccentButtonText;
    default: return role;
  }
}

void KestoStyleTheme::adjustFontAndColor(KestoStyleOptionToolButton* option, const QWidget* widget, bool widest) const {
  const Group group = StateGroup(option->state, Any(option->state, kCheckedOrHovered));
  const Role role = toolButtonTextRole(option);
  fColorPalette.adjustPalette(group, role, QPalette::ButtonText, option->palette);
  if (widget != nullptr) AdjustFont(fFontPalette, group, role, widget, widest, option->font, option->fontMetrics);
}

// Tested in order: disabled, then selected. Inside a QTabBar a tab that is neither selected nor
// hovered gets Disabled even though it is enabled, while outside a tab bar it gets Normal. With
// tabIndex 2, a hoveredTabIndex of 2 gives Highlighted and -1 gives Disabled, because -1 never
// matches.
KestoPalette::PaletteGroup KestoStyleTheme::tabTextGroup(const KestoStyleOptionTab* option, const QWidget* widget) {
  if (!(option->state & QStyle::State_Enabled)) return KestoPalette::Disabled;
  if (option->state & QStyle::State_Selected) return KestoPalette::Highlighted;
  if (qobject_cast<const QTabBar*>(widget) != nullptr) {
    const bool hovered = option->hoveredTabIndex >= 0 && option->tabIndex == option->hoveredTabIndex;
    return hovered ? KestoPalette::Highlighted : KestoPalette::Disabled;
  }
  return KestoPalette::Normal;
}

void KestoStyleTheme::adjustFontAndColor(KestoStyleOptionTab* option, QPainter* painter, const QWidget* widget,
                                         bool widest) const {
  const Group group = tabTextGroup(option, widget);
  fColorPalette.adjustPalette(group, KestoPalette::TabBarText, QPalette::ButtonText, option->palette);
  if (group == KestoPalette::Disabled) {
    // Resting tabs of an enabled bar are drawn in the disabled colour too.
    const QBrush disabled = option->palette.brush(QPalette::Disabled, QPalette::ButtonText);
    // The disabled brush is read after adjustPalette and copied into Active and Inactive, the
    // groups an enabled widget draws with.
    option->palette.setBrush(QPalette::Active, QPalette::ButtonText, disabled);
    option->palette.setBrush(QPalette::Inactive, QPalette::ButtonText, disabled);
  }
  if (widget == nullptr) return;
  // This local is overwritten by the widget's font inside AdjustFont; option->font itself stays
  // unchanged, and only the metrics and the painter get the result.
  QFont font;
  AdjustFont(fFontPalette, group, KestoPalette::TabBarText, widget, widest, font, option->fontMetrics);
  if (painter != nullptr) painter->setFont(font);
}

void KestoStyleTheme::adjustFontAndColor(KestoStyleOptionMenuItem* option, QPainter* painter, const QWidget* widget,
                                         bool widest) const {
  // Menu items get no palette change here, and nothing at all happens without a widget.
  if (widget == nullptr) return;
  const Group group = StateGroup(option->state, Any(option->state, QStyle::State_Selected));
  AdjustFont(fFontPalette, group, KestoPalette::MenuItemText, widget, widest, option->font, option->fontMetrics);
  // The painter gets the same font that was stored in the option.
  if (painter != nullptr) painter->setFont(option->font);
}

// Applies the result to the widget itself, writing the colour into whichever palette role the
// widget uses as its foreground.
void KestoStyleTheme::adjustFontAndTextColor(KestoPalette::PaletteGroup group, KestoPalette::PaletteRole role,
                                             QWidget* widget) const {
  if (widget == nullptr) return;
  QFont font = widget->font();
  QPalette palette = widget->palette();
  // The return value is ignored, so an entry missing from the font palette simply leaves the
  // widget's font as it was.
  fFontPalette.adjustFont(group, role, font, false);
  fColorPalette.adjustPalette(group, role, widget->foregroundRole(), palette);
  widget->setFont(font);
  widget->setPalette(palette);
}

// ---- Metrics -------------------------------------------------------------------------------

QMargins KestoStyleTheme::buttonPadding(const KestoStyleOptionButton* option) const {
  QMargins padding = fMetrics.buttonPadding;
  // Text-only and link buttons lose only their left and right padding; the top and bottom padding
  // stay.
  if (option->buttonStyle == KestoButton::TextOnlyStyle || option->buttonStyle == KestoButton::LinkButtonStyle) {
    padding.setLeft(0);
    padding.setRight(0);
  }
  return padding;
}

double KestoStyleTheme::buttonSpacing() const { return fMetrics.buttonSpacing; }

KestoCornerRadii KestoStyleTheme::buttonRadii(const KestoStyleOptionButton* option) const {
  // For example, an 80x24 button gives half = 12. Tab styles use the theme's tab corner radius
  // truncated to an int.
  const int half = HalfSmallerSide(option->rect);
  const int tab = static_cast<int>(fMetrics.tabButtonCornerRadius);
  switch (option->buttonStyle) {
    case KestoButton::LeftCapButtonStyle: return KestoCornerRadii(half, 0, half, 0);
    case KestoButton::RightCapButtonStyle: return KestoCornerRadii(0, half, 0, half);
    case KestoButton::NoCapButtonStyle:
    case KestoButton::TextOnlyStyle:
    case KestoButton::NoCapTabButtonStyle:
    case KestoButton::LinkButtonStyle: return KestoCornerRadii(0);
    case KestoButton::LeftAndRightCapTabButtonStyle: return KestoCornerRadii(tab, tab, 0, 0);
    case KestoButton::LeftCapTabButtonStyle: return KestoCornerRadii(tab, 0, 0, 0);
    case KestoButton::RightCapTabButtonStyle: return KestoCornerRadii(0, tab, 0, 0);
    // Every other style, including the two-cap and accent styles, is rounded on all corners by
    // half the smaller side.
    default: return KestoCornerRadii(half);
  }
}

KestoCornerRadii KestoStyleTheme::comboBoxRadii(const KestoStyleOptionComboBox* option) const {
  // Only BackgroundStyleNone is square; a transparent combo box is still rounded.
  if (option->backgroundStyle == KestoComboBoxBase::BackgroundStyleNone) return KestoCornerRadii(0);
  return KestoCornerRadii(HalfSmallerSide(option->rect));
}

QMargins KestoStyleTheme::comboBoxPadding() const { return fMetrics.comboBoxPadding; }
double KestoStyleTheme::comboBoxSpacing() const { return fMetrics.comboBoxSpacing; }

// Button-like backgrounds take button padding and combo backgrounds take combo padding, so a tool
// button dressed as either one lines up with it; toolButtonSpacing below groups the styles the
// same way.
QMargins KestoStyleTheme::toolButtonPadding(const KestoStyleOptionToolButton* option) const {
  switch (option->backgroundStyle) {
    case KestoToolButton::BackgroundStyleButton:
    case KestoToolButton::BackgroundStyleAccentButton:
    case KestoToolButton::BackgroundStyleAlternateButton:
    case KestoToolButton::BackgroundStyleTobButton: return fMetrics.buttonPadding;
    case KestoToolButton::BackgroundStyleComboBoxNone:
    case KestoToolButton::BackgroundStyleComboBoxStandard: return fMetrics.comboBoxPadding;
    default: return fMetrics.toolButtonPadding;
  }
}

double KestoStyleTheme::toolButtonSpacing(const KestoStyleOptionToolButton* option) const {
  switch (option->backgroundStyle) {
    case KestoToolButton::BackgroundStyleButton:
    case KestoToolButton::BackgroundStyleAccentButton:
    case KestoToolButton::BackgroundStyleAlternateButton:
    case KestoToolButton::BackgroundStyleTobButton: return fMetrics.buttonSpacing;
    case KestoToolButton::BackgroundStyleComboBoxNone:
    case KestoToolButton::BackgroundStyleComboBoxStandard: return fMetrics.comboBoxSpacing;
    default: return fMetrics.toolButtonSpacing;
  }
}

// Unlike padding and spacing, BackgroundStyleComboBoxNone is square here, which matches
// toolButtonBackgroundBrush drawing no fill for it.
KestoCornerRadii KestoStyleTheme::toolButtonRadii(const KestoStyleOptionToolButton* option) const {
  switch (option->backgroundStyle) {
    case KestoToolButton::BackgroundStyleButton:
    case KestoToolButton::BackgroundStyleAccentButton:
    case KestoToolButton::BackgroundStyleAlternateButton:
    case KestoToolButton::BackgroundStyleComboBoxStandard:
    case KestoToolButton::BackgroundStyleTobButton: return KestoCornerRadii(HalfSmallerSide(option->rect));
    default: return KestoCornerRadii(0);
  }
}

double KestoStyleTheme::toolButtonIconBackgroundRadius() const { return fMetrics.toolButtonIconBackgroundRadius; }

int KestoStyleTheme::lineEditLeftRadius(const KestoStyleOptionLineEdit* option) const {
  // A standard border gives half the height (a 28-pixel field gets 14); every other border style
  // uses the fixed theme radius.
  return option->borderStyle == KestoLineEditBase::BorderStandard ? option->rect.height() / 2 : fMetrics.lineEditRadius;
}

// Both ends always share one radius.
int KestoStyleTheme::lineEditRightRadius(const KestoStyleOptionLineEdit* option) const {
  return lineEditLeftRadius(option);
}

KestoCornerRadii KestoStyleTheme::spinBoxRadii(const KestoStyleOptionSpinBox* option) const {
  // Half the height only, whatever the width, so a spin box that is taller than it is wide gets
  // corners larger than half its width.
  return KestoCornerRadii(option->rect.height() / 2);
}

QMargins KestoStyleTheme::spinBoxPadding() const { return fMetrics.spinBoxPadding; }
double KestoStyleTheme::spinBoxSpacing() const { return fMetrics.spinBoxSpacing; }
KestoCornerRadii KestoStyleTheme::tabBarRadii() const { return KestoCornerRadii(int(fMetrics.tabBarRadius)); }
QMargins KestoStyleTheme::tabBarPadding() const { return fMetrics.tabBarPadding; }
double KestoStyleTheme::tabBarSpacing() const { return fMetrics.tabBarSpacing; }
// Menu items and group boxes use a fixed radius of 5 rather than a theme metric.
KestoCornerRadii KestoStyleTheme::menuItemRadii() const { return KestoCornerRadii(5); }
KestoCornerRadii KestoStyleTheme::groupBoxRadii() const { return KestoCornerRadii(5); }
QMargins KestoStyleTheme::viewItemPadding() const { return fMetrics.viewItemPadding; }
int KestoStyleTheme::viewItemSpacing() const { return fMetrics.viewItemSpacing; }

int KestoStyleTheme::viewItemIndent(const KestoStyleOptionViewItem* option) const {
  // The indent is applied only to rows flagged as indented; all other rows get 0.
  return option->indented ? fMetrics.viewItemIndent : 0;
}

int KestoStyleTheme::viewItemDropLineWidth() const { return fMetrics.viewItemDropLineWidth; }

int KestoStyleTheme::paneRadius(const KestoStyleOptionFramePane* option) const {
  // Only standard panes are rounded; every other pane style is square.
  return option->paneStyle == KestoFramePane::PaneStyleStandard ? fMetrics.paneRadius : 0;
}

int KestoStyleTheme::paneLineWidth() const { return fMetrics.paneLineWidth; }
int KestoStyleTheme::checkboxOuterSize() const { return fMetrics.checkboxOuterSize; }
int KestoStyleTheme::checkboxInnerSize() const { return fMetrics.checkboxInnerSize; }
int KestoStyleTheme::checkboxOuterBorderSize() const { return fMetrics.checkboxOuterBorderSize; }
int KestoStyleTheme::sliderThickness() const { return fMetrics.sliderThickness; }
int KestoStyleTheme::sliderGrooveThickness() const { return fMetrics.sliderGrooveThickness; }
int KestoStyleTheme::sliderHandleSize() const { return fMetrics.sliderHandleSize; }
int KestoStyleTheme::sliderActiveHandleSize() const { return fMetrics.sliderActiveHandleSize; }
int KestoStyleTheme::scrollBarHitSize() const { return fMetrics.scrollBarHitSize; }
int KestoStyleTheme::scrollBarVisualSize() const { return fMetrics.scrollBarVisualSize; }
int KestoStyleTheme::progressBarSize() const { return fMetrics.progressBarSize; }
int KestoStyleTheme::progressBarAnimationDuration() const { return 2000; }
int KestoStyleTheme::splitterHandleSize() const { return 16; }

// Both sizes share one shape: each height is 0.546 times its width (10 gives 5.46, 8 gives 4.368).
QSizeF KestoStyleTheme::arrowSize(bool large) const { return large ? QSizeF(10, 5.46) : QSizeF(8, 4.368); }
double KestoStyleTheme::arrowLineSize(bool large) const { return large ? 1.5 : 1.0; }
QColor KestoStyleTheme::dropShadowColor() const { return QColor(25, 25, 25); }

QFont KestoStyleTheme::presetBrowserFont() const {
  // Starts from KestoFont::fontPlus and changes only the weight.
  QFont font = KestoFont::fontPlus();
  font.setWeight(QFont::Medium);
  return font;
}

QColor KestoStyleTheme::presetBrowserTextColor() const { return QColor(238, 238, 238); }
QColor KestoStyleTheme::presetBrowserBandColor() const { return QColor(0, 0, 0, 128); }
float KestoStyleTheme::presetBrowserRadius() const { return 10.0f; }
float KestoStyleTheme::presetBrowserBandHeight() const { return 38.0f; }

QPixmap KestoStyleTheme::tintedPixmap(const QIcon& icon, const QSize& size, double devicePixelRatio, QIcon::Mode mode,
                                      QIcon::State state, KestoIconPalette::IconTintings tintings, const QColor& color,
                                      const QColor& alternateColor) const {
  // Tinting is left entirely to the icon palette; this theme only passes the arguments through.
  return fIconPalette.tintPixmap(icon, size, devicePixelRatio, mode, state, tintings, color, alternateColor);
}
