#include "KestoFont.h"

#include <QFontDatabase>
#include <QWidget>

#include <map>
#include <memory>

#include "VelmDpiUtils.h"
#include "VelmCore/VelmLog.h"
#include "VelmQtSysInfo.h"

const QString KestoFont::kRobotoFontFamily = QStringLiteral("Roboto");
const int KestoFont::kExtraSmallPointSize = 8;
const int KestoFont::kSmallPointSize = 9;
const int KestoFont::kSmallPointSizePlus = 10;
const int KestoFont::kPointSize = 11;
const int KestoFont::kPointSizePlus = 12;
const int KestoFont::kLargePointSize = 13;
const int KestoFont::kLargePointSizePlus = 14;
const int KestoFont::kExtraLargePointSize = 18;
int KestoFont::kUserSelectedPointSizeModifier = 0;
QList<int> KestoFont::sFontIDs;
bool KestoFont::kFontsInitialized = false;

namespace {

// Registered in this order.
const char* const kFontFiles[] = {
    ":/VelmWidgets/Fonts/Roboto-Black.ttf",   ":/VelmWidgets/Fonts/Roboto-BlackItalic.ttf",
    ":/VelmWidgets/Fonts/Roboto-Bold.ttf",    ":/VelmWidgets/Fonts/Roboto-BoldItalic.ttf",
    ":/VelmWidgets/Fonts/Roboto-Light.ttf",   ":/VelmWidgets/Fonts/Roboto-LightItalic.ttf",
    ":/VelmWidgets/Fonts/Roboto-Medium.ttf",  ":/VelmWidgets/Fonts/Roboto-MediumItalic.ttf",
    ":/VelmWidgets/Fonts/Roboto-Regular.ttf", ":/VelmWidgets/Fonts/Roboto-RegularItalic.ttf",
    ":/VelmWidgets/Fonts/Roboto-Thin.ttf",    ":/VelmWidgets/Fonts/Roboto-ThinItalic.ttf",
};

// Final point size to its font.
std::map<int, std::unique_ptr<KestoFont>>& FontCache() {
  static std::map<int, std::unique_ptr<KestoFont>> cache;
  return cache;
}

// Widgets whose font is their own business.
bool KeepsOwnFont(const QWidget* widget) {
  constexpr int kTextOnlyStyle = 4;  // KestoButton::TextOnlyStyle
  if (widget->inherits("KestoGroupLabel")) return true;
  return widget->inherits("KestoButton") && widget->property("buttonStyle").toInt() == kTextOnlyStyle;
}

}  // namespace

KestoFont::KestoFont() : KestoFont(kRobotoFontFamily, kPointSize) {}

KestoFont::KestoFont(int pointSize) : KestoFont(kRobotoFontFamily, pointSize) {}

KestoFont::KestoFont(const QString& family, int pointSize)
    : QFont(family, pointSize + kUserSelectedPointSizeModifier, QFont::Normal, false) {
  init();
}

void KestoFont::init() {
  setStyleStrategy(static_cast<QFont::StyleStrategy>(QFont::PreferQuality | QFont::PreferAntialias));
  if (VelmQtSysInfo::isWinPlatform()) setStyleHint(QFont::SansSerif, QFont::PreferDefault);
}

QString KestoFont::getFontFamily() { return kRobotoFontFamily; }

void KestoFont::setUserSelectedFontPointSizeModifier(int modifier) {
  if (modifier == 0 || modifier == 2 || modifier == 4) kUserSelectedPointSizeModifier = modifier;
}

int KestoFont::userSelectedFontPointSizeModifier() { return kUserSelectedPointSizeModifier; }

bool KestoFont::loadApplicationFonts() {
  bool all = true;
  for (const char* file : kFontFiles) {
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    if (id == -1) {
      VelmLogUTF8("Font %s could not be registered", file);
      all = false;
      continue;
    }
    sFontIDs.append(id);
  }
  kFontsInitialized = all;
  return all;
}

void KestoFont::unloadApplicationFonts() {
  for (const int id : sFontIDs) QFontDatabase::removeApplicationFont(id);
  sFontIDs.clear();
  FontCache().clear();
  kFontsInitialized = false;
}

void KestoFont::setFont(const QFont& font, QWidget* widget) {
  if (widget == nullptr) return;
  widget->setFont(font);
  setFont(font, widget->findChildren<QWidget*>());
}

void KestoFont::setFont(const QFont& font, const QList<QWidget*>& widgets) {
  for (QWidget* widget : widgets) {
    if (widget != nullptr && !KeepsOwnFont(widget)) widget->setFont(font);
  }
}

QFont& KestoFont::getFontImpl(int finalPointSize) {
  std::unique_ptr<KestoFont>& font = FontCache()[finalPointSize];
  // The constructor adds the modifier back, so the font's size is exactly finalPointSize.
  if (!font) font = std::make_unique<KestoFont>(finalPointSize - kUserSelectedPointSizeModifier);
  return *font;
}

#define KESTO_FONT_RUNG_IMPL(name, base)                                                          \
  QFont& KestoFont::name() { return getFontImpl(name##Size()); }                                  \
  int KestoFont::name##Size() { return VelmDpiUtils::scaleFontPointSize(base + kUserSelectedPointSizeModifier); } \
  QFont& KestoFont::name##Immutable() { return getFontImpl(name##SizeImmutable()); }              \
  int KestoFont::name##SizeImmutable() { return VelmDpiUtils::scaleFontPointSize(base); }

KESTO_FONT_RUNG_IMPL(extraSmallFont, kExtraSmallPointSize)
KESTO_FONT_RUNG_IMPL(smallFont, kSmallPointSize)
KESTO_FONT_RUNG_IMPL(smallFontPlus, kSmallPointSizePlus)
KESTO_FONT_RUNG_IMPL(mainFont, kPointSize)
KESTO_FONT_RUNG_IMPL(fontPlus, kPointSizePlus)
KESTO_FONT_RUNG_IMPL(largeFont, kLargePointSize)
KESTO_FONT_RUNG_IMPL(largeFontPlus, kLargePointSizePlus)
KESTO_FONT_RUNG_IMPL(extraLargeFont, kExtraLargePointSize)

#undef KESTO_FONT_RUNG_IMPL
