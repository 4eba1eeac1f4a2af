#pragma once
// Lists the entries of one folder, one at a time, with their size and dates, through a
// path filter. Callers loop while finished is clear:
//
//     std::unique_ptr<VelmQtDirIterator> it(VelmQtDirIterator::makeIterator(folder, filter));
//     VelmQtDirIterator::Entry entry;
//     while (!it->finished)
//       if (it->next(entry)) use(entry);
#include <QDateTime>

#include "VelmCore/VelmCoreExport.h"
#include "VelmQtPath.h"
#include "VelmQtPathFilter.h"

class VelmQtDirIterator {
 public:
  struct Entry {
    VelmQtPath path;     // the folder with the entry's name appended
    qint64 size = 0;     // 0 for folders and packages
    QDateTime created;   // UTC
    QDateTime modified;  // UTC
  };

  VelmQtDirIterator(const VelmQtPath& folder, const VelmQtPathFilter& filter);
  virtual ~VelmQtDirIterator();
  VelmQtDirIterator(const VelmQtDirIterator&) = delete;
  VelmQtDirIterator& operator=(const VelmQtDirIterator&) = delete;

  // A new iterator of this platform; the caller deletes it.
  static VelmQtDirIterator* makeIterator(const VelmQtPath& folder, const VelmQtPathFilter& filter);

  // True with entry filled for the next entry that passes; false at the end (finished is
  // then set).
  virtual bool next(Entry& entry) = 0;

  bool finished = false;

 protected:
  VelmQtPath fFolder;
  VelmQtPathFilter fFilter;
};
