#pragma once
// A link of the intrusive list CBaseList: a listed object derives from it and carries its
// own links, so linking and unlinking allocate nothing.
#include "VelmCoreExport.h"

class CBaseNode {
 public:
  CBaseNode() = default;
  CBaseNode(const CBaseNode&) = delete;
  CBaseNode& operator=(const CBaseNode&) = delete;
  virtual ~CBaseNode();

  CBaseNode* Next() const { return fNext; }
  CBaseNode* Prev() const { return fPrev; }
  bool InList() const { return fInList; }

 private:
  friend class CBaseList;

  CBaseNode* fNext = nullptr;  // toward the back
  CBaseNode* fPrev = nullptr;  // toward the front
  bool fInList = false;
};
