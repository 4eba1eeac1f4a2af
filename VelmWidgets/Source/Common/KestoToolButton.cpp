/*
 * Checkable tool button with framework styling. Icons come from three places: a caller's icon, an
 * image made into on and off pixmaps, or a built-in image looked up by enum in a shared resource
 * map that the first button fills. Button style, background style and icon tinting are stored here
 * and passed to the style through the extended option in initStyleOption, which both painting and
 * size hints use. A shortcut can be moved from the button into a window-wide QShortcut that emits
 * this button's signals, and is moved back on disable or destruction.
 */
#include "KestoToolButton.h"

#include <QEvent>
#include <QIcon>
#include <QPainter>
#include <QShortcut>
#include <QStyle>
#include <QVariant>

#include <cmath>

#include "KestoFont.h"
#include "KestoStyleOptionToolButton.h"
#include "KestoToolTipFilter.h"
#include "VelmKeySequence.h"
#include "VelmWidgetUtils.h"

namespace {

// Tinting applied to images from the built-in table and to images passed to the image constructor.
constexpr KestoIconPalette::IconTintings kImageTintings = KestoIconPalette::IconTintings(0xFF000);
constexpr QSize kIconSize(24, 24);

struct BuiltInImage {
  KestoToolButton::ButtonImage image;
  const char* resource;
};

// Read only by initButtonImageMap. An enum value missing here maps to an empty path, so
// setButtonImage only records it.
constexpr BuiltInImage kBuiltInImages[] = {
    {KestoToolButton::DualModeImage, ":/VelmWidgets/ToolButtons/DualMode.png"},
    {KestoToolButton::SwapDimensions, ":/VelmWidgets/Print/Swap.png"},
    {KestoToolButton::PrintImage, ":/VelmWidgets/ToolButtons/Print.png"},
    {KestoToolButton::PrintToPrinter, ":/VelmWidgets/Print/PrintModePrint.png"},
    {KestoToolButton::PrintToPDF, ":/VelmWidgets/Print/PrintModePDF.png"},
    {KestoToolButton::PrintPortrait, ":/VelmWidgets/Print/PrintPortrait.png"},
    {KestoToolButton::PrintLandscape, ":/VelmWidgets/Print/PrintLandscape.png"},
    {KestoToolButton::Print4x5, ":/VelmWidgets/Print/Print4x5.png"},
    {KestoToolButton::Print5x7, ":/VelmWidgets/Print/Print5x7.png"},
    {KestoToolButton::Print8x10, ":/VelmWidgets/Print/Print8x10.png"},
    {KestoToolButton::PrintContact, ":/VelmWidgets/Print/PrintContact.png"},
    {KestoToolButton::PrintCustom, ":/VelmWidgets/Print/PrintCustom.png"},
    {KestoToolButton::PrintFill, ":/VelmWidgets/Print/PrintFill.png"},
    {KestoToolButton::PrintFit, ":/VelmWidgets/Print/PrintFit.png"},
    {KestoToolButton::PrintMore, ":/VelmWidgets/Print/PrintMore.png"},
    {KestoToolButton::PrintModeSingle, ":/VelmWidgets/Print/PrintModeSingle.png"},
    {KestoToolButton::PrintModeContact, ":/VelmWidgets/Print/PrintModeContact.png"},
    {KestoToolButton::PrintSinglePage, ":/VelmWidgets/Print/PrintSinglePage.png"},
    {KestoToolButton::PrintFacingPages, ":/VelmWidgets/Print/PrintFacingPages.png"},
    {KestoToolButton::PrintAllPages, ":/VelmWidgets/Print/PrintAllPages.png"},
    {KestoToolButton::AddColorFillLayer, ":/VelmWidgets/ToolButtons/LayerColorFill.png"},
    {KestoToolButton::AddTextLayer, ":/VelmWidgets/ToolButtons/LayerAddText.png"},
    {KestoToolButton::MaskInspectInvert, ":/VelmWidgets/ToolButtons/MaskInspectInvert.png"},
    {KestoToolButton::MaskInspectLumen, ":/VelmWidgets/ToolButtons/MaskInspectLumen.png"},
    {KestoToolButton::MaskInspectReset, ":/VelmWidgets/ToolButtons/MaskInspectReset.png"},
    {KestoToolButton::MaskInspectCopy, ":/VelmWidgets/ToolButtons/MaskInspectCopy.png"},
    {KestoToolButton::MaskInspectPaste, ":/VelmWidgets/ToolButtons/MaskInspectPaste.png"},
    {KestoToolButton::MaskInspectView, ":/VelmWidgets/ToolButtons/MaskInspectView.png"},
    {KestoToolButton::TextBold, ":/VelmWidgets/ToolButtons/BoldFont.png"},
    {KestoToolButton::TextItalics, ":/VelmWidgets/ToolButtons/ItalicsFont.png"},
    {KestoToolButton::TextUnderline, ":/VelmWidgets/ToolButtons/UnderlineFont.png"},
    {KestoToolButton::TextAlignLeft, ":/VelmWidgets/ToolButtons/AlignLeft.png"},
    {KestoToolButton::TextAlignCenter, ":/VelmWidgets/ToolButtons/AlignCenter.png"},
    {KestoToolButton::TextAlignRight, ":/VelmWidgets/ToolButtons/AlignRight.png"},
    {KestoToolButton::TextCapitalize, ":/VelmWidgets/ToolButtons/Capitalize.png"},
    {KestoToolButton::OverflowImage, ":/VelmWidgets/Buttons/Overflow.png"},
    {KestoToolButton::AddImage, ":/VelmWidgets/Buttons/Add.png"},
    {KestoToolButton::DeleteImage, ":/VelmWidgets/Buttons/Delete.png"},
};

}  // namespace

// Shared by all buttons and filled once, when the first button is constructed.
QMap<KestoToolButton::ButtonImage, QString> KestoToolButton::sButtonImageToResourceUrlMap;

void KestoToolButton::initButtonImageMap() {
  for (const BuiltInImage& entry : kBuiltInImages)
    sButtonImageToResourceUrlMap.insert(entry.image, QString::fromLatin1(entry.resource));
}

KestoToolButton::KestoToolButton(QWidget* parent) : QToolButton(parent) {
  init();
  setCheckable(true);
  setToolButtonStyle(Qt::ToolButtonIconOnly);
}

// Delegating to the default constructor also makes this button checkable and icon-only; the 24×24
// icon sits in a fixed 32×32 button.
KestoToolButton::KestoToolButton(const QIcon& icon, QWidget* parent) : KestoToolButton(parent) {
  setIcon(icon);
  setIconSize(kIconSize);
  setFixedSize(QSize(32, 32));
}

// Does not delegate. initOnOffStyle sets checkable, icon-only and the on/off style itself.
KestoToolButton::KestoToolButton(const QImage& image, QWidget* parent) : QToolButton(parent) {
  init();
  initOnOffStyle(image, kImageTintings);
}

// Puts the key sequence back on the button and deletes the QShortcut before QObject tears down the
// children.
KestoToolButton::~KestoToolButton() { setShortcutActivatedEnabled(false); }

void KestoToolButton::init() {
  // The first button constructed fills the shared map; later ones skip it.
  if (sButtonImageToResourceUrlMap.isEmpty()) initButtonImageMap();
  setFont(KestoFont::mainFont());
  installEventFilter(KestoToolTipFilter::sharedInstance());
}

// Policy and both limits are set together, so layouts cannot stretch or shrink the button.
void KestoToolButton::setFixedSize(const QSize& size) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setMinimumSize(size);
  setMaximumSize(size);
}

void KestoToolButton::initOnOffStyle(const QImage& image, KestoIconPalette::IconTintings tintings) {
  initOnOffStyle(image, image, tintings);
}

void KestoToolButton::initOnOffStyle(const QImage& onImage, const QImage& offImage,
                                     KestoIconPalette::IconTintings tintings) {
  setCheckable(true);
  setButtonStyle(IconOnOffStyle);
  setToolButtonStyle(Qt::ToolButtonIconOnly);
  setIconOnOffPixmap(onImage, offImage, tintings);
}

void KestoToolButton::setIconOnOffPixmap(const QImage& image, KestoIconPalette::IconTintings tintings) {
  setIconOnOffPixmap(image, image, tintings);
}

void KestoToolButton::setIconOnOffPixmap(const QImage& onImage, const QImage& offImage,
                                         KestoIconPalette::IconTintings tintings) {
  const QPixmap on = QPixmap::fromImage(onImage);
  const QPixmap off = QPixmap::fromImage(offImage);
  QIcon icon;
  // The same on and off pixmaps serve the Normal, Active and Disabled modes, so the icon's state,
  // not its mode, picks the image; the style's tinting handles the look.
  for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Disabled}) {
    icon.addPixmap(on, mode, QIcon::On);
    icon.addPixmap(off, mode, QIcon::Off);
  }
  setIcon(icon);
  setIconSize(kIconSize);
  // The width may grow in a layout while the height stays fixed.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // The minimum size is in device-independent pixels: a 48×48 image at ratio 2 gives 24×24. A
  // ratio of zero or less counts as 1.
  const qreal ratio = onImage.devicePixelRatio() > 0 ? onImage.devicePixelRatio() : 1.0;
  setMinimumSize(int(std::lround(onImage.width() / ratio)), int(std::lround(onImage.height() / ratio)));
  setButtonStyle(IconOnOffStyle);
  setIconTinting(tintings);
}

void KestoToolButton::setButtonImage(ButtonImage image) {
  // Setting the current image again neither reloads nor repaints.
  if (image == fButtonImage) return;
  fButtonImage = image;
  // A missing entry gives an empty string, so the icon is left as it was.
  const QString resource = sButtonImageToResourceUrlMap.value(image);
  if (!resource.isEmpty()) {
    const QImage loaded = VelmWidgetsLoadImage(resource);
    setIconOnOffPixmap(loaded, loaded, kImageTintings);
  }
  repaint();
}

void KestoToolButton::setButtonStyle(ButtonStyle style) {
  if (style == fButtonStyle) return;
  fButtonStyle = style;
  repaint();
}

void KestoToolButton::setBackgroundStyle(BackgroundStyle style) {
  if (style == fBackgroundStyle) return;
  fBackgroundStyle = style;
  emit backgroundStyleChanged(style);
  repaint();
}

void KestoToolButton::setIconTinting(KestoIconPalette::IconTintings tintings) {
  if (tintings == fIconTinting) return;
  fIconTinting = tintings;
  emit iconTintingChanged(tintings);
  repaint();
}

void KestoToolButton::setShortcut(const QKeySequence& key) {
  QAbstractButton::setShortcut(key);
  if (fToolName.isEmpty() || key.isEmpty()) return;
  // Produces a tooltip such as the tool name followed by the shortcut in parentheses, in the
  // platform's notation. With no tool name, or when the key is cleared, the previous tooltip
  // stays.
  setToolTip(tr("%1 (%2)").arg(fToolName, key.toString(QKeySequence::NativeText)));
}

void KestoToolButton::setShortcutActivatedEnabled(bool enabled) {
  // Enabling twice, or disabling when nothing is enabled, does nothing.
  if (enabled && fShortcut == nullptr) {
    const QKeySequence key = shortcut();
    // The key is kept in a dynamic property so that disabling can restore it.
    setProperty(kToolButtonKeySequenceProperty, QVariant::fromValue(key));
    // Clearing the button's own shortcut keeps the key from being handled twice. Because the key
    // is empty, setShortcut returns early and keeps the tooltip.
    setShortcut(QKeySequence());
    // Qt::WindowShortcut makes the key fire anywhere in the button's window, not only when the
    // button has focus.
    fShortcut = new QShortcut(key, this, nullptr, nullptr, Qt::WindowShortcut);
    connect(fShortcut, &QShortcut::activated, this, [this]() { emit shortcutActivated(this); });
    connect(fShortcut, &QShortcut::activatedAmbiguously, this,
            [this]() { emit shortuctActivatedAmbiguously(this); });
  } else if (!enabled && fShortcut != nullptr) {
    // The class's own setShortcut, also while this button is being destroyed.
    KestoToolButton::setShortcut(property(kToolButtonKeySequenceProperty).value<QKeySequence>());
    QShortcut* shortcut = fShortcut;
    // The member is cleared before the delete, so re-entrant calls see no shortcut.
    fShortcut = nullptr;
    shortcut->disconnect(this);
    delete shortcut;
  }
}

QPixmap KestoToolButton::generateColorPixmap(const QImage& image, const QColor& color) {
  return VelmWidgetsGenerateColorPixmap(image, color);
}

// The base handler is not called, so a double click is reported only through this signal.
void KestoToolButton::mouseDoubleClickEvent(QMouseEvent*) { emit buttonDoubleClicked(); }

void KestoToolButton::changeEvent(QEvent* event) {
  QToolButton::changeEvent(event);
  // A disabled button lets mouse events through to whatever lies beneath it.
  if (event->type() == QEvent::EnabledChange) setAttribute(Qt::WA_TransparentForMouseEvents, !isEnabled());
}

void KestoToolButton::initStyleOption(QStyleOptionToolButton* option) const {
  QToolButton::initStyleOption(option);
  // Doubling the ampersands shows a literal & in the text instead of creating a mnemonic.
  option->text.replace(QLatin1Char('&'), QLatin1String("&&"));
  // Only an extended option can safely be cast below; a plain Qt option gets the base fields only.
  if (option->type != QStyleOption::SO_ToolButton || !KestoStyleOptionToolButton::isExtendedVersion(option->version))
    return;
  auto* extended = static_cast<KestoStyleOptionToolButton*>(option);
  extended->buttonStyle = fButtonStyle;
  extended->backgroundStyle = fBackgroundStyle;
  extended->iconTintings = fIconTinting;
}

void KestoToolButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  KestoStyleOptionToolButton option;
  initStyleOption(&option);
  style()->drawComplexControl(QStyle::CC_ToolButton, &option, &painter, this);
}

QSize KestoToolButton::sizeHint() const {
  // Polishing first makes sure the style, font and metrics are current before measuring.
  ensurePolished();
  KestoStyleOptionToolButton option;
  initStyleOption(&option);
  // The contents size passed in is empty, so the whole size comes from the style's calculation on
  // the extended option.
  return style()->sizeFromContents(QStyle::CT_ToolButton, &option, QSize(), this);
}
