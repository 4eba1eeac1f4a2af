#pragma once
// The base of a service that a product offers through its local message server; it adds
// nothing to CBaseCore.
#include "CBaseCore.h"

class CBaseService : public CBaseCore {
 public:
  CBaseService() = default;
  ~CBaseService() override;
};
