#pragma once
// One service that a net service found or published: its name, type and domain, and what
// resolving it filled in (full name, host, address and port). Reference-counted; the text
// fields are NUL-terminated UTF-8 of fixed size.
#include <cstdint>

#include "VelmCore/CBaseCore.h"

class BaseNetServiceRec : public CBaseCore {
 public:
  static constexpr size_t kTextSize = 1024;
  static constexpr size_t kAddressSize = 64;

  BaseNetServiceRec() = default;
  // A record with the given texts (each cut to fit); null texts leave the field empty.
  BaseNetServiceRec(const char* name, const char* type, const char* domain, uint32_t interfaceIndex);

  const char* GetName() const { return fName; }
  const char* GetType() const { return fType; }
  const char* GetDomain() const { return fDomain; }
  const char* GetFullName() const { return fFullName; }
  const char* GetHostTarget() const { return fHostTarget; }
  const char* GetIPv4Address() const { return fIPv4; }
  uint32_t GetInterfaceIndex() const { return fInterfaceIndex; }
  uint16_t GetPort() const { return fPort; }

  // What a resolution found; port in host byte order.
  void SetResolved(uint32_t interfaceIndex, const char* fullName, const char* hostTarget, uint16_t port);
  void SetHostTarget(const char* hostTarget);
  void SetIPv4Address(const char* address);

 private:
  char fName[kTextSize] = {};
  char fType[kTextSize] = {};
  char fDomain[kTextSize] = {};
  char fFullName[kTextSize] = {};
  char fHostTarget[kTextSize] = {};
  char fIPv4[kAddressSize] = {};
  uint32_t fInterfaceIndex = 0;
  uint16_t fPort = 0;
};
