#pragma once
// Validator of the sign-in e-mail field: keeps the text trimmed and in lower case as it is
// typed, accepts a well-formed address, lets a partial one stand as intermediate and
// refuses anything else (a blank inside, characters outside the address alphabet).
#include <QRegExp>
#include <QValidator>

class EmailValidator : public QValidator {
 public:
  explicit EmailValidator(QObject* parent);

  // Trims and lower-cases the input, then matches it whole against the full and the
  // partial address expressions.
  State validate(QString& input, int& pos) const override;
  // The input trimmed and in lower case.
  void fixup(QString& input) const override;

 private:
  QRegExp fFull;
  QRegExp fPartial;
};
