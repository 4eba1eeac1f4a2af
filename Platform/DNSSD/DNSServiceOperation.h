#pragma once
// One DNS-SD operation (the object behind a DNSServiceRef): a connection, a registration,
// a browse, a resolution or a record query.
//
// Replies wait in a queue until DNSServiceProcessResult runs them. The descriptor handed
// out is an epoll set over an event counter (replies are queued) and, for browses and
// resolutions, an inotify watch of the registry folder (the set of services changed).
#include <deque>
#include <functional>
#include <map>
#include <string>

#include "DNSServiceDiscovery.h"
#include "DNSServiceRegistry.h"

struct _DNSServiceRef_t {
 public:
  enum class Kind { kConnection, kRegister, kBrowse, kResolve, kQuery };

  // A new operation with its descriptors; null when they cannot be made.
  static _DNSServiceRef_t* Create(Kind kind, DNSServiceErrorType* error);
  ~_DNSServiceRef_t();
  _DNSServiceRef_t(const _DNSServiceRef_t&) = delete;
  _DNSServiceRef_t& operator=(const _DNSServiceRef_t&) = delete;

  DNSServiceErrorType StartRegister(DNSServiceRecord record, DNSServiceRegisterReply callBack, void* context);
  DNSServiceErrorType StartBrowse(const std::string& type, const std::string& domain, DNSServiceBrowseReply callBack,
                                  void* context);
  DNSServiceErrorType StartResolve(const std::string& name, const std::string& type, const std::string& domain,
                                   DNSServiceResolveReply callBack, void* context);
  DNSServiceErrorType StartQuery(const std::string& fullname, uint16_t rrtype, uint16_t rrclass,
                                 uint32_t interfaceIndex, DNSServiceQueryRecordReply callBack, void* context);

  int SockFD() const { return fPollSet; }
  // Picks up changes of the registry and runs the queued replies.
  DNSServiceErrorType Process();

 private:
  explicit _DNSServiceRef_t(Kind kind) : fKind(kind) {}
  using Reply = std::function<void(DNSServiceFlags moreComing)>;

  DNSServiceErrorType OpenDescriptors();
  void Queue(Reply reply);
  bool DrainWatch();
  DNSServiceErrorType Rescan();

  Kind fKind;
  int fEvents = -1;
  int fWatch = -1;
  int fPollSet = -1;
  std::deque<Reply> fPending;

  // Registration.
  DNSServiceRecord fRecord;
  int fRecordLock = -1;

  // Browse and resolution: what is looked for, and what was reported.
  std::string fName;
  std::string fType;
  std::string fDomain;
  void* fContext = nullptr;
  DNSServiceBrowseReply fBrowseReply = nullptr;
  DNSServiceResolveReply fResolveReply = nullptr;
  std::map<std::string, DNSServiceRecord> fKnown;  // by record file
  bool fResolved = false;
};
