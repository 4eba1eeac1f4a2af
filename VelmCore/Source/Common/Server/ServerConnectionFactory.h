#pragma once
// Makes CServerConnection objects for the local message server.
#include "VelmCore/CBaseConnectionFactory.h"

class CServerConnectionFactory : public CBaseConnectionFactory {
 public:
  CServerConnectionFactory() = default;
  ~CServerConnectionFactory() override;

  CBaseConnection* CreateInstance() override;
};
