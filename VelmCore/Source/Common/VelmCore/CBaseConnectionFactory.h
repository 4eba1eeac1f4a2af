#pragma once
// Makes the connections of a local message server.
#include "CBaseCore.h"

class CBaseConnection;

class CBaseConnectionFactory : public CBaseCore {
 public:
  CBaseConnectionFactory() = default;
  ~CBaseConnectionFactory() override;

  // A new connection (count 1, handed to the caller).
  virtual CBaseConnection* CreateInstance() = 0;
};
