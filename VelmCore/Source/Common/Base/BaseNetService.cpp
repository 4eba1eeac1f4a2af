/*
 * Drives DNS-SD for one service: Publish registers it, Browse collects records of a type, and
 * Resolve fills the current record's host, port and IPv4 address. Every request reports through a
 * static callback that gets this object as context. The callback counts the reply in fReplies and,
 * on error, keeps the code in fLastError. AwaitReply and Browse tell that a reply came by
 * comparing fReplies with its value before the wait. fCurrent names the record that Resolve and
 * PrintResult work on, so RegisterCB or SetCurrentServiceRec must choose one before Resolve.
 */
#include "BaseNetService.h"

#include <arpa/inet.h>
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "VelmCore/VelmLog.h"
#include "VelmCore/VelmSocket.h"
#include "VelmCore/VelmUtilsStrings.h"

namespace {

// One less than the record's text size, so a string cut here still fits a record field together
// with its terminator.
constexpr size_t kMaxText = BaseNetServiceRec::kTextSize - 1;
// Also the size of kEmptyTxt in Publish, so the length passed to DNSServiceRegister matches the
// buffer.
constexpr uint16_t kTxtLength = 2048;

// UTF-8 text of at most 1,023 bytes, cut at a character boundary; empty for null.
std::string ShortUTF8(CFStringRef string) {
  char* bytes = VelmUtilsGetUTF8StringCopy(string);
  if (bytes == nullptr) return std::string();
  std::string text(bytes);
  std::free(bytes);
  if (text.size() > kMaxText) {
    // Steps back over UTF-8 continuation bytes (10xxxxxx) until the cut lands on a lead byte,
    // which is then dropped with the rest. If bytes 1,022 to 1,024 form one three-byte character,
    // 1,023 is a continuation byte, so the cut moves to 1,022 and 1,022 bytes remain.
    size_t cut = kMaxText;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
  }
  return text;
}

void LogFailure(SInt32 err, CFStringRef message) { VelmLogWithParams(1, nullptr, err, message); }

BaseNetService* Self(void* context) { return static_cast<BaseNetService*>(context); }

using Clock = std::chrono::steady_clock;

// Clamps to zero once the deadline has passed. select then polls without blocking, and the
// callers' loops end.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

// The array holds its own reference to each record through CBaseCore::sArrayCallbacks, so the
// callbacks can drop their local reference right after appending.
BaseNetService::BaseNetService()
    : fRecords(CFRef<CFMutableArrayRef>::Adopt(CFArrayCreateMutable(nullptr, 0, &CBaseCore::sArrayCallbacks))) {}

BaseNetService::~BaseNetService() {
  // Only the registration outlives a call; Browse and Resolve release their references before they
  // return.
  if (fRegistration != nullptr) DNSServiceRefDeallocate(fRegistration);
}

void BaseNetService::SetDomain(CFStringRef domain) { fDomain = CFRef<CFStringRef>(domain); }
void BaseNetService::SetType(CFStringRef type) { fType = CFRef<CFStringRef>(type); }
void BaseNetService::SetName(CFStringRef name) { fName = CFRef<CFStringRef>(name); }

VelmErrorStatus BaseNetService::Init(CFStringRef domain, CFStringRef name, CFStringRef type, UInt16 port,
                                     bool localOnly) {
  SetDomain(domain);
  SetName(name);
  SetType(type);
  fPort = port;
  fLocalOnly = localOnly;
  return kVelmNoErr;
}

uint32_t BaseNetService::InterfaceIndex() const {
  // localOnly confines registering, browsing and resolving to this machine; otherwise every
  // interface is used.
  return fLocalOnly ? kDNSServiceInterfaceIndexLocalOnly : kDNSServiceInterfaceIndexAny;
}

void BaseNetService::AppendRecord(BaseNetServiceRec* record) { CFArrayAppendValue(fRecords.get(), record); }

CFIndex BaseNetService::GetRecordCount() const { return CFArrayGetCount(fRecords.get()); }

BaseNetServiceRec* BaseNetService::GetRecord(CFIndex index) const {
  // An index out of range answers null instead of reaching CFArrayGetValueAtIndex.
  if (index < 0 || index >= GetRecordCount()) return nullptr;
  return static_cast<BaseNetServiceRec*>(
      const_cast<void*>(CFArrayGetValueAtIndex(fRecords.get(), index)));
}

bool BaseNetService::waitToRead(DNSServiceRef reference, int milliseconds) {
  const int fd = DNSServiceRefSockFD(reference);
  // An fd_set holds only descriptors below FD_SETSIZE, so a reference whose descriptor is outside
  // that range is treated as never readable.
  if (fd < 0 || fd >= FD_SETSIZE) return false;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  // The loop repeats only when a signal interrupted select (EINTR). Each pass recomputes the time
  // left against the fixed deadline, so retries do not lengthen the wait.
  for (;;) {
    const int left = MillisecondsLeft(deadline);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    // Splits milliseconds into seconds and microseconds: 2,500 ms gives {2, 500000}.
    timeval timeout{left / 1000, (left % 1000) * 1000};
    const int result = ::select(fd + 1, &readable, nullptr, nullptr, &timeout);
    if (result > 0) return true;
    if (result == 0 || errno != EINTR) return false;
  }
}

VelmErrorStatus BaseNetService::AwaitReply(DNSServiceRef reference, int milliseconds) {
  const unsigned before = fReplies;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  // Loops because processing a readable socket need not run one of this object's callbacks. Each
  // pass gets only the time left to the deadline, and a processing error ends the wait at once
  // with that code.
  while (fReplies == before) {
    if (!waitToRead(reference, MillisecondsLeft(deadline))) return kDNSServiceErr_Timeout;
    if (DNSServiceErrorType err = DNSServiceProcessResult(reference)) return err;
  }
  return kVelmNoErr;
}

VelmErrorStatus BaseNetService::Publish() {
  // ShortUTF8 turns a null name, type or domain into an empty string.
  const std::string name = ShortUTF8(fName.get());
  const std::string type = ShortUTF8(fType.get());
  const std::string domain = ShortUTF8(fDomain.get());
  static const char kEmptyTxt[kTxtLength] = {};  // 2,048 empty strings

  // Publishing again drops the earlier registration first, so at most one is held.
  if (fRegistration != nullptr) {
    DNSServiceRefDeallocate(fRegistration);
    fRegistration = nullptr;
  }
  // The port goes in network byte order, and this object rides along as the callback context.
  DNSServiceErrorType err =
      DNSServiceRegister(&fRegistration, 0, InterfaceIndex(), name.c_str(), type.c_str(), domain.c_str(), nullptr,
                         htons(fPort), kTxtLength, kEmptyTxt, &BaseNetService::RegisterCB, this);
  if (err != kDNSServiceErr_NoError) {
    LogFailure(err, CFSTR("BaseNetService::Publish DNSServiceRegister failed"));
    return err;
  }
  // Waits for RegisterCB, which makes the registered name the current record. A registration that
  // the callback reports as failed still counts as a reply, so the wait answers 0 and the code is
  // left in fLastError.
  err = AwaitReply(fRegistration, kReplyTimeoutMs);
  if (err != kDNSServiceErr_NoError) LogFailure(err, CFSTR("BaseNetService::Publish DNSServiceProcessResult failed"));
  return err;
}

VelmErrorStatus BaseNetService::Browse() {
  const std::string type = ShortUTF8(fType.get());
  const std::string domain = ShortUTF8(fDomain.get());

  DNSServiceRef connection = nullptr;
  if (DNSServiceErrorType err = DNSServiceCreateConnection(&connection)) return VELM_TRAIL(err);
  DNSServiceRef browse = nullptr;
  DNSServiceErrorType err = DNSServiceBrowse(&browse, 0, InterfaceIndex(), type.c_str(), domain.c_str(),
                                             &BaseNetService::BrowseReplyCB, this);
  if (err != kDNSServiceErr_NoError) {
    DNSServiceRefDeallocate(connection);
    return VELM_TRAIL(err);
  }

  // Replies that arrive within the time are processed; a wake-up without a reply waits on.
  VelmErrorStatus status = kNothingHeard;
  const unsigned before = fReplies;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kBrowseTimeoutMs);
  while (status == kNothingHeard && waitToRead(browse, MillisecondsLeft(deadline))) {
    err = DNSServiceProcessResult(browse);
    if (err != kDNSServiceErr_NoError) {
      LogFailure(err, CFSTR("BaseNetService::Browse DNSServiceProcessResult failed"));
      status = err;
    } else if (fReplies != before) {
      // An error reported inside BrowseReplyCB also counts as a reply, so it gives 0 here, with
      // the code in fLastError.
      status = kVelmNoErr;
    }
  }
  DNSServiceRefDeallocate(browse);
  DNSServiceRefDeallocate(connection);
  return status;
}

// Works in two stages. DNSServiceResolve fills the full name, host and port through ResolveCB.
// Then an A-record query on that host fills the IPv4 address through QueryCB, and it runs only
// when the first stage answered 0.
VelmErrorStatus BaseNetService::Resolve() {
  BaseNetServiceRec* record = fCurrent.get();
  if (record == nullptr) return VELM_TRAIL(kVelmErrBadParameter);

  VelmErrorStatus status = kVelmNoErr;
  DNSServiceRef reference = nullptr;
  status = DNSServiceResolve(&reference, 0, InterfaceIndex(), record->GetName(), record->GetType(),
                             record->GetDomain(), &BaseNetService::ResolveCB, this);
  if (status != kVelmNoErr) {
    LogFailure(status, CFSTR("BaseNetService::Resolve DNSServiceResolve failed"));
  } else {
    status = AwaitReply(reference, kReplyTimeoutMs);
    DNSServiceRefDeallocate(reference);
    reference = nullptr;
    if (status != kVelmNoErr) LogFailure(status, CFSTR("BaseNetService::Resolve DNSServiceProcessResult failed"));
  }

  if (status == kVelmNoErr) {
    // Uses the interface index that ResolveCB stored; kDNSServiceType_A asks for IPv4 addresses
    // only.
    status = DNSServiceQueryRecord(&reference, 0, record->GetInterfaceIndex(), record->GetHostTarget(),
                                   kDNSServiceType_A, kDNSServiceClass_IN, &BaseNetService::QueryCB, this);
    if (status != kVelmNoErr) {
      LogFailure(status, CFSTR("BaseNetService::Resolve DNSServiceQueryRecord failed"));
    } else {
      status = AwaitReply(reference, kReplyTimeoutMs);
      DNSServiceRefDeallocate(reference);
      if (status != kVelmNoErr) LogFailure(status, CFSTR("BaseNetService::Resolve DNSServiceProcessResult 2 failed"));
    }
  }

  // Without an address from the query, this machine's own address stands in. A failed
  // resolution keeps its status: the record then has no port to offer.
  char host[256] = {};
  // Also runs after a failed stage. gethostname gets one byte less than the buffer, so the zeroed
  // last byte always terminates the name.
  if (record->GetIPv4Address()[0] == '\0' && ::gethostname(host, sizeof host - 1) == 0 && host[0] != '\0') {
    char address[BaseNetServiceRec::kAddressSize] = {};
    const int found = VelmSocketGetAddrInfo(host, address);
    if (found == 0) {
      record->SetHostTarget(host);
      record->SetIPv4Address(address);
    }
    // An earlier failure wins; otherwise the address lookup's result becomes the status.
    if (status == kVelmNoErr) status = found;
  }

  PrintResult();
  return status;
}

void BaseNetService::PrintResult() const {
  const BaseNetServiceRec* record = fCurrent.get();
  if (record == nullptr) return;
  // A filled IPv4 address counts as success, whether it came from the query or from the local host
  // name.
  if (record->GetIPv4Address()[0] != '\0') {
    VelmLogWithParams(1, nullptr, 0, CFSTR("Service Publish succeeded: %s:%d"), record->GetHostTarget(),
                      static_cast<int>(fPort));
    VelmLogWithParams(3, nullptr, 0,
                      CFSTR("Connection Test URL: http://%s:%d Type this url into a web browser to test your "
                            "connection."),
                      record->GetIPv4Address(), static_cast<int>(fPort));
  } else {
    VelmLogWithParams(1, nullptr, 0, CFSTR("Service Publish failed: %s:%d"), record->GetName(),
                      static_cast<int>(fPort));
  }
}

BaseNetServiceRec* BaseNetService::FindServiceWithName(const char* name) const {
  if (name == nullptr) return nullptr;
  // Cut at kMaxText bytes, like the stored names, so an over-long name still matches its stored,
  // shortened form.
  const std::string wanted(name, ::strnlen(name, kMaxText));
  for (CFIndex i = 0; i < GetRecordCount(); ++i) {
    BaseNetServiceRec* record = GetRecord(i);
    if (wanted == record->GetName()) return record;
  }
  return nullptr;
}

BaseNetServiceRec* BaseNetService::FindServiceWithName(CFStringRef name) const {
  if (name == nullptr) return nullptr;
  // The temporary string lives until the call returns, so its c_str stays valid for the search.
  return FindServiceWithName(ShortUTF8(name).c_str());
}

// Retains the new record and releases the previous one; null clears the current record.
void BaseNetService::SetCurrentServiceRec(BaseNetServiceRec* record) { fCurrent = CoreRef<BaseNetServiceRec>(record); }

void BaseNetService::RegisterCB(DNSServiceRef, DNSServiceFlags, DNSServiceErrorType errorCode, const char* name,
                                const char* regtype, const char* domain, void* context) {
  BaseNetService* self = Self(context);
  // The reply is counted before anything else, so AwaitReply ends even on an error.
  ++self->fReplies;
  if (errorCode != kDNSServiceErr_NoError) {
    self->fLastError = errorCode;
    LogFailure(errorCode, CFSTR("BaseNetService::RegisterCB failed"));
    return;
  }
  // A successful registration is stored with interface index 0 and becomes the current record,
  // ready for Resolve.
  auto record = CoreRef<BaseNetServiceRec>::Adopt(new BaseNetServiceRec(name, regtype, domain, 0));
  self->AppendRecord(record.get());
  self->SetCurrentServiceRec(record.get());
}

void BaseNetService::BrowseReplyCB(DNSServiceRef, DNSServiceFlags, uint32_t interfaceIndex,
                                   DNSServiceErrorType errorCode, const char* serviceName, const char* regtype,
                                   const char* replyDomain, void* context) {
  BaseNetService* self = Self(context);
  // Flags are not read, so each successful reply appends a new record. A name can then appear more
  // than once, and FindServiceWithName answers the first.
  ++self->fReplies;
  if (errorCode != kDNSServiceErr_NoError) {
    self->fLastError = errorCode;
    LogFailure(errorCode, CFSTR("BaseNetService::BrowseReplyCB failed"));
    return;
  }
  auto record =
      CoreRef<BaseNetServiceRec>::Adopt(new BaseNetServiceRec(serviceName, regtype, replyDomain, interfaceIndex));
  self->AppendRecord(record.get());
}

void BaseNetService::ResolveCB(DNSServiceRef, DNSServiceFlags, uint32_t interfaceIndex,
                               DNSServiceErrorType errorCode, const char* fullname, const char* hosttarget,
                               uint16_t port, uint16_t, const unsigned char*, void* context) {
  BaseNetService* self = Self(context);
  ++self->fReplies;
  if (errorCode != kDNSServiceErr_NoError) {
    self->fLastError = errorCode;
    LogFailure(errorCode, CFSTR("BaseNetService::ResolveCB failed"));
    return;
  }
  BaseNetServiceRec* record = self->fCurrent.get();
  // Only the first successful answer fills the record; once the full name is set, later answers
  // leave it alone. ntohs turns the port from network to host order.
  if (record != nullptr && record->GetFullName()[0] == '\0') {
    record->SetResolved(interfaceIndex, fullname, hosttarget, ntohs(port));
  }
}

void BaseNetService::QueryCB(DNSServiceRef, DNSServiceFlags, uint32_t, DNSServiceErrorType errorCode, const char*,
                             uint16_t, uint16_t, uint16_t rdlen, const void* rdata, uint32_t, void* context) {
  BaseNetService* self = Self(context);
  ++self->fReplies;
  if (errorCode != kDNSServiceErr_NoError) {
    self->fLastError = errorCode;
    LogFailure(errorCode, CFSTR("BaseNetService::QueryCB failed"));
    return;
  }
  BaseNetServiceRec* record = self->fCurrent.get();
  // An A record's data is a four-byte IPv4 address in network order; shorter data is ignored.
  if (record == nullptr || rdata == nullptr || rdlen < 4) return;
  const auto* bytes = static_cast<const unsigned char*>(rdata);
  char text[BaseNetServiceRec::kAddressSize];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
  record->SetIPv4Address(text);
}
