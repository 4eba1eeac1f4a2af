/*
 * Turns registry state into queued reply closures for one operation. Create opens an eventfd
 * counter inside an epoll set, and browses and resolutions also get an inotify watch on the
 * registry folder. Each Start method does one thing: it adds a record (registration), takes a
 * first snapshot through Rescan (browse, resolution), or answers at once (query). Every reply goes
 * into fPending and bumps the counter, so the epoll descriptor turns readable. Process clears the
 * counter and the watch, rescans if the folder changed, and runs the replies in queue order.
 */
#include "DNSServiceOperation.h"

#include <arpa/inet.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

namespace {

// Lifetime in seconds sent with the loopback answer.
constexpr uint32_t kLoopbackTTL = 120;

bool AddToPollSet(int pollSet, int fd) {
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = fd;
  return ::epoll_ctl(pollSet, EPOLL_CTL_ADD, fd, &event) == 0;
}

// The name is taken by value so one trailing dot can be dropped. For example, "MyBox.local." with
// host name "mybox" matches host + ".local" ignoring case.
bool IsThisHost(std::string name) {
  if (!name.empty() && name.back() == '.') name.pop_back();
  const std::string host = DNSServiceRegistry::HostName();
  return DNSServiceRegistry::SameName(name, host) || DNSServiceRegistry::SameName(name, host + ".local") ||
         DNSServiceRegistry::SameName(name, "localhost");
}

}  // namespace

// On failure the destructor of the partly built object closes whichever descriptors were already
// opened.
_DNSServiceRef_t* _DNSServiceRef_t::Create(Kind kind, DNSServiceErrorType* error) {
  auto* operation = new _DNSServiceRef_t(kind);
  *error = operation->OpenDescriptors();
  if (*error != kDNSServiceErr_NoError) {
    delete operation;
    return nullptr;
  }
  return operation;
}

_DNSServiceRef_t::~_DNSServiceRef_t() {
  // A registration only has a record to withdraw when Add handed it a lock descriptor. Removing
  // the file also wakes the watchers of other operations with IN_DELETE.
  if (fKind == Kind::kRegister && fRecordLock >= 0) DNSServiceRegistry::Remove(fRecord, fRecordLock);
  for (int fd : {fPollSet, fWatch, fEvents}) {
    if (fd >= 0) ::close(fd);
  }
}

DNSServiceErrorType _DNSServiceRef_t::OpenDescriptors() {
  std::string folder;
  // The folder is checked first, so every kind of operation, a plain connection included, fails
  // with the registry's error when the folder is refused.
  if (DNSServiceErrorType err = DNSServiceRegistry::Folder(&folder)) return err;
  fEvents = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  fPollSet = ::epoll_create1(EPOLL_CLOEXEC);
  if (fEvents < 0 || fPollSet < 0 || !AddToPollSet(fPollSet, fEvents)) return kDNSServiceErr_NoMemory;
  if (fKind == Kind::kBrowse || fKind == Kind::kResolve) {
    fWatch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Add publishes by rename (IN_MOVED_TO), and withdrawn or stale records are unlinked
    // (IN_DELETE). These events are enough to notice every change in the set of services.
    if (fWatch < 0 ||
        ::inotify_add_watch(fWatch, folder.c_str(), IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ONLYDIR) < 0 ||
        !AddToPollSet(fPollSet, fWatch)) {
      return kDNSServiceErr_NoMemory;
    }
  }
  return kDNSServiceErr_NoError;
}

// Each queued reply adds one to the counter, which keeps the epoll set readable until Process
// reads it.
void _DNSServiceRef_t::Queue(Reply reply) {
  fPending.push_back(std::move(reply));
  const uint64_t one = 1;
  ssize_t written;
  do {
    written = ::write(fEvents, &one, sizeof one);
  } while (written < 0 && errno == EINTR);
}

// The watch is read until empty so it stops signalling. The event contents are ignored because any
// change leads to a full Rescan.
bool _DNSServiceRef_t::DrainWatch() {
  if (fWatch < 0) return false;
  bool any = false;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fWatch, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    any = true;
  }
  return any;
}

DNSServiceErrorType _DNSServiceRef_t::StartRegister(DNSServiceRecord record, DNSServiceRegisterReply callBack,
                                                    void* context) {
  fRecord = std::move(record);
  // Add may rename the record, for example to "Printer (2)", so the name for the reply is copied
  // only after Add returns.
  if (DNSServiceErrorType err = DNSServiceRegistry::Add(fRecord, &fRecordLock)) return err;
  if (callBack != nullptr) {
    // The strings are copied into the closure so their c_str pointers stay valid while the
    // callback runs, after fRecord may have changed.
    const std::string name = fRecord.name, type = fRecord.type, domain = fRecord.domain;
    Queue([this, callBack, context, name, type, domain](DNSServiceFlags more) {
      callBack(this, more | kDNSServiceFlagsAdd, kDNSServiceErr_NoError, name.c_str(), type.c_str(), domain.c_str(),
               context);
    });
  }
  return kDNSServiceErr_NoError;
}

DNSServiceErrorType _DNSServiceRef_t::StartBrowse(const std::string& type, const std::string& domain,
                                                  DNSServiceBrowseReply callBack, void* context) {
  fType = type;
  fDomain = domain;
  fBrowseReply = callBack;
  fContext = context;
  // fKnown starts empty, so this first scan reports every live match as added.
  return Rescan();
}

DNSServiceErrorType _DNSServiceRef_t::StartResolve(const std::string& name, const std::string& type,
                                                   const std::string& domain, DNSServiceResolveReply callBack,
                                                   void* context) {
  fName = name;
  fType = type;
  fDomain = domain;
  fResolveReply = callBack;
  fContext = context;
  return Rescan();
}

DNSServiceErrorType _DNSServiceRef_t::StartQuery(const std::string& fullname, uint16_t rrtype, uint16_t rrclass,
                                                 uint32_t interfaceIndex, DNSServiceQueryRecordReply callBack,
                                                 void* context) {
  // Only an A query of class IN for this host gets an answer, 4 bytes of rdata. Every other query
  // gets a queued NoSuchRecord reply, and the call itself still succeeds.
  if (rrtype == kDNSServiceType_A && rrclass == kDNSServiceClass_IN && IsThisHost(fullname)) {
    Queue([=, this](DNSServiceFlags more) {
      const uint8_t loopback[4] = {127, 0, 0, 1};
      callBack(this, more | kDNSServiceFlagsAdd, interfaceIndex, kDNSServiceErr_NoError, fullname.c_str(), rrtype,
               rrclass, sizeof loopback, loopback, kLoopbackTTL, context);
    });
  } else {
    Queue([=, this](DNSServiceFlags more) {
      callBack(this, more, interfaceIndex, kDNSServiceErr_NoSuchRecord, fullname.c_str(), rrtype, rrclass, 0, nullptr,
               0, context);
    });
  }
  return kDNSServiceErr_NoError;
}

// Matches are keyed by record file, so two services with equal names but different files are
// tracked as separate entries.
DNSServiceErrorType _DNSServiceRef_t::Rescan() {
  std::vector<DNSServiceRecord> live;
  if (DNSServiceErrorType err = DNSServiceRegistry::List(&live)) return err;
  std::map<std::string, DNSServiceRecord> matching;
  for (DNSServiceRecord& record : live) {
    if (!DNSServiceRegistry::SameName(record.type, fType) || !DNSServiceRegistry::SameName(record.domain, fDomain))
      continue;
    if (fKind == Kind::kResolve && !DNSServiceRegistry::SameName(record.name, fName)) continue;
    matching.emplace(record.file, std::move(record));
  }

  if (fKind == Kind::kResolve) {
    // A resolution reports once. After that, later changes are ignored, and with no match yet it
    // waits for the next watch event.
    if (fResolved || matching.empty()) return kDNSServiceErr_NoError;
    fResolved = true;
    // With several matches, the one whose file path sorts first is reported.
    const DNSServiceRecord found = matching.begin()->second;
    Queue([this, found](DNSServiceFlags more) {
      char fullname[kDNSServiceMaxDomainName];
      // When the full name does not fit, the callback gets an empty string.
      if (DNSServiceConstructFullName(fullname, found.name.c_str(), found.type.c_str(), found.domain.c_str()) != 0)
        fullname[0] = '\0';
      fResolveReply(this, more, kDNSServiceInterfaceIndexLocalOnly, kDNSServiceErr_NoError, fullname,
                    found.host.c_str(), htons(found.port), static_cast<uint16_t>(found.txt.size()),
                    reinterpret_cast<const unsigned char*>(found.txt.data()), fContext);
    });
    return kDNSServiceErr_NoError;
  }

  // Browse: report what appeared, then what went away.
  for (const auto& [file, record] : matching) {
    // A file not seen in the last scan is reported as added. A known file that is now missing is
    // reported without kDNSServiceFlagsAdd, meaning it went away.
    if (fKnown.count(file) != 0) continue;
    Queue([this, record = record](DNSServiceFlags more) {
      fBrowseReply(this, more | kDNSServiceFlagsAdd, kDNSServiceInterfaceIndexLocalOnly, kDNSServiceErr_NoError,
                   record.name.c_str(), record.type.c_str(), record.domain.c_str(), fContext);
    });
  }
  for (const auto& [file, record] : fKnown) {
    if (matching.count(file) != 0) continue;
    Queue([this, record = record](DNSServiceFlags more) {
      fBrowseReply(this, more, kDNSServiceInterfaceIndexLocalOnly, kDNSServiceErr_NoError, record.name.c_str(),
                   record.type.c_str(), record.domain.c_str(), fContext);
    });
  }
  // The current matches become the baseline for the next comparison.
  fKnown = std::move(matching);
  return kDNSServiceErr_NoError;
}

DNSServiceErrorType _DNSServiceRef_t::Process() {
  uint64_t count = 0;
  // Clearing the counter first lets any reply that Rescan queues below bump it again. The closing
  // read then clears that as well.
  while (::read(fEvents, &count, sizeof count) < 0 && errno == EINTR) {
  }
  if (DrainWatch()) {
    if (DNSServiceErrorType err = Rescan()) return err;
  }
  while (!fPending.empty()) {
    Reply reply = std::move(fPending.front());
    fPending.pop_front();
    // Every reply except the last gets kDNSServiceFlagsMoreComing. With three queued replies the
    // flags are 1, 1, 0.
    reply(fPending.empty() ? DNSServiceFlags{0} : DNSServiceFlags{kDNSServiceFlagsMoreComing});
  }
  // Nothing is left waiting: the descriptor turns readable again only for new replies.
  while (::read(fEvents, &count, sizeof count) < 0 && errno == EINTR) {
  }
  return kDNSServiceErr_NoError;
}
