#pragma once
// The framework's icon button: a checkable tool button whose icon is a pair of on/off images
// or one of the built-in images, tinted by the style according to its tinting flags, with a
// button and a background style for the style's option, rich-tooltip texts for the shared
// tooltip filter, and an optional window-wide shortcut that reports activation through
// signals instead of clicking. The style does all painting; a disabled button lets mouse
// events through. GUI thread only; the image map is filled and read on that thread.
#include <QImage>
#include <QKeySequence>
#include <QMap>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QToolButton>

#include "KestoIconPalette.h"
#include "VelmCore/VelmCoreExport.h"

class QShortcut;
class QStyleOptionToolButton;

class VELM_EXPORT KestoToolButton : public QToolButton {
  Q_OBJECT
  Q_PROPERTY(ButtonImage buttonImage READ buttonImage WRITE setButtonImage)
  Q_PROPERTY(ButtonStyle buttonStyle READ buttonStyle WRITE setButtonStyle)
  Q_PROPERTY(BackgroundStyle backgroundStyle READ backgroundStyle WRITE setBackgroundStyle NOTIFY
                 backgroundStyleChanged)
  Q_PROPERTY(KestoIconPalette::IconTintings iconTinting READ iconTinting WRITE setIconTinting NOTIFY
                 iconTintingChanged)
  Q_PROPERTY(QString toolTipImage READ toolTipImage WRITE setToolTipImage)
  Q_PROPERTY(QString toolTipDetailed READ toolTipDetailed WRITE setToolTipDetailed)
  Q_PROPERTY(QString toolTipUrl READ toolTipUrl WRITE setToolTipUrl)
  Q_PROPERTY(ToolTipDirection toolTipDirection READ toolTipDirection WRITE setToolTipDirection)

 public:
  enum ButtonStyle {
    IconStyle = 0,
    IconOnOffStyle = 1,
    IconGroupModuleStyle = 2,
    IconGroupSingleStyle = 3,
    IconGroupTopStyle = 4,
    IconGroupMiddleStyle = 5,
    IconGroupBottomStyle = 6
  };
  Q_ENUM(ButtonStyle)
  enum BackgroundStyle {
    BackgroundStyleToolButton = 0,
    BackgroundStyleButton = 1,
    BackgroundStyleAccentButton = 2,
    BackgroundStyleAlternateButton = 3,
    BackgroundStyleComboBoxNone = 4,
    BackgroundStyleComboBoxStandard = 5,
    BackgroundStyleTobButton = 6
  };
  Q_ENUM(BackgroundStyle)
  enum ToolTipDirection {
    ToolTipDirectionLeft = 0,
    ToolTipDirectionRight = 1,
    ToolTipDirectionBelow = 2,
    ToolTipDirectionAbove = 3,
    ToolTipDirectionAuto = 4
  };
  Q_ENUM(ToolTipDirection)
  enum ButtonImage {
    NoImage = 0,
    DualModeImage = 1,
    SwapDimensions = 2,
    PrintImage = 3,
    PrintToPrinter = 4,
    PrintToPDF = 5,
    PrintPortrait = 6,
    PrintLandscape = 7,
    Print4x5 = 8,
    Print5x7 = 9,
    Print8x10 = 10,
    PrintContact = 11,
    PrintCustom = 12,
    PrintFill = 13,
    PrintFit = 14,
    PrintMore = 15,
    PrintModeSingle = 16,
    PrintModeContact = 17,
    PrintSinglePage = 18,
    PrintFacingPages = 19,
    PrintAllPages = 20,
    AddColorFillLayer = 21,
    AddTextLayer = 22,
    MaskInspectInvert = 23,
    MaskInspectLumen = 24,
    MaskInspectReset = 25,
    MaskInspectCopy = 26,
    MaskInspectPaste = 27,
    MaskInspectView = 28,
    TextBold = 29,
    TextItalics = 30,
    TextUnderline = 31,
    TextAlignLeft = 32,
    TextAlignCenter = 33,
    TextAlignRight = 34,
    TextCapitalize = 35,
    OverflowImage = 36,
    AddImage = 37,
    DeleteImage = 38
  };
  Q_ENUM(ButtonImage)

  // The resource (1x form) of each built-in image; filled by the first button constructed.
  static QMap<ButtonImage, QString> sButtonImageToResourceUrlMap;

  // Checkable, IconStyle, icon only.
  explicit KestoToolButton(QWidget* parent = nullptr);
  // As above with the icon at 24 x 24 on a fixed 32 x 32 button.
  explicit KestoToolButton(const QIcon& icon, QWidget* parent = nullptr);
  // An on/off icon button showing the image in both states, tinted with 0xFF000.
  explicit KestoToolButton(const QImage& image, QWidget* parent = nullptr);
  ~KestoToolButton() override;

  // Fixed size policy both ways, minimum and maximum the size.
  void setFixedSize(const QSize& size);
  void setFixedSize(int width, int height) { setFixedSize(QSize(width, height)); }

  // A checkable icon-only IconOnOffStyle button over the image pair (one image: both states).
  void initOnOffStyle(const QImage& image, KestoIconPalette::IconTintings tintings);
  void initOnOffStyle(const QImage& onImage, const QImage& offImage, KestoIconPalette::IconTintings tintings);
  // The on image for the on state and the off image for the off state, in the normal,
  // active and disabled modes; icon 24 x 24, at least the on image's logical size.
  void setIconOnOffPixmap(const QImage& image, KestoIconPalette::IconTintings tintings);
  void setIconOnOffPixmap(const QImage& onImage, const QImage& offImage, KestoIconPalette::IconTintings tintings);

  ButtonImage buttonImage() const { return fButtonImage; }
  // Shows the built-in image (or its "@2x" file where high-DPI images are used) in both states.
  void setButtonImage(ButtonImage image);
  ButtonStyle buttonStyle() const { return fButtonStyle; }
  void setButtonStyle(ButtonStyle style);
  BackgroundStyle backgroundStyle() const { return fBackgroundStyle; }
  void setBackgroundStyle(BackgroundStyle style);
  KestoIconPalette::IconTintings iconTinting() const { return fIconTinting; }
  void setIconTinting(KestoIconPalette::IconTintings tintings);

  QString toolName() const { return fToolName; }
  void setToolName(const QString& name) { fToolName = name; }

  QString toolTipImage() const { return fToolTipImage; }
  void setToolTipImage(const QString& path) { fToolTipImage = path; }
  QString toolTipDetailed() const { return fToolTipDetailed; }
  void setToolTipDetailed(const QString& text) { fToolTipDetailed = text; }
  QString toolTipUrl() const { return fToolTipUrl; }
  void setToolTipUrl(const QString& url) { fToolTipUrl = url; }
  ToolTipDirection toolTipDirection() const { return fToolTipDirection; }
  void setToolTipDirection(ToolTipDirection direction) { fToolTipDirection = direction; }

  // The button's own shortcut; with a tool name and a non-empty sequence the tooltip becomes
  // "<tool name> (<sequence>)".
  virtual void setShortcut(const QKeySequence& key);
  virtual bool supportNestedSetCurrentToolButton() const { return true; }
  // On: the button's shortcut moves to a window-wide shortcut whose activation emits
  // shortcutActivated (or shortuctActivatedAmbiguously) and does not click. Off: the button
  // gets its shortcut back.
  void setShortcutActivatedEnabled(bool enabled);
  bool shortcutActivatedEnabled() const { return fShortcut != nullptr; }

  static QPixmap generateColorPixmap(const QImage& image, const QColor& color);

  QSize sizeHint() const override;

 signals:
  void buttonDoubleClicked();
  void shortcutActivated(KestoToolButton* button);
  void shortuctActivatedAmbiguously(KestoToolButton* button);
  void backgroundStyleChanged(KestoToolButton::BackgroundStyle inButtonStyle);
  void iconTintingChanged(KestoIconPalette::IconTintings inIconTinting);

 protected:
  // The Qt option with every "&" doubled; for the style's own option also the button and
  // background styles and the tintings.
  void initStyleOption(QStyleOptionToolButton* option) const override;
  void paintEvent(QPaintEvent* event) override;
  // Emits buttonDoubleClicked; the tool button never sees the double click.
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  static void initButtonImageMap();
  void init();

  QString fToolTipImage;
  QString fToolTipDetailed;
  QString fToolTipUrl;
  ButtonImage fButtonImage = NoImage;
  ButtonStyle fButtonStyle = IconStyle;
  BackgroundStyle fBackgroundStyle = BackgroundStyleToolButton;
  KestoIconPalette::IconTintings fIconTinting = KestoIconPalette::NoIconTinting;
  // Child of this button while shortcut activation is on.
  QShortcut* fShortcut = nullptr;
  QString fToolName;
  ToolTipDirection fToolTipDirection = ToolTipDirectionAuto;
};
