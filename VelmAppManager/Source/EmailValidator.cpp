#include "EmailValidator.h"

#include <algorithm>

EmailValidator::EmailValidator(QObject* parent)
    : QValidator(parent),
      fFull(QStringLiteral("[a-z0-9._%+-]+@[a-z0-9.-]+\\.[a-z]{2,4}"), Qt::CaseSensitive, QRegExp::RegExp),
      fPartial(QStringLiteral("[a-z0-9._%+-]*@?[a-z0-9.-]*\\.?[a-z]*"), Qt::CaseSensitive, QRegExp::RegExp) {}

void EmailValidator::fixup(QString& input) const { input = input.trimmed().toLower(); }

QValidator::State EmailValidator::validate(QString& input, int& pos) const {
  fixup(input);
  // The cursor stays inside the text when fixing it up shortened it.
  pos = std::clamp(pos, 0, static_cast<int>(input.size()));
  if (fFull.exactMatch(input)) return Acceptable;
  if (fPartial.exactMatch(input)) return Intermediate;
  return Invalid;
}
