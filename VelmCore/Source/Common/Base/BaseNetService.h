#pragma once
// A TCP service published with DNS Service Discovery, or a lookup of services that other
// processes published: browse the type in the domain, pick a record by name, resolve it.
//
// Statuses are 0 or DNS-SD error codes (negative); -1 means that a browse heard nothing.
// Browsing waits at most 100 ms; registration, resolution and the address query wait at
// most kReplyTimeoutMs each (kDNSServiceErr_Timeout after that). Used by one thread at a
// time; reply callbacks run on the calling thread.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>
#include <DNSSD/DNSServiceDiscovery.h>

#include <cstdint>

#include "BaseNetServiceRec.h"
#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmErrorStatus.h"

class BaseNetService : public CBaseCore {
 public:
  static constexpr int kBrowseTimeoutMs = 100;
  static constexpr int kReplyTimeoutMs = 5000;
  static constexpr VelmErrorStatus kNothingHeard = -1;

  BaseNetService();
  ~BaseNetService() override;

  void SetDomain(CFStringRef domain);
  void SetType(CFStringRef type);
  void SetName(CFStringRef name);
  // Stores the five values (strings retained); 0.
  VelmErrorStatus Init(CFStringRef domain, CFStringRef name, CFStringRef type, UInt16 port, bool localOnly);

  // Registers the service; it stays published until this object is destroyed.
  VelmErrorStatus Publish();
  // Adds the services of the type and domain heard within 100 ms to the records.
  VelmErrorStatus Browse();
  // Resolves the current record: its port, host and IPv4 address.
  VelmErrorStatus Resolve();

  // The first record whose name is exactly the text (case counts), borrowed, or null.
  BaseNetServiceRec* FindServiceWithName(const char* name) const;
  BaseNetServiceRec* FindServiceWithName(CFStringRef name) const;
  void SetCurrentServiceRec(BaseNetServiceRec* record);
  BaseNetServiceRec* GetCurrentServiceRec() const { return fCurrent.get(); }

  CFIndex GetRecordCount() const;
  BaseNetServiceRec* GetRecord(CFIndex index) const;
  SInt32 GetLastError() const { return fLastError; }
  bool IsPublished() const { return fRegistration != nullptr; }

  // Logs how the current record's resolution went.
  void PrintResult() const;
  // True when the reference's descriptor turns readable within the time.
  static bool waitToRead(DNSServiceRef reference, int milliseconds);

  static void RegisterCB(DNSServiceRef, DNSServiceFlags, DNSServiceErrorType errorCode, const char* name,
                         const char* regtype, const char* domain, void* context);
  static void BrowseReplyCB(DNSServiceRef, DNSServiceFlags, uint32_t interfaceIndex, DNSServiceErrorType errorCode,
                            const char* serviceName, const char* regtype, const char* replyDomain, void* context);
  static void ResolveCB(DNSServiceRef, DNSServiceFlags, uint32_t interfaceIndex, DNSServiceErrorType errorCode,
                        const char* fullname, const char* hosttarget, uint16_t port, uint16_t txtLen,
                        const unsigned char* txtRecord, void* context);
  static void QueryCB(DNSServiceRef, DNSServiceFlags, uint32_t interfaceIndex, DNSServiceErrorType errorCode,
                      const char* fullname, uint16_t rrtype, uint16_t rrclass, uint16_t rdlen, const void* rdata,
                      uint32_t ttl, void* context);

 private:
  uint32_t InterfaceIndex() const;
  void AppendRecord(BaseNetServiceRec* record);
  // Processes replies of reference until one of this object's callbacks ran, at most
  // milliseconds; kDNSServiceErr_Timeout when none did.
  VelmErrorStatus AwaitReply(DNSServiceRef reference, int milliseconds);

  DNSServiceRef fRegistration = nullptr;
  SInt32 fLastError = 0;
  CFRef<CFStringRef> fDomain;
  CFRef<CFStringRef> fType;
  CFRef<CFStringRef> fName;
  UInt16 fPort = 0;
  bool fLocalOnly = false;
  CFRef<CFMutableArrayRef> fRecords;
  CoreRef<BaseNetServiceRec> fCurrent;
  unsigned fReplies = 0;  // callbacks run so far
};
