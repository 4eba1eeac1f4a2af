#include "BaseNetServiceRec.h"

#include <cstring>

namespace {

template <size_t N>
void CopyText(char (&field)[N], const char* text) {
  if (text == nullptr) {
    field[0] = '\0';
    return;
  }
  std::strncpy(field, text, N - 1);
  field[N - 1] = '\0';
}

}  // namespace

BaseNetServiceRec::BaseNetServiceRec(const char* name, const char* type, const char* domain,
                                     uint32_t interfaceIndex)
    : fInterfaceIndex(interfaceIndex) {
  CopyText(fName, name);
  CopyText(fType, type);
  CopyText(fDomain, domain);
}

void BaseNetServiceRec::SetResolved(uint32_t interfaceIndex, const char* fullName, const char* hostTarget,
                                    uint16_t port) {
  fInterfaceIndex = interfaceIndex;
  CopyText(fFullName, fullName);
  CopyText(fHostTarget, hostTarget);
  fPort = port;
}

void BaseNetServiceRec::SetHostTarget(const char* hostTarget) { CopyText(fHostTarget, hostTarget); }

void BaseNetServiceRec::SetIPv4Address(const char* address) { CopyText(fIPv4, address); }
