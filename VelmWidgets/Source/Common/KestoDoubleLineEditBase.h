#pragma once
// Line edit for one decimal number within a range and a number of decimals. Values are shown
// with the application's locale, without trailing zeros; typed text is validated, reported
// while typing (valueChanging) and when editing ends (valueChanged); text out of the range is
// clamped when the focus leaves (valueOutOfRange). Up and Down step the value, faster while
// the key is held.
#include <QElapsedTimer>
#include <QString>

#include "KestoLineEditBase.h"
#include "VelmCore/VelmCoreExport.h"

class QDoubleValidator;

class KestoDoubleLineEditBase : public KestoLineEditBase {
  Q_OBJECT
  Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged USER true)
  Q_PROPERTY(double minimum READ minimum WRITE setMinimum)
  Q_PROPERTY(double maximum READ maximum WRITE setMaximum)
  Q_PROPERTY(int decimals READ decimals WRITE setDecimals)

 public:
  explicit KestoDoubleLineEditBase(QWidget* parent = nullptr);
  ~KestoDoubleLineEditBase() override;

  // The text read with the application's locale; 0 when it is not a number.
  double value() const;
  // setValue with this widget's signals blocked for the call.
  void setValueAndBlockSignals(double doubleValue);

  double minimum() const;
  double maximum() const;
  int decimals() const;

  // Whether the validator accepts the text (intermediate input does not count). An empty
  // text is first replaced by the minimum.
  bool isTextValid(QString& text) const;

  void increment();
  void decrement();
  void startKeyPressElapsedTimer();
  void stopKeyPressElapsedTimer();
  bool isKeyPressElapsedTimerRunning() const { return mKeyPressTimer.isValid(); }

  // What one Up or Down press adds: the step, growing while the key is held.
  virtual double keyPressIncrement() const;

 public slots:
  void setValue(double doubleValue);
  void setMinimum(double minimumValue);
  void setMaximum(double maximumValue);
  // Negative counts give 0; the step becomes 10 to the minus decimals.
  void setDecimals(int decimals);

 signals:
  void valueChanged(double newDoubleValue);
  void valueChanging(double newDoubleValue);
  void valueOutOfRange(QString textValue, double minimum, double maximum, int decimals);

 protected:
  // The increment after the key has been held for heldMs milliseconds.
  double keyPressIncrementAfter(qint64 heldMs) const;

  bool eventFilter(QObject* watched, QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private slots:
  void onReturnPressed();
  void onEditingFinished();
  void onEditingText(QString inNewText);

 private:
  double clamped(double doubleValue) const;

  QDoubleValidator* mValidator;
  QElapsedTimer mKeyPressTimer;
  double mStep = 0.01;
};
