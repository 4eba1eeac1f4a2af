#pragma once
// One product of the maker installed on this machine, as the installed-product model
// records it; an entry is identified by its name (compared without regard to case) and year.
// The model's own entries never leave it: its scans change them under its mutex, and its
// lookups hand out copies made under that mutex, which the caller alone holds and may change.
//
// icon, present and gone live only in memory; every other field is stored in Installed.db.
#include <QDate>
#include <QImage>
#include <QString>

#include "VelmCore/CBaseCore.h"
#include "VelmQtPath.h"

class AMInstalled : public CBaseCore {
 public:
  AMInstalled();
  ~AMInstalled() override;

  // A new entry with the same fields, held for the caller (the count of the new one).
  CoreRef<AMInstalled> copy() const;

  // Same product: names equal without regard to case, and equal years.
  bool matches(const QString& otherName, int otherYear) const;

  QString name;              // the registry's display name
  int year = 0;              // the registry version as an integer
  int version = 0;           // the registry version in BCD form (year times 100)
  int build = 0;             // bundle build number of the executable
  VelmQtPath installPath;    // folder of the installed product
  VelmQtPath executablePath; // the product's application bundle
  QImage icon;               // read from the executable; not stored
  QString pluginId;
  int id = 0;                // registry product id
  QDate installDate;         // invalid unless the manager installed the product
  bool present = false;      // the executable was seen on disk in this run; not stored
  // The product's work (install, update, uninstall) ended with its executable gone: no longer
  // installed, kept for its row to say so (neither saved nor counted as installed); not stored.
  bool gone = false;

 private:
  AMInstalled(const AMInstalled& other);
};
