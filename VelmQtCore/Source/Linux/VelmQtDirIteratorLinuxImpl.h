#pragma once
// The folder iterator over readdir: a shallow listing, hidden entries (names starting
// with ".") skipped unless the filter includes them. A package is a folder whose
// extension names a bundle (".app", ".bundle", ".framework", ...): it is listed as a file
// of size 0 and never entered.
#include <dirent.h>

#include <QString>

#include "VelmQtDirIterator.h"

class VelmQtDirIteratorLinuxImpl : public VelmQtDirIterator {
 public:
  VelmQtDirIteratorLinuxImpl(const VelmQtPath& folder, const VelmQtPathFilter& filter);
  ~VelmQtDirIteratorLinuxImpl() override;

  bool next(Entry& entry) override;

  // True for a folder name with a bundle extension.
  static bool isPackageName(const QString& name);

 private:
  bool finish();

  DIR* fDir = nullptr;
  bool fStarted = false;
};
