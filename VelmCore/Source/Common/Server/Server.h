#pragma once
// The concrete local message server.
#include "VelmCore/CBaseServer.h"

class VELM_EXPORT CServer : public CBaseServer {
 public:
  CServer() = default;
  ~CServer() override;
};
