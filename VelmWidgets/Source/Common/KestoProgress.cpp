/*
 * Implements the progress dialog on top of its generated form: each setter forwards to one label,
 * the bar or the Cancel button. Cancelling, whether from the button, a dialog reject such as
 * Escape, or a key set by setCancelKeys, only sets the base class's cancelled flag. startProgress
 * and endProgress do nothing here. Shortcut overrides are accepted so the application's shortcuts
 * do not fire, except those of enabled actions attached to the dialog.
 */
#include "KestoProgress.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWindow>

#include "ui_KestoProgress.h"

KestoProgress::KestoProgress(QWidget* parent)
    : KestoProgressBaseDlg(parent, DEFAULT_WINDOW_FLAGS), fUi(std::make_unique<Ui_KestoProgress>()) {
  fUi->setupUi(this);
  // The button goes through reject(), so the button and the dialog's own reject path share the
  // same visible-and-enabled check.
  connect(fUi->buttonCancel, &QPushButton::clicked, this, &KestoProgress::reject);
}

KestoProgress::~KestoProgress() = default;

void KestoProgress::startProgress() {}

void KestoProgress::endProgress() {}

void KestoProgress::setOperationText(const QString& text) { fUi->labelOperation->setText(text); }

void KestoProgress::setStageText(const QString& text) { fUi->labelStage->setText(text); }

void KestoProgress::setRange(int minimum, int maximum) { fUi->progressBar->setRange(minimum, maximum); }

void KestoProgress::setValue(int value) { fUi->progressBar->setValue(value); }

void KestoProgress::setCancelEnabled(bool enabled) { fUi->buttonCancel->setEnabled(enabled); }

void KestoProgress::setCancelVisible(bool visible) {
  fUi->buttonCancel->setVisible(visible);
  const Qt::WindowFlags flags = visible ? DEFAULT_WINDOW_FLAGS : NO_TITLE_BAR_BUTTONS_WINDOW_FLAGS;
  if (QWindow* window = windowHandle()) {
    // setWindowFlags would hide the window, which ends a running exec(); change the
    // native window's flags in place instead.
    overrideWindowFlags(flags);
    window->setFlags(flags);
  } else {
    // Before a native window exists, nothing is shown yet, so setWindowFlags has nothing to hide.
    setWindowFlags(flags);
  }
}

void KestoProgress::setCancelKeys(const QList<int>& keys) { fCancelKeys = keys; }

void KestoProgress::reject() {
  // isVisibleTo is judged against this dialog, so the check holds even while the dialog itself is
  // hidden.
  if (fUi->buttonCancel->isVisibleTo(this) && fUi->buttonCancel->isEnabled()) setCanceled(true);
}

void KestoProgress::keyPressEvent(QKeyEvent* event) {
  if (fCancelKeys.contains(event->key())) setCanceled(true);
  // Every key is accepted, cancel key or not, so none propagates to the parent widget.
  event->accept();
}

bool KestoProgress::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    // An action the dialog carries keeps its shortcut: the override is left unaccepted.
    const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
    for (const QAction* action : actions()) {
      if (action->isEnabled() && action->shortcuts().contains(pressed)) return KestoProgressBaseDlg::event(event);
    }
    // Accepting the override makes the key arrive as an ordinary key press, so keyPressEvent sees
    // it instead of an application shortcut.
    event->accept();
    return true;
  }
  return KestoProgressBaseDlg::event(event);
}
