#pragma once
// DNS Service Discovery for services on this machine.
//
// Services are kept in a registry shared by the processes of one user on this machine
// ($XDG_RUNTIME_DIR/velm-dnssd, else $XDG_CACHE_HOME/velm-dnssd; mode 0700, owned by the
// user, or refused with a line in the system log).
// No daemon is needed: a registration lives as long as its reference and vanishes when the
// registering process ends. Every service is reachable on this machine only, whichever
// interface index it was registered with.
//
// The calling pattern is the usual one: start an operation, wait until the descriptor of
// DNSServiceRefSockFD is readable, call DNSServiceProcessResult to run the reply callbacks
// on the calling thread, and deallocate the reference. Here DNSServiceProcessResult never
// blocks: it delivers the replies that are ready (possibly none). A reference is used by
// one thread at a time and must not be deallocated from inside its own callback.
#include <stdint.h>

typedef struct _DNSServiceRef_t* DNSServiceRef;
typedef uint32_t DNSServiceFlags;
typedef int32_t DNSServiceErrorType;
typedef int dnssd_sock_t;

enum : DNSServiceFlags {
  kDNSServiceFlagsMoreComing = 0x1,  // more replies follow at once
  kDNSServiceFlagsAdd = 0x2          // a service appeared (clear: it went away)
};

#define kDNSServiceInterfaceIndexAny 0u
#define kDNSServiceInterfaceIndexLocalOnly ((uint32_t)-1)

enum : uint16_t { kDNSServiceType_A = 1, kDNSServiceClass_IN = 1 };

enum : DNSServiceErrorType {
  kDNSServiceErr_NoError = 0,
  kDNSServiceErr_Unknown = -65537,
  kDNSServiceErr_NoSuchName = -65538,
  kDNSServiceErr_NoMemory = -65539,
  kDNSServiceErr_BadParam = -65540,
  kDNSServiceErr_BadReference = -65541,
  kDNSServiceErr_NameConflict = -65548,
  kDNSServiceErr_NoSuchRecord = -65554,
  kDNSServiceErr_ServiceNotRunning = -65563,
  kDNSServiceErr_Timeout = -65568
};

// Longest full name, with its terminating NUL.
#define kDNSServiceMaxDomainName 1009

typedef void (*DNSServiceRegisterReply)(DNSServiceRef sdRef, DNSServiceFlags flags, DNSServiceErrorType errorCode,
                                        const char* name, const char* regtype, const char* domain, void* context);
typedef void (*DNSServiceBrowseReply)(DNSServiceRef sdRef, DNSServiceFlags flags, uint32_t interfaceIndex,
                                      DNSServiceErrorType errorCode, const char* serviceName, const char* regtype,
                                      const char* replyDomain, void* context);
typedef void (*DNSServiceResolveReply)(DNSServiceRef sdRef, DNSServiceFlags flags, uint32_t interfaceIndex,
                                       DNSServiceErrorType errorCode, const char* fullname, const char* hosttarget,
                                       uint16_t port, uint16_t txtLen, const unsigned char* txtRecord, void* context);
typedef void (*DNSServiceQueryRecordReply)(DNSServiceRef sdRef, DNSServiceFlags flags, uint32_t interfaceIndex,
                                           DNSServiceErrorType errorCode, const char* fullname, uint16_t rrtype,
                                           uint16_t rrclass, uint16_t rdlen, const void* rdata, uint32_t ttl,
                                           void* context);

extern "C" {

// A connection to the registry; it checks that the registry folder can be used and has
// nothing to process.
__attribute__((visibility("default"))) DNSServiceErrorType DNSServiceCreateConnection(DNSServiceRef* sdRef);

// Publishes name (null or empty: this machine's host name) of type regtype ("_app._tcp")
// in domain (null or empty: "local.") on host (null: this machine) at port (network byte
// order) with a TXT record. A name already taken by a live service of the same type and
// domain becomes "name (2)", "name (3)", ...; the reply tells the name used.
__attribute__((visibility("default"))) DNSServiceErrorType DNSServiceRegister(
    DNSServiceRef* sdRef, DNSServiceFlags flags, uint32_t interfaceIndex, const char* name, const char* regtype,
    const char* domain, const char* host, uint16_t port, uint16_t txtLen, const void* txtRecord,
    DNSServiceRegisterReply callBack, void* context);

// Reports every live service of regtype in domain, then each one that appears or goes away
// while the browse runs.
__attribute__((visibility("default"))) DNSServiceErrorType DNSServiceBrowse(
    DNSServiceRef* sdRef, DNSServiceFlags flags, uint32_t interfaceIndex, const char* regtype, const char* domain,
    DNSServiceBrowseReply callBack, void* context);

// Reports the full name, host, port (network byte order) and TXT record of one service,
// as soon as a live service of that name, type and domain exists.
__attribute__((visibility("default"))) DNSServiceErrorType DNSServiceResolve(
    DNSServiceRef* sdRef, DNSServiceFlags flags, uint32_t interfaceIndex, const char* name, const char* regtype,
    const char* domain, DNSServiceResolveReply callBack, void* context);

// Answers address (A, class IN) queries for this machine's host name and "localhost" with
// 127.0.0.1; any other query is answered with kDNSServiceErr_NoSuchRecord.
__attribute__((visibility("default"))) DNSServiceErrorType DNSServiceQueryRecord(
    DNSServiceRef* sdRef, DNSServiceFlags flags, uint32_t interfaceIndex, const char* fullname, uint16_t rrtype,
    uint16_t rrclass, DNSServiceQueryRecordReply callBack, void* context);

// The descriptor that becomes readable when replies are ready; -1 for a null reference.
__attribute__((visibility("default"))) dnssd_sock_t DNSServiceRefSockFD(DNSServiceRef sdRef);
// Runs the callbacks of the replies that are ready, in order.
__attribute__((visibility("default"))) DNSServiceErrorType DNSServiceProcessResult(DNSServiceRef sdRef);
// Ends the operation; a registration is withdrawn.
__attribute__((visibility("default"))) void DNSServiceRefDeallocate(DNSServiceRef sdRef);

// "<name>.<regtype>.<domain>." with dots and backslashes in the name escaped; fullName
// holds at least kDNSServiceMaxDomainName bytes. 0, or -1 when the result does not fit.
__attribute__((visibility("default"))) int DNSServiceConstructFullName(char* fullName, const char* service,
                                                                       const char* regtype, const char* domain);
}
