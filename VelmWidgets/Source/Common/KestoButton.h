#pragma once
// Styled push button: carries what the application style needs to paint it (a button style,
// a text alignment, a background palette role), keeps the main font, and can show a small
// notification badge (a label in the button's parent, centred on the button's top-right
// corner). The style does all painting. GUI thread only.
#include <QList>
#include <QPointer>
#include <QSize>

#include "KestoButtonBase.h"
#include "KestoPalette.h"
#include "VelmCore/VelmCoreExport.h"

class KestoLabel;
class QStyleOptionButton;

class VELM_EXPORT KestoButton : public KestoButtonBase {
  Q_OBJECT
  Q_PROPERTY(ButtonStyle buttonStyle READ buttonStyle WRITE setButtonStyle NOTIFY buttonStyleChanged)
  Q_PROPERTY(bool textOnlyButtonStyle READ textOnlyButtonStyle WRITE setTextOnlyButtonStyle NOTIFY
                 textOnlyButtonStyleChanged)
  Q_PROPERTY(bool notificationBadgeEnabled READ notificationBadgeEnabled WRITE setNotificationBadgeEnabled NOTIFY
                 notificationBadgeEnabledChanged)
  Q_PROPERTY(int notificationBadgeCount READ notificationBadgeCount WRITE setNotificationBadgeCount NOTIFY
                 notificationBadgeCountChanged)
  Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment NOTIFY alignmentChanged)
  Q_PROPERTY(KestoPalette::PaletteRole backgroundButtonRole READ backgroundButtonRole WRITE setBackgroundButtonRole
                 NOTIFY backgroundButtonRoleChanged)

 public:
  enum ButtonStyle {
    LeftAndRightCapButtonStyle = 0,
    LeftCapButtonStyle = 1,
    RightCapButtonStyle = 2,
    NoCapButtonStyle = 3,
    TextOnlyStyle = 4,
    LeftAndRightCapButtonAccentStyle = 5,
    LeftAndRightCapTabButtonStyle = 6,
    LeftCapTabButtonStyle = 7,
    RightCapTabButtonStyle = 8,
    NoCapTabButtonStyle = 9,
    LinkButtonStyle = 10
  };
  Q_ENUM(ButtonStyle)

  explicit KestoButton(QWidget* parent = nullptr);
  ~KestoButton() override;

  // Joins the visible buttons, in list order, into one tab group: a single button is a whole
  // tab, otherwise the first has the left cap, the last the right cap and the others none.
  // Hidden buttons keep their style.
  static void updateTabButtonStyles(const QList<KestoButton*>& buttons);

  ButtonStyle buttonStyle() const { return fButtonStyle; }
  void setButtonStyle(ButtonStyle style);
  bool textOnlyButtonStyle() const { return fButtonStyle == TextOnlyStyle; }
  // TextOnlyStyle when true, LeftAndRightCapButtonStyle when false.
  void setTextOnlyButtonStyle(bool textOnly);
  Qt::Alignment alignment() const { return fAlignment; }
  void setAlignment(Qt::Alignment alignment);
  KestoPalette::PaletteRole backgroundButtonRole() const { return fBackgroundButtonRole; }
  void setBackgroundButtonRole(KestoPalette::PaletteRole role);

  bool notificationBadgeEnabled() const { return !fBadge.isNull(); }
  // Enabling makes a notification label in the button's parent with a count of 0; disabling
  // deletes it.
  void setNotificationBadgeEnabled(bool enabled);
  int notificationBadgeCount() const { return fBadge.isNull() ? 0 : fBadgeCount; }
  // Nothing without a badge; the badge shows the count in decimal.
  void setNotificationBadgeCount(int count);
  // The badge is shown exactly while the button is visible and the count is above 0.
  void updateNotificationBadgeVisibility();
  // The badge label, null when disabled.
  KestoLabel* notificationBadge() const;

  QSize sizeHint() const override;
  // The width that shows the whole text at that height: the text's own width and the room
  // of the rounded ends (half the height each) or of the padding where a side is square.
  int widthForText(int height) const;
  // Sets the maximum width to the larger of the given one (the form's) and the width the
  // text needs at the height the button gets: a longer text, as a translation may be,
  // widens the button; a shorter one gives the form's maximum back.
  void fitMaximumWidthToText(int formMaximumWidth);

 signals:
  void notificationBadgeEnabledChanged();
  void notificationBadgeCountChanged();
  void buttonStyleChanged(KestoButton::ButtonStyle buttonStyle);
  void textOnlyButtonStyleChanged(bool textOnly);
  void alignmentChanged(Qt::Alignment alignment);
  void backgroundButtonRoleChanged(KestoPalette::PaletteRole role);

 protected:
  // The Qt option with every "&" doubled; for the style's own button option also the font,
  // the button style, the alignment and the background role.
  void initStyleOption(QStyleOptionButton* option) const override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // Centres the badge on the button's top-right corner, in the parent's coordinates.
  void placeNotificationBadge();
  // The style's size for the text as a capsule of that height.
  QSize sizeAtHeight(int height) const;

  ButtonStyle fButtonStyle = LeftAndRightCapButtonStyle;
  Qt::Alignment fAlignment = Qt::AlignCenter;
  KestoPalette::PaletteRole fBackgroundButtonRole = KestoPalette::DefaultRole;
  // Owned, though parented to the button's parent; QPointer in case that parent goes first.
  QPointer<KestoLabel> fBadge;
  int fBadgeCount = 0;
};
