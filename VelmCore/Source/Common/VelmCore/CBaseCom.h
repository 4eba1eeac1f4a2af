#pragma once
// Scope object of a server connection's thread: no data, no reference count; on this
// platform constructing and destroying it does nothing.
#include "VelmCoreExport.h"

class CBaseCom {
 public:
  CBaseCom() = default;
  virtual ~CBaseCom() = default;
};
