/*
 * Implements DNS-SD C entry points on top of _DNSServiceRef_t operations and the naming rules of
 * DNSServiceRegistry. Each starting call checks its arguments, clears *sdRef first so that a
 * failed call leaves a null reference, and goes through Begin. Begin creates an operation of the
 * right kind, runs its start step and hands the operation out only when both succeed. A started
 * reference is then polled through DNSServiceRefSockFD and DNSServiceProcessResult and freed with
 * DNSServiceRefDeallocate. DNSServiceConstructFullName builds an escaped service.type.domain name
 * into the caller's buffer.
 */
#include "DNSServiceDiscovery.h"

#include <arpa/inet.h>

#include <cstring>
#include <string>

#include "DNSServiceOperation.h"
#include "DNSServiceRegistry.h"

namespace {

// The longest instance name: one DNS label.
constexpr size_t kMaxServiceName = 63;

using Kind = _DNSServiceRef_t::Kind;

// Create reports its failure through err; if the start step fails, the operation is deleted and
// *sdRef keeps the null the caller set.
template <class Start>
DNSServiceErrorType Begin(DNSServiceRef* sdRef, Kind kind, Start start) {
  DNSServiceErrorType err = kDNSServiceErr_NoError;
  _DNSServiceRef_t* operation = _DNSServiceRef_t::Create(kind, &err);
  if (operation == nullptr) return err;
  err = start(operation);
  if (err != kDNSServiceErr_NoError) {
    delete operation;
    return err;
  }
  *sdRef = operation;
  return kDNSServiceErr_NoError;
}

// Example: "My.Printer" becomes "My\.Printer", and a backslash is doubled.
void AppendEscapedLabel(std::string& out, const char* label) {
  for (const char* c = label; *c != '\0'; ++c) {
    if (*c == '.' || *c == '\\') out += '\\';
    out += *c;
  }
}

}  // namespace

DNSServiceErrorType DNSServiceCreateConnection(DNSServiceRef* sdRef) {
  if (sdRef == nullptr) return kDNSServiceErr_BadParam;
  *sdRef = nullptr;
  // A connection has no start step; it only needs the operation to be created.
  return Begin(sdRef, Kind::kConnection, [](_DNSServiceRef_t*) { return kDNSServiceErr_NoError; });
}

DNSServiceErrorType DNSServiceRegister(DNSServiceRef* sdRef, DNSServiceFlags, uint32_t interfaceIndex,
                                       const char* name, const char* regtype, const char* domain, const char* host,
                                       uint16_t port, uint16_t txtLen, const void* txtRecord,
                                       DNSServiceRegisterReply callBack, void* context) {
  if (sdRef == nullptr) return kDNSServiceErr_BadParam;
  *sdRef = nullptr;
  DNSServiceRecord record;
  // The flags are ignored; a type that NormalizeType rejects fails with BadParam before anything
  // is created.
  if (!DNSServiceRegistry::NormalizeType(regtype, &record.type)) return kDNSServiceErr_BadParam;
  if (txtLen > 0 && txtRecord == nullptr) return kDNSServiceErr_BadParam;
  // The length limit is checked after the default, so a long host name also fails.
  record.name = (name != nullptr && name[0] != '\0') ? name : DNSServiceRegistry::HostName();
  if (record.name.size() > kMaxServiceName) return kDNSServiceErr_BadParam;
  record.domain = DNSServiceRegistry::NormalizeDomain(domain);
  record.host = (host != nullptr && host[0] != '\0') ? host : DNSServiceRegistry::HostTarget();
  // The port arrives in network byte order and is stored in host order.
  record.port = ntohs(port);
  record.interfaceIndex = interfaceIndex;
  if (txtLen > 0) record.txt.assign(static_cast<const char*>(txtRecord), txtLen);
  // The lambda captures record by reference and moves it out, which works because Begin calls it
  // before returning.
  return Begin(sdRef, Kind::kRegister, [&](_DNSServiceRef_t* operation) {
    return operation->StartRegister(std::move(record), callBack, context);
  });
}

DNSServiceErrorType DNSServiceBrowse(DNSServiceRef* sdRef, DNSServiceFlags, uint32_t, const char* regtype,
                                     const char* domain, DNSServiceBrowseReply callBack, void* context) {
  if (sdRef == nullptr) return kDNSServiceErr_BadParam;
  *sdRef = nullptr;
  std::string type;
  // Browsing needs a callback; flags and the interface index are ignored.
  if (callBack == nullptr || !DNSServiceRegistry::NormalizeType(regtype, &type)) return kDNSServiceErr_BadParam;
  const std::string normalizedDomain = DNSServiceRegistry::NormalizeDomain(domain);
  return Begin(sdRef, Kind::kBrowse, [&](_DNSServiceRef_t* operation) {
    return operation->StartBrowse(type, normalizedDomain, callBack, context);
  });
}

DNSServiceErrorType DNSServiceResolve(DNSServiceRef* sdRef, DNSServiceFlags, uint32_t, const char* name,
                                      const char* regtype, const char* domain, DNSServiceResolveReply callBack,
                                      void* context) {
  if (sdRef == nullptr) return kDNSServiceErr_BadParam;
  *sdRef = nullptr;
  std::string type;
  // Resolving also needs a non-empty instance name.
  if (callBack == nullptr || name == nullptr || name[0] == '\0' || !DNSServiceRegistry::NormalizeType(regtype, &type))
    return kDNSServiceErr_BadParam;
  const std::string normalizedDomain = DNSServiceRegistry::NormalizeDomain(domain);
  return Begin(sdRef, Kind::kResolve, [&](_DNSServiceRef_t* operation) {
    return operation->StartResolve(name, type, normalizedDomain, callBack, context);
  });
}

DNSServiceErrorType DNSServiceQueryRecord(DNSServiceRef* sdRef, DNSServiceFlags, uint32_t interfaceIndex,
                                          const char* fullname, uint16_t rrtype, uint16_t rrclass,
                                          DNSServiceQueryRecordReply callBack, void* context) {
  if (sdRef == nullptr) return kDNSServiceErr_BadParam;
  *sdRef = nullptr;
  // The full name, type and class go to StartQuery without normalization.
  if (callBack == nullptr || fullname == nullptr || fullname[0] == '\0') return kDNSServiceErr_BadParam;
  return Begin(sdRef, Kind::kQuery, [&](_DNSServiceRef_t* operation) {
    return operation->StartQuery(fullname, rrtype, rrclass, interfaceIndex, callBack, context);
  });
}

// A null reference has no socket and gives -1.
dnssd_sock_t DNSServiceRefSockFD(DNSServiceRef sdRef) { return sdRef ? sdRef->SockFD() : -1; }

DNSServiceErrorType DNSServiceProcessResult(DNSServiceRef sdRef) {
  // A null reference fails with BadReference instead of being dereferenced.
  return sdRef ? sdRef->Process() : kDNSServiceErr_BadReference;
}

void DNSServiceRefDeallocate(DNSServiceRef sdRef) { delete sdRef; }

int DNSServiceConstructFullName(char* fullName, const char* service, const char* regtype, const char* domain) {
  // Example: service "My.Printer" and regtype "_ipp._tcp" give "My\.Printer._ipp._tcp." followed
  // by the normalized domain.
  if (fullName == nullptr || regtype == nullptr) return -1;
  std::string text;
  if (service != nullptr && service[0] != '\0') {
    AppendEscapedLabel(text, service);
    text += '.';
  }
  text += regtype;
  if (text.back() != '.') text += '.';
  text += DNSServiceRegistry::NormalizeDomain(domain);
  // The name and its terminator must fit in kDNSServiceMaxDomainName bytes; the caller's buffer
  // needs that size.
  if (text.size() >= kDNSServiceMaxDomainName) return -1;
  std::memcpy(fullName, text.c_str(), text.size() + 1);
  return 0;
}
