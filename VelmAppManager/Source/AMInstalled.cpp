#include "AMInstalled.h"

AMInstalled::AMInstalled() = default;
AMInstalled::~AMInstalled() = default;

bool AMInstalled::matches(const QString& otherName, int otherYear) const {
  return year == otherYear && name.compare(otherName, Qt::CaseInsensitive) == 0;
}
