#pragma once
// The concrete local message server.
#include "VelmCore/CBaseServer.h"

class CServer : public CBaseServer {
 public:
  CServer() = default;
  ~CServer() override;
};
