/*
 * Extends QMessageBox with a bold main text, an informative text in a minimum-width container, an
 * optional don't-show-again check box, and buttons that can leave the box open. Every constructor
 * ends in init(), which sets modality, window flags, icon, fonts and text before the standard
 * buttons. fButtonClosingMap records for each added button whether a click closes. recordClosing
 * cuts a non-closing button's link to the button box, and done() refuses to close for one marked
 * false. The static forms run the box through KestoModalDialog owned by the asking widget's
 * window, returning NoButton when the box is gone after exec.
 */
#include "KestoMessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include "KestoFont.h"
#include "KestoModalDialog.h"
#include "VelmQtSysInfo.h"
#include "VelmWidgetUtils.h"

namespace {

constexpr Qt::WindowFlags kConstructionFlags = Qt::WindowFlags::fromInt(0x103);  // dialog, fixed size
// The informative container is never narrower than this, whatever its label's text.
constexpr int kInformativeMinimumWidth = 350;
// Pixel size requested for the application icon shown in the box.
constexpr int kIconSize = 64;

// The static forms' box belongs to the asking widget's window: a row of a list may be
// deleted while its question is open, the window outlives the nested loop.
QWidget* OwnerOf(QWidget* parent) { return parent != nullptr ? parent->window() : nullptr; }

}  // namespace

const Qt::WindowFlags KestoMessageBox::kDefaultWindowFlags = Qt::WindowFlags::fromInt(0x08003103);

KestoMessageBox::KestoMessageBox(QWidget* parent, StandardButtons buttons) : QMessageBox(parent) {
  // This form gives QMessageBox no title, text or construction flags; init() sets the flags for
  // all forms.
  init(QString(), buttons, false);
}

KestoMessageBox::KestoMessageBox(const QString& title, const QString& text, QWidget* parent, bool showCheckBox)
    : QMessageBox(NoIcon, title, text, NoButton, parent, kConstructionFlags) {
  init(QString(), NoButton, showCheckBox);
}

KestoMessageBox::KestoMessageBox(const QString& title, const QString& text, StandardButtons buttons,
                                 QWidget* parent, bool showCheckBox)
    : QMessageBox(NoIcon, title, text, buttons, parent, kConstructionFlags) {
  init(QString(), buttons, showCheckBox);
}

KestoMessageBox::KestoMessageBox(const QString& title, const QString& text, const QString& informativeText,
                                 StandardButtons buttons, QWidget* parent, bool showCheckBox)
    : QMessageBox(NoIcon, title, text, buttons, parent, kConstructionFlags) {
  init(informativeText, buttons, showCheckBox);
}

KestoMessageBox::~KestoMessageBox() {
  // Cuts the check box's link to the slot before the check box, a child, is destroyed with the
  // box.
  if (fDontShowMeAgainCheckBox != nullptr)
    disconnect(fDontShowMeAgainCheckBox, &QCheckBox::stateChanged, this,
               &KestoMessageBox::dontShowMeAgainStateChanged);
  // Only buttons still in the box: one deleted earlier has left it.
  const QList<QAbstractButton*> present = buttons();
  for (auto it = fButtonClosingMap.cbegin(); it != fButtonClosingMap.cend(); ++it)
    if (present.contains(it.key())) disconnect(it.key(), &QAbstractButton::clicked, nullptr, nullptr);
}

void KestoMessageBox::init(const QString& informativeText, StandardButtons buttons, bool showCheckBox) {
  setWindowModality(Qt::ApplicationModal);
  // This replaces the flags given to QMessageBox's constructor. The box is not shown yet, so
  // resetting the flags does not hide it.
  setWindowFlags(kDefaultWindowFlags);
  initIcon();
  setFont(KestoFont::fontPlus());
  // The constructor has already set the text, so makeTextBold works on the caller's raw string.
  makeTextBold();
  if (!informativeText.isEmpty()) setInformativeText(informativeText);
  if (showCheckBox) insertDontShowMeAgainCheckbox();
  setStandardButtons(buttons);
}

void KestoMessageBox::initIcon() {
  setIconPixmap(QPixmap::fromImage(VelmWidgetsGetAppIconAsImage(kIconSize, -1)));
}

void KestoMessageBox::setMainText(const QString& text) {
  setText(text);
  makeTextBold();
}

void KestoMessageBox::makeTextBold() {
  // The text is plain (it may quote what a service sent): never read as markup.
  if (text().isEmpty()) return;
  // Without a parent the text is shown plain and not bold.
  if (parentWidget() == nullptr) {
    setTextFormat(Qt::PlainText);
    return;
  }
  QString bold = text().toHtmlEscaped();
  // Double newlines go first; otherwise each would become two BR tags. With a parent, "a<b\n\nc"
  // becomes <b>a&lt;b<P>c</b>.
  bold.replace(QStringLiteral("\n\n"), QStringLiteral("<P>"));
  bold.replace(QStringLiteral("\n"), QStringLiteral("<BR>"));
  setTextFormat(Qt::RichText);
  // Afterwards text() returns the markup, so this must run once per raw text; setMainText sets the
  // raw text again first.
  setText(QStringLiteral("<b>") + bold + QStringLiteral("</b>"));
}

void KestoMessageBox::setInformativeText(const QString& text) {
  // QMessageBox rebuilds its layout here and puts its label back into the box's grid.
  QMessageBox::setInformativeText(text);
  // The label is found by QMessageBox's object name; an empty text leaves no label to wrap.
  auto* label = text.isEmpty() ? nullptr : findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
  if (fInformativeContainer != nullptr && (label == nullptr || label->parentWidget() != fInformativeContainer))
    delete fInformativeContainer;  // left empty by the rebuild, or holding a label on its way out
  // A label already inside the container, or a box without a layout, is left as it is.
  if (label == nullptr || label->parentWidget() != this || layout() == nullptr) return;
  auto* container = new QWidget(this);
  container->setMinimumWidth(kInformativeMinimumWidth);
  auto* containerLayout = new QHBoxLayout(container);
  containerLayout->setContentsMargins(0, 0, 0, 0);
  QFont containerFont = font();
  // The container takes the box font at the main size, so the label inside inherits a smaller size
  // than the bold main text unless it has its own font.
  containerFont.setPointSize(KestoFont::mainFontSize());
  container->setFont(containerFont);
  // replaceWidget returns the layout item that held the label, and the caller owns it. When the
  // label is not found, the container is discarded and the label stays where it was.
  QLayoutItem* replaced = layout()->replaceWidget(label, container, Qt::FindChildrenRecursively);
  if (replaced == nullptr) {
    delete container;
    return;
  }
  delete replaced;
  // Adding the label to the container's layout reparents it into the container.
  containerLayout->addWidget(label);
  fInformativeContainer = container;
}

void KestoMessageBox::insertDontShowMeAgainCheckbox() {
  fDontShowMeAgainCheckBox = new QCheckBox(tr("Don't show me this message again"), this);
  insertCheckboxBelowText(fDontShowMeAgainCheckBox);
  connect(fDontShowMeAgainCheckBox, &QCheckBox::stateChanged, this, &KestoMessageBox::dontShowMeAgainStateChanged);
}

void KestoMessageBox::insertCheckboxBelowText(QCheckBox* checkBox) {
  if (checkBox == nullptr) return;
  auto* buttonBox = findChild<QDialogButtonBox*>(QStringLiteral("qt_msgbox_buttonbox"));
  // Without a button box the check box stays unplaced and is not recorded.
  if (buttonBox == nullptr) return;
  QFont checkBoxFont = checkBox->font();
  checkBoxFont.setPointSize(KestoFont::mainFontSize());
  checkBox->setFont(checkBoxFont);
  buttonBox->addButton(checkBox, VelmQtSysInfo::isWinPlatform() ? QDialogButtonBox::AcceptRole
                                                                  : QDialogButtonBox::ActionRole);
  // Marked false, so done() would not close if it were the clicked button.
  fButtonClosingMap.insert(checkBox, false);
  // Its clicks must not reach the button box as a button press. The button box's watch on
  // the check box's destruction stays.
  disconnect(checkBox, &QAbstractButton::clicked, nullptr, nullptr);
}

QPushButton* KestoMessageBox::addButton(const QString& text, ButtonRole role, const QObject* receiver,
                                        const char* slot, bool closes) {
  auto* button = new QPushButton(text, this);
  addButton(button, role, receiver, slot, closes);
  return button;
}

void KestoMessageBox::addButton(QAbstractButton* button, ButtonRole role, const QObject* receiver,
                                const char* slot, bool closes) {
  if (button == nullptr) return;
  // The receiver is connected before the button box sees the button, so its slot runs before the
  // box's own click handling. slot must be a SLOT() string.
  if (receiver != nullptr && slot != nullptr) connect(button, SIGNAL(clicked()), receiver, slot);
  QMessageBox::addButton(button, role);
  recordClosing(button, closes);
}

QPushButton* KestoMessageBox::addButton(StandardButton standardButton, const QObject* receiver, const char* slot,
                                        bool closes) {
  QPushButton* button = QMessageBox::addButton(standardButton);
  // An invalid value such as NoButton gives no button; then nothing is connected or recorded. The
  // receiver is connected after the box's own handling here, so it runs after that handling.
  if (button == nullptr) return nullptr;
  if (receiver != nullptr && slot != nullptr) connect(button, SIGNAL(clicked()), receiver, slot);
  recordClosing(button, closes);
  return button;
}

void KestoMessageBox::recordClosing(QAbstractButton* button, bool closes) {
  fButtonClosingMap.insert(button, closes);
  if (closes) return;
  // The message box closes from the button box's click handling without passing through
  // done(); a button that keeps the box open does not reach that handling at all. Its own
  // clicked() connections stay.
  if (auto* buttonBox = findChild<QDialogButtonBox*>(QStringLiteral("qt_msgbox_buttonbox")))
    disconnect(button, &QAbstractButton::clicked, buttonBox, nullptr);
}

bool KestoMessageBox::isDontShowMeThisAgainChecked() const {
  return fDontShowMeAgainCheckBox != nullptr && fDontShowMeAgainCheckBox->isChecked();
}

void KestoMessageBox::done(int result) {
  const auto found = fButtonClosingMap.constFind(clickedButton());
  // Buttons not in the map, such as standard buttons from the constructor, close the box as usual.
  if (found != fButtonClosingMap.cend() && !found.value()) return;
  QMessageBox::done(result);
}

void KestoMessageBox::showEvent(QShowEvent* event) {
  QMessageBox::showEvent(event);
  QPoint centre;
  QWidget* parent = parentWidget();
  // With a visible parent of 800 by 600 at global (100, 100), the centre is (500, 400), and a box
  // of 300 by 200 moves to (350, 300). This runs after the base showEvent, so it replaces that
  // placement.
  if (parent != nullptr && parent->isVisible()) {
    centre = parent->mapToGlobal(QPoint(parent->width() / 2, parent->height() / 2));
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    centre = screen->availableGeometry().center();
  } else {
    // With no visible parent and no screen, Qt's own position stays.
    return;
  }
  move(centre - QPoint(width() / 2, height() / 2));
}

void KestoMessageBox::hideEvent(QHideEvent* event) {
  // Listeners get the result before QMessageBox's hide handling, and the parent is then activated.
  emit aboutToHide(result());
  if (QWidget* parent = parentWidget()) parent->activateWindow();
  QMessageBox::hideEvent(event);
}

int KestoMessageBox::runTwoButtonBox(QWidget* parent, const QString& title, const QString& text,
                                     StandardButton button0, StandardButton button1) {
  KestoModalDialog<KestoMessageBox> box(title, text, OwnerOf(parent), false);
  // Both buttons close the box; a NoButton in button1 adds nothing.
  box->addButton(button0, nullptr, nullptr, true);
  box->addButton(button1, nullptr, nullptr, true);
  // The default is set only when button0 is a real button.
  if (button0 != NoButton) box->setDefaultButton(button0);
  const int answer = box.exec();
  // If the box tests false after exec, the answer is discarded and NoButton returned.
  return box ? answer : int(NoButton);
}

int KestoMessageBox::warning(QWidget* parent, const QString& title, const QString& text, StandardButton button0,
                             StandardButton button1) {
  return runTwoButtonBox(parent, title, text, button0, button1);
}

int KestoMessageBox::question(QWidget* parent, const QString& title, const QString& text, StandardButton button0,
                              StandardButton button1) {
  return runTwoButtonBox(parent, title, text, button0, button1);
}

int KestoMessageBox::critical(QWidget* parent, const QString& title, const QString& text, StandardButton button0,
                              StandardButton button1) {
  // critical beeps before the box appears; warning and question run the same box silently.
  QApplication::beep();
  return runTwoButtonBox(parent, title, text, button0, button1);
}

QMessageBox::StandardButton KestoMessageBox::warning(QWidget* parent, const QString& title, const QString& text,
                                                     StandardButtons buttons, StandardButton defaultButton) {
  KestoModalDialog<KestoMessageBox> box(title, text, buttons, OwnerOf(parent), false);
  box->setDefaultButton(defaultButton);
  const int answer = box.exec();
  // exec returns the clicked standard button's value, which is cast back to StandardButton.
  return box ? StandardButton(answer) : NoButton;
}

QMessageBox::StandardButton KestoMessageBox::question(QWidget* parent, const QString& title, const QString& text,
                                                      StandardButtons buttons, StandardButton defaultButton) {
  // Same box as warning, with no beep.
  return warning(parent, title, text, buttons, defaultButton);
}
