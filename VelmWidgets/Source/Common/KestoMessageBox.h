#pragma once
// The system's modal message box: always the application's icon, the framework's fonts, a
// main text given as plain text (bold, escaped, in a box with a parent; markup in it is
// shown as written), a widened informative text, an optional "Don't
// show me this message again" check box, buttons that may keep the box open, and centring
// on the parent or the screen when shown. GUI thread only.
#include <QMap>
#include <QMessageBox>
#include <QPointer>

#include "VelmCore/VelmCoreExport.h"

class QCheckBox;
class QPushButton;

class VELM_EXPORT KestoMessageBox : public QMessageBox {
  Q_OBJECT

 public:
  // Dialog, fixed-size hint, title, system menu and close button.
  static const Qt::WindowFlags kDefaultWindowFlags;

  explicit KestoMessageBox(QWidget* parent = nullptr, StandardButtons buttons = NoButton);
  KestoMessageBox(const QString& title, const QString& text, QWidget* parent = nullptr,
                  bool showCheckBox = false);
  KestoMessageBox(const QString& title, const QString& text, StandardButtons buttons, QWidget* parent = nullptr,
                  bool showCheckBox = false);
  KestoMessageBox(const QString& title, const QString& text, const QString& informativeText,
                  StandardButtons buttons, QWidget* parent = nullptr, bool showCheckBox = false);
  ~KestoMessageBox() override;

  // Buttons added here may keep the box open when pressed (closes false); a receiver and a
  // slot (SLOT()) given together get the button's clicked().
  QPushButton* addButton(const QString& text, ButtonRole role, const QObject* receiver = nullptr,
                         const char* slot = nullptr, bool closes = true);
  virtual void addButton(QAbstractButton* button, ButtonRole role, const QObject* receiver = nullptr,
                         const char* slot = nullptr, bool closes = true);
  // Null when QMessageBox makes no button for the value.
  QPushButton* addButton(StandardButton button, const QObject* receiver = nullptr, const char* slot = nullptr,
                         bool closes = true);

  bool isDontShowMeThisAgainChecked() const;
  QCheckBox* dontShowMeAgainCheckBox() const { return fDontShowMeAgainCheckBox; }
  // Places a check box in the button row; toggling it neither presses a button nor closes.
  void insertCheckboxBelowText(QCheckBox* checkBox);
  // Replaces the main text; shown as the constructors show theirs.
  void setMainText(const QString& text);
  // Sets the informative text and widens it to at least 350 pixels.
  void setInformativeText(const QString& text);

  // Modal forms; each returns the standard button pressed. The two-button forms add the
  // buttons in order and make the first (unless NoButton) the default. The box belongs to
  // the parent's window, so the parent itself may be deleted while the box is open; a box
  // deleted before an answer (its window went) answers NoButton. The caller may be gone
  // too when the form returns: see KestoModalDialog.h.
  static int warning(QWidget* parent, const QString& title, const QString& text, StandardButton button0,
                     StandardButton button1);
  static int question(QWidget* parent, const QString& title, const QString& text, StandardButton button0,
                      StandardButton button1);
  // Beeps first.
  static int critical(QWidget* parent, const QString& title, const QString& text, StandardButton button0,
                      StandardButton button1);
  static StandardButton warning(QWidget* parent, const QString& title, const QString& text,
                                StandardButtons buttons = Ok, StandardButton defaultButton = NoButton);
  static StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                 StandardButtons buttons = StandardButtons(Yes | No),
                                 StandardButton defaultButton = NoButton);

 signals:
  void dontShowMeAgainStateChanged(int stateChanged);
  void aboutToHide(int result);

 public slots:
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void init(const QString& informativeText, StandardButtons buttons, bool showCheckBox);
  void initIcon();
  void makeTextBold();
  void insertDontShowMeAgainCheckbox();
  void recordClosing(QAbstractButton* button, bool closes);
  static int runTwoButtonBox(QWidget* parent, const QString& title, const QString& text, StandardButton button0,
                             StandardButton button1);

  // Whether pressing each button added through this class closes the box.
  QMap<QAbstractButton*, bool> fButtonClosingMap;
  QCheckBox* fDontShowMeAgainCheckBox = nullptr;
  // The container that widens the informative text.
  QPointer<QWidget> fInformativeContainer;
};
