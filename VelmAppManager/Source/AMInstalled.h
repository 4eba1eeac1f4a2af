#pragma once
// One product of the maker installed on this machine, as the installed-product model
// records it. Shared by reference between the model, the list rows and the install
// engine; an entry is identified by its name (compared without regard to case) and year.
//
// icon and present live only in memory; every other field is stored in Installed.db.
#include <QDate>
#include <QImage>
#include <QString>

#include "VelmCore/CBaseCore.h"
#include "VelmQtPath.h"

class AMInstalled : public CBaseCore {
 public:
  AMInstalled();
  ~AMInstalled() override;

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
};
