#include "KestoDoubleLineEditBase.h"

#include <QCoreApplication>
#include <QDoubleValidator>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "VelmQtLocale.h"
#include "VelmQtSignalBlocker.h"

namespace {

// Decimal places the formatting carries before cutting to the widget's count.
constexpr int kFormatPrecision = 6;
// Held-key acceleration: one rung per half second.
constexpr qint64 kAccelerationIntervalMs = 500;

// The value with the locale, cut (not rounded) to the decimals, without trailing zeros.
QString FormatValue(double value, int decimals) {
  const VelmQtLocale locale;
  const int shown = std::min(decimals, kFormatPrecision);
  QString text = locale.toString(value, 'f', kFormatPrecision);
  // Without decimals the decimal point goes too: 12 shows as "12", not "12.".
  text.chop(shown > 0 ? kFormatPrecision - shown : kFormatPrecision + 1);
  if (shown > 0) {
    const QString point = locale.decimalPoint();
    for (int stripped = 0; stripped <= shown; ++stripped) {
      if (text.endsWith(QLatin1Char('0'))) {
        text.chop(1);
      } else if (!point.isEmpty() && text.endsWith(point)) {
        text.chop(point.size());
      } else {
        break;
      }
    }
  }
  return text;
}

}  // namespace

KestoDoubleLineEditBase::KestoDoubleLineEditBase(QWidget* parent)
    : KestoLineEditBase(parent), mValidator(new QDoubleValidator(1.0, 100.0, 2, this)) {
  mValidator->setNotation(QDoubleValidator::StandardNotation);
  setValidator(mValidator);
  connect(this, &QLineEdit::returnPressed, this, &KestoDoubleLineEditBase::onReturnPressed);
  connect(this, &QLineEdit::editingFinished, this, &KestoDoubleLineEditBase::onEditingFinished);
  connect(this, &QLineEdit::textEdited, this, &KestoDoubleLineEditBase::onEditingText);
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

KestoDoubleLineEditBase::~KestoDoubleLineEditBase() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

double KestoDoubleLineEditBase::value() const {
  bool ok = false;
  const double number = VelmQtLocale().toDouble(text(), &ok);
  return ok ? number : 0.0;
}

void KestoDoubleLineEditBase::setValue(double doubleValue) {
  if (value() == doubleValue && !text().isEmpty()) return;
  const double inRange = clamped(doubleValue);
  QString formatted = FormatValue(inRange, decimals());
  if (!isTextValid(formatted)) return;
  setText(formatted);
  emit valueChanged(inRange);
}

void KestoDoubleLineEditBase::setValueAndBlockSignals(double doubleValue) {
  const VelmQtSignalBlocker blocker(this);
  setValue(doubleValue);
}

double KestoDoubleLineEditBase::minimum() const { return mValidator->bottom(); }

double KestoDoubleLineEditBase::maximum() const { return mValidator->top(); }

int KestoDoubleLineEditBase::decimals() const { return mValidator->decimals(); }

void KestoDoubleLineEditBase::setMinimum(double minimumValue) { mValidator->setBottom(minimumValue); }

void KestoDoubleLineEditBase::setMaximum(double maximumValue) { mValidator->setTop(maximumValue); }

void KestoDoubleLineEditBase::setDecimals(int decimals) {
  decimals = std::max(decimals, 0);
  mValidator->setDecimals(decimals);
  mStep = std::pow(10.0, -decimals);
}

bool KestoDoubleLineEditBase::isTextValid(QString& text) const {
  // Formatted with the locale the validator reads, so that a minimum with a fraction is
  // read back in locales whose decimal point is not ".".
  if (text.isEmpty()) text = VelmQtLocale().toString(minimum(), 'g', kFormatPrecision);
  int position = 0;
  return mValidator->validate(text, position) == QValidator::Acceptable;
}

void KestoDoubleLineEditBase::increment() { setValue(value() + keyPressIncrement()); }

void KestoDoubleLineEditBase::decrement() { setValue(value() - keyPressIncrement()); }

void KestoDoubleLineEditBase::startKeyPressElapsedTimer() {
  if (!mKeyPressTimer.isValid()) mKeyPressTimer.start();
}

void KestoDoubleLineEditBase::stopKeyPressElapsedTimer() { mKeyPressTimer.invalidate(); }

double KestoDoubleLineEditBase::keyPressIncrement() const {
  if (!mKeyPressTimer.isValid()) return mStep;
  return keyPressIncrementAfter(mKeyPressTimer.elapsed());
}

double KestoDoubleLineEditBase::keyPressIncrementAfter(qint64 heldMs) const {
  const qint64 rung = std::max<qint64>(heldMs, 0) / kAccelerationIntervalMs;
  const double quarterRange = std::fabs(maximum() - minimum()) * 0.25;
  if (rung < 2) return std::max(std::min(quarterRange, double(rung)), 1.0) * mStep;
  // Held steps of tenths never fall below the step: a field without decimals would cut them
  // to nothing.
  return std::max(std::max(std::min(quarterRange, 2.0 * double(rung)), 1.0) * 0.1, mStep);
}

double KestoDoubleLineEditBase::clamped(double doubleValue) const {
  return std::max(minimum(), std::min(maximum(), doubleValue));
}

bool KestoDoubleLineEditBase::eventFilter(QObject* watched, QEvent* event) {
  if (watched == QCoreApplication::instance()) {
    if (event->type() == QEvent::ApplicationDeactivate) stopKeyPressElapsedTimer();
    return false;
  }
  return KestoLineEditBase::eventFilter(watched, event);
}

void KestoDoubleLineEditBase::focusInEvent(QFocusEvent* event) {
  KestoLineEditBase::focusInEvent(event);
  QTimer::singleShot(0, this, &QLineEdit::selectAll);
}

void KestoDoubleLineEditBase::focusOutEvent(QFocusEvent* event) {
  stopKeyPressElapsedTimer();
  KestoLineEditBase::focusOutEvent(event);
  const QString typed = text();
  QString candidate = typed;
  if (!isTextValid(candidate)) {
    setValue(clamped(typed.toDouble()));
    emit valueOutOfRange(typed, minimum(), maximum(), decimals());
  }
}

void KestoDoubleLineEditBase::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
      if (isReadOnly()) break;
      startKeyPressElapsedTimer();
      if (event->key() == Qt::Key_Up) {
        increment();
      } else {
        decrement();
      }
      event->accept();
      return;
    case Qt::Key_Period:
      if (decimals() == 0) {
        event->accept();
        return;
      }
      break;
    default:
      break;
  }
  KestoLineEditBase::keyPressEvent(event);
}

void KestoDoubleLineEditBase::keyReleaseEvent(QKeyEvent* event) {
  // Auto-repeat sends a release before every repeated press; only the real release ends
  // the held key.
  if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && !event->isAutoRepeat()) {
    stopKeyPressElapsedTimer();
  }
  KestoLineEditBase::keyReleaseEvent(event);
}

void KestoDoubleLineEditBase::onReturnPressed() { clearFocus(); }

void KestoDoubleLineEditBase::onEditingFinished() { emit valueChanged(value()); }

void KestoDoubleLineEditBase::onEditingText(QString inNewText) {
  if (isTextValid(inNewText)) emit valueChanging(VelmQtLocale().toDouble(inNewText));
}
