/*
 * Fills a record's fixed-size text fields. The constructor sets name, type and domain, SetResolved
 * stores what a resolution found, and the two setters let the owning service replace host and
 * address.
 */
#include "BaseNetServiceRec.h"

#include <cstring>

namespace {

// Copies at most N - 1 bytes and zeroes the rest, so the field is always terminated. A 1,500-byte
// text in a 1,024-byte field keeps 1,023 bytes.
template <size_t N>
void CopyText(char (&field)[N], const char* text) {
  if (text == nullptr) {
    field[0] = '\0';
    return;
  }
  // Cut to the field, and the rest of it zeroed.
  const size_t length = ::strnlen(text, N - 1);
  std::memcpy(field, text, length);
  std::memset(field + length, 0, N - length);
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
