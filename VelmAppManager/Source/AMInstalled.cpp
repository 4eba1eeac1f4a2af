/*
 * Copies an installed-product entry field by field into a new entry that starts its own reference
 * count, and tells whether an entry is the same product by year and by name without regard to
 * case.
 */
#include "AMInstalled.h"

AMInstalled::AMInstalled() = default;
AMInstalled::~AMInstalled() = default;

// The reference count is not copied: the new entry starts with its own.
AMInstalled::AMInstalled(const AMInstalled& other)
    : CBaseCore(),
      name(other.name),
      year(other.year),
      version(other.version),
      build(other.build),
      installPath(other.installPath),
      executablePath(other.executablePath),
      icon(other.icon),
      pluginId(other.pluginId),
      id(other.id),
      installDate(other.installDate),
      present(other.present),
      gone(other.gone) {}

CoreRef<AMInstalled> AMInstalled::copy() const { return CoreRef<AMInstalled>::Adopt(new AMInstalled(*this)); }

bool AMInstalled::matches(const QString& otherName, int otherYear) const {
  // The year is compared first, so a name is compared only when the years agree; for example "Foo"
  // of 2024 matches "FOO", 2024 but not "Foo", 2023.
  return year == otherYear && name.compare(otherName, Qt::CaseInsensitive) == 0;
}
