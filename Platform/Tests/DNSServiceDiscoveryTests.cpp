/*
 * Tests drive the DNS-SD client calls against the local service registry: registering, browsing,
 * resolving, A-record queries, argument checks, registry-folder permission checks and the record
 * text format. Each helper starts an operation and waits with select on its socket. It then calls
 * DNSServiceProcessResult, which passes one reply to a callback that fills the struct given as
 * context. A service stays visible until its ref is deallocated, so a registration's reply is
 * processed before a browse or resolve expects to find it. Some tests change XDG_RUNTIME_DIR to
 * move the registry folder under XDG_CACHE_HOME.
 */
#include "DNSSD/DNSServiceDiscovery.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "DNSSD/DNSServiceRegistry.h"
#include "ReportingChild.h"

namespace {

constexpr const char* kType = "_kesto._tcp.";

// Returns true only when a reply is waiting, so the DNSServiceProcessResult that follows will not
// block. A timeout or a select error gives false. The wait is split into seconds and microseconds;
// for example, 1500 ms becomes {1, 500000}.
bool WaitReadable(DNSServiceRef ref, int milliseconds) {
  const int fd = DNSServiceRefSockFD(ref);
  fd_set set;
  FD_ZERO(&set);
  FD_SET(fd, &set);
  timeval tv{milliseconds / 1000, (milliseconds % 1000) * 1000};
  return ::select(fd + 1, &set, nullptr, nullptr, &tv) > 0;
}

struct BrowseEvent {
  std::string name;
  std::string type;
  std::string domain;
  bool added;
  uint32_t interfaceIndex;
};

// An ASSERT here only returns from the callback. Each reply appends one event through the context
// pointer, and a missing Add flag marks a removal.
void OnBrowse(DNSServiceRef, DNSServiceFlags flags, uint32_t interfaceIndex, DNSServiceErrorType err,
              const char* name, const char* regtype, const char* domain, void* context) {
  ASSERT_EQ(err, kDNSServiceErr_NoError);
  static_cast<std::vector<BrowseEvent>*>(context)->push_back(
      {name, regtype, domain, (flags & kDNSServiceFlagsAdd) != 0, interfaceIndex});
}

// Browses for up to the given time and returns what was reported.
std::vector<BrowseEvent> Browse(int milliseconds, const char* type = kType) {
  std::vector<BrowseEvent> events;
  DNSServiceRef ref = nullptr;
  EXPECT_EQ(DNSServiceBrowse(&ref, 0, kDNSServiceInterfaceIndexLocalOnly, type, "local", OnBrowse, &events),
            kDNSServiceErr_NoError);
  // If the browse failed to start, there is no socket to wait on, so the empty list is returned.
  if (ref == nullptr) return events;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  // The loop ends as soon as any event has arrived, so callers see the first reply's events, not
  // everything reported before the deadline.
  while (events.empty()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The time left is recomputed on each pass, so the total wait never goes past the deadline.
    if (left.count() <= 0 || !WaitReadable(ref, static_cast<int>(left.count()))) break;
    EXPECT_EQ(DNSServiceProcessResult(ref), kDNSServiceErr_NoError);
  }
  DNSServiceRefDeallocate(ref);
  return events;
}

// Only additions count. A removal event for the same name does not.
bool Contains(const std::vector<BrowseEvent>& events, const std::string& name) {
  for (const BrowseEvent& e : events) {
    if (e.name == name && e.added) return true;
  }
  return false;
}

struct Registered {
  std::string name;
  // err starts as a nonzero value, unlike kDNSServiceErr_NoError, so a callback that never ran
  // fails the check in Register.
  DNSServiceErrorType err = 1;
};

void OnRegister(DNSServiceRef, DNSServiceFlags, DNSServiceErrorType err, const char* name, const char*, const char*,
                void* context) {
  auto* out = static_cast<Registered*>(context);
  out->err = err;
  // This keeps the name that was actually registered, which differs from the requested one after
  // conflict renaming.
  out->name = name;
}

// Registers a service and processes the registration's reply.
DNSServiceRef Register(const char* name, uint16_t port, Registered* out, const char* host = nullptr) {
  DNSServiceRef ref = nullptr;
  // The TXT data is one length-prefixed string: a length byte of 2, then "ab". The resolve test
  // expects it back unchanged.
  const char txt[3] = {2, 'a', 'b'};
  EXPECT_EQ(DNSServiceRegister(&ref, 0, kDNSServiceInterfaceIndexLocalOnly, name, kType, "local", host, htons(port),
                               sizeof txt, txt, OnRegister, out),
            kDNSServiceErr_NoError);
  // The registration result arrives as a reply. Waiting up to a second and processing it runs
  // OnRegister before the check below.
  EXPECT_TRUE(ref != nullptr && WaitReadable(ref, 1000));
  if (ref != nullptr) {
    EXPECT_EQ(DNSServiceProcessResult(ref), kDNSServiceErr_NoError);
  }
  EXPECT_EQ(out->err, kDNSServiceErr_NoError);
  // The caller owns the ref, and the service stays registered until it is deallocated.
  return ref;
}

struct Resolved {
  bool called = false;
  std::string fullname;
  std::string host;
  uint16_t port = 0;
  std::string txt;
};

void OnResolve(DNSServiceRef, DNSServiceFlags, uint32_t, DNSServiceErrorType err, const char* fullname,
               const char* host, uint16_t port, uint16_t txtLen, const unsigned char* txt, void* context) {
  auto* out = static_cast<Resolved*>(context);
  EXPECT_EQ(err, kDNSServiceErr_NoError);
  out->called = true;
  out->fullname = fullname;
  out->host = host;
  // The port arrives in network byte order and is converted, so tests compare it with plain
  // numbers.
  out->port = ntohs(port);
  out->txt.assign(reinterpret_cast<const char*>(txt), txtLen);
}

struct Answer {
  DNSServiceErrorType err = 1;
  std::vector<uint8_t> data;
};

void OnQuery(DNSServiceRef, DNSServiceFlags, uint32_t, DNSServiceErrorType err, const char*, uint16_t, uint16_t,
             uint16_t rdlen, const void* rdata, uint32_t, void* context) {
  auto* out = static_cast<Answer*>(context);
  out->err = err;
  const auto* bytes = static_cast<const uint8_t*>(rdata);
  out->data.assign(bytes, bytes + rdlen);
}

Answer Query(const std::string& name) {
  Answer answer;
  DNSServiceRef ref = nullptr;
  // Only one reply is processed, so the answer holds what the first callback reported.
  EXPECT_EQ(DNSServiceQueryRecord(&ref, 0, 0, name.c_str(), kDNSServiceType_A, kDNSServiceClass_IN, OnQuery, &answer),
            kDNSServiceErr_NoError);
  EXPECT_TRUE(WaitReadable(ref, 1000));
  EXPECT_EQ(DNSServiceProcessResult(ref), kDNSServiceErr_NoError);
  DNSServiceRefDeallocate(ref);
  return answer;
}

}  // namespace

TEST(DNSServiceDiscovery, BrowseWithoutServicesStaysSilent) {
  const auto start = std::chrono::steady_clock::now();
  // Nothing registers this type. The elapsed-time check then confirms that Browse waited out its
  // time instead of returning early.
  EXPECT_TRUE(Browse(100, "_nobody._tcp").empty());
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
}

TEST(DNSServiceDiscovery, RegisteredServiceIsBrowsedAndResolved) {
  Registered reg;
  DNSServiceRef service = Register("Velm Quorvane 2024", 54321, &reg);
  EXPECT_EQ(reg.name, "Velm Quorvane 2024");

  const std::vector<BrowseEvent> events = Browse(1000);
  ASSERT_TRUE(Contains(events, "Velm Quorvane 2024"));
  // This expects the registered service to be the first event reported.
  EXPECT_EQ(events[0].type, "_kesto._tcp.");
  EXPECT_EQ(events[0].domain, "local.");
  EXPECT_EQ(events[0].interfaceIndex, kDNSServiceInterfaceIndexLocalOnly);

  Resolved resolved;
  DNSServiceRef ref = nullptr;
  ASSERT_EQ(DNSServiceResolve(&ref, 0, kDNSServiceInterfaceIndexLocalOnly, "Velm Quorvane 2024", "_kesto._tcp",
                              "local.", OnResolve, &resolved),
            kDNSServiceErr_NoError);
  ASSERT_TRUE(WaitReadable(ref, 1000));
  EXPECT_EQ(DNSServiceProcessResult(ref), kDNSServiceErr_NoError);
  DNSServiceRefDeallocate(ref);
  ASSERT_TRUE(resolved.called);
  EXPECT_EQ(resolved.port, 54321);
  EXPECT_EQ(resolved.fullname, "Velm Quorvane 2024._kesto._tcp.local.");
  // A service registered without a host resolves to the registry's own host target, and an A query
  // for that host gives loopback.
  EXPECT_EQ(resolved.host, DNSServiceRegistry::HostTarget());
  EXPECT_EQ(resolved.txt, std::string("\x02" "ab"));

  const Answer answer = Query(resolved.host);
  EXPECT_EQ(answer.err, kDNSServiceErr_NoError);
  EXPECT_EQ(answer.data, (std::vector<uint8_t>{127, 0, 0, 1}));

  DNSServiceRefDeallocate(service);
  // After deallocation, a new browse no longer finds the service.
  EXPECT_FALSE(Contains(Browse(100), "Velm Quorvane 2024"));
}

TEST(DNSServiceDiscovery, ResolvingAnAbsentServiceWaitsForIt) {
  Resolved resolved;
  DNSServiceRef ref = nullptr;
  // With no such service, the resolve socket stays quiet until the name is registered, and then
  // its reply arrives.
  ASSERT_EQ(DNSServiceResolve(&ref, 0, 0, "Later", kType, nullptr, OnResolve, &resolved), kDNSServiceErr_NoError);
  EXPECT_FALSE(WaitReadable(ref, 100));

  Registered reg;
  DNSServiceRef service = Register("Later", 4000, &reg);
  ASSERT_TRUE(WaitReadable(ref, 1000));
  EXPECT_EQ(DNSServiceProcessResult(ref), kDNSServiceErr_NoError);
  EXPECT_TRUE(resolved.called);
  EXPECT_EQ(resolved.port, 4000);
  DNSServiceRefDeallocate(ref);
  DNSServiceRefDeallocate(service);
}

TEST(DNSServiceDiscovery, RunningBrowseReportsArrivalsAndDepartures) {
  std::vector<BrowseEvent> events;
  DNSServiceRef browse = nullptr;
  ASSERT_EQ(DNSServiceBrowse(&browse, 0, 0, kType, nullptr, OnBrowse, &events), kDNSServiceErr_NoError);
  // With nothing registered, a running browse sends nothing. The later registration and
  // deallocation each produce one event, an addition and then a removal.
  EXPECT_FALSE(WaitReadable(browse, 50));

  Registered reg;
  DNSServiceRef service = Register("Arrival", 1234, &reg);
  ASSERT_TRUE(WaitReadable(browse, 1000));
  EXPECT_EQ(DNSServiceProcessResult(browse), kDNSServiceErr_NoError);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0].added);

  DNSServiceRefDeallocate(service);
  ASSERT_TRUE(WaitReadable(browse, 1000));
  EXPECT_EQ(DNSServiceProcessResult(browse), kDNSServiceErr_NoError);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].name, "Arrival");
  EXPECT_FALSE(events[1].added);
  DNSServiceRefDeallocate(browse);
}

TEST(DNSServiceDiscovery, ConflictingNamesAreRenamed) {
  Registered first, second, third;
  DNSServiceRef a = Register("Velm Sovenn 2024", 1, &first);
  DNSServiceRef b = Register("Velm Sovenn 2024", 2, &second);
  // Conflicts get a " (n)" suffix counting from 2. Because names compare without case, the third
  // name still conflicts and keeps its own spelling.
  DNSServiceRef c = Register("VELM SOVENN 2024", 3, &third);  // names compare without case
  EXPECT_EQ(first.name, "Velm Sovenn 2024");
  EXPECT_EQ(second.name, "Velm Sovenn 2024 (2)");
  EXPECT_EQ(third.name, "VELM SOVENN 2024 (3)");
  DNSServiceRefDeallocate(a);
  DNSServiceRefDeallocate(b);
  DNSServiceRefDeallocate(c);
}

TEST(DNSServiceDiscovery, ServiceOfAnEndedProcessVanishes) {
  // The registration is made in another process and never deallocated there, so only the end of
  // that process can withdraw it.
  VelmTest::ReportingChild child(
      [] {
        DNSServiceRef ref = nullptr;
        return DNSServiceRegister(&ref, 0, kDNSServiceInterfaceIndexLocalOnly, "Child Service", kType, "local",
                                  nullptr, htons(7777), 0, nullptr, nullptr, nullptr) == kDNSServiceErr_NoError;
      },
      true);
  ASSERT_TRUE(child.Succeeded());

  EXPECT_TRUE(Contains(Browse(1000), "Child Service"));
  std::vector<DNSServiceRecord> live;
  ASSERT_EQ(DNSServiceRegistry::List(&live), kDNSServiceErr_NoError);
  // The child's record must be the only live one. Its file path is kept to check that the file is
  // removed later.
  ASSERT_EQ(live.size(), 1u);
  const std::string file = live[0].file;

  ASSERT_TRUE(child.End());
  EXPECT_FALSE(Contains(Browse(100), "Child Service"));
  // Ending the process removes both the browse result and the record's file.
  EXPECT_NE(::access(file.c_str(), F_OK), 0) << "the record of the ended process is removed";
}

TEST(DNSServiceDiscovery, QueryForAnotherHostHasNoRecord) {
  // Only local host names are answered: another host gets NoSuchRecord, while localhost gives
  // loopback.
  EXPECT_EQ(Query("elsewhere.example.").err, kDNSServiceErr_NoSuchRecord);
  EXPECT_EQ(Query("localhost").data, (std::vector<uint8_t>{127, 0, 0, 1}));
}

TEST(DNSServiceDiscovery, BadArgumentsAreRefused) {
  // 64 characters is one more than the 63 a DNS label may hold.
  const std::string longName(64, 'x');
  struct Case {
    const char* name;
    const char* type;
  } cases[] = {
      {"ok", nullptr}, {"ok", "kesto._tcp"}, {"ok", "_kesto"}, {"ok", "_kesto._xyz"}, {"ok", "_a._tcp._b"},
      {longName.c_str(), kType},
  };
  for (const Case& c : cases) {
    // ref is preset to a non-null value (its own address), so the check below proves that a
    // refused call clears the out-parameter.
    DNSServiceRef ref = reinterpret_cast<DNSServiceRef>(&ref);
    EXPECT_EQ(DNSServiceRegister(&ref, 0, 0, c.name, c.type, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr),
              kDNSServiceErr_BadParam)
        << (c.type ? c.type : "(null)");
    EXPECT_EQ(ref, nullptr);
  }
  // Each call is refused for a single bad argument: a null out-pointer, a null callback, an empty
  // name or a null name. A null ref gives BadReference and an fd of -1.
  EXPECT_EQ(DNSServiceBrowse(nullptr, 0, 0, kType, nullptr, OnBrowse, nullptr), kDNSServiceErr_BadParam);
  DNSServiceRef ref = nullptr;
  EXPECT_EQ(DNSServiceBrowse(&ref, 0, 0, kType, nullptr, nullptr, nullptr), kDNSServiceErr_BadParam);
  EXPECT_EQ(DNSServiceResolve(&ref, 0, 0, "", kType, nullptr, OnResolve, nullptr), kDNSServiceErr_BadParam);
  EXPECT_EQ(DNSServiceQueryRecord(&ref, 0, 0, nullptr, 1, 1, OnQuery, nullptr), kDNSServiceErr_BadParam);
  EXPECT_EQ(DNSServiceProcessResult(nullptr), kDNSServiceErr_BadReference);
  EXPECT_EQ(DNSServiceRefSockFD(nullptr), -1);
}

TEST(DNSServiceDiscovery, RegistryFolderOpenToOthersIsRefused) {
  std::string folder;
  ASSERT_EQ(DNSServiceRegistry::Folder(&folder), kDNSServiceErr_NoError);
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  // The registry folder must have mode 0700. While it is loosened to 0755, connections are refused
  // with ServiceNotRunning; after the mode is restored, they work again.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  DNSServiceRef ref = nullptr;
  EXPECT_EQ(DNSServiceCreateConnection(&ref), kDNSServiceErr_ServiceNotRunning);
  EXPECT_EQ(ref, nullptr);
  ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
  EXPECT_EQ(DNSServiceCreateConnection(&ref), kDNSServiceErr_NoError);
  DNSServiceRefDeallocate(ref);
}

namespace {

// Unsets XDG_RUNTIME_DIR for the life of the object.
class WithoutRuntimeFolder {
 public:
  // getenv is called twice because a null result cannot construct a std::string.
  WithoutRuntimeFolder() : fSaved(std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "") {
    ::unsetenv("XDG_RUNTIME_DIR");
  }
  ~WithoutRuntimeFolder() {
    // Only a non-empty saved value is restored, so a variable that was set but empty stays unset.
    if (!fSaved.empty()) ::setenv("XDG_RUNTIME_DIR", fSaved.c_str(), 1);
  }

 private:
  std::string fSaved;
};

}  // namespace

TEST(DNSServiceDiscovery, WithoutARuntimeFolderTheRegistryLiesInTheUsersCache) {
  WithoutRuntimeFolder unset;
  // Without XDG_RUNTIME_DIR, the registry folder is XDG_CACHE_HOME plus "/velm-dnssd". This line
  // requires XDG_CACHE_HOME to be set.
  const std::string expected = std::string(std::getenv("XDG_CACHE_HOME")) + "/velm-dnssd";
  std::string folder;
  ASSERT_EQ(DNSServiceRegistry::Folder(&folder), kDNSServiceErr_NoError);
  EXPECT_EQ(folder, expected);
  struct stat info {};
  // lstat is used so that a symbolic link cannot pass as the folder. It must be a real directory
  // with mode 0700, owned by the effective user.
  ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(info.st_uid, ::geteuid());
  DNSServiceRef ref = nullptr;
  ASSERT_EQ(DNSServiceCreateConnection(&ref), kDNSServiceErr_NoError);
  DNSServiceRefDeallocate(ref);
}

TEST(DNSServiceDiscovery, ARegistryFolderOfAnotherOwnerOrOpenToOthersIsNeverUsed) {
  WithoutRuntimeFolder unset;
  const std::string cache = std::getenv("XDG_CACHE_HOME");
  ::mkdir(cache.c_str(), 0700);
  // The cache folder may already exist, so the mkdir result above is ignored.
  const std::string folder = cache + "/velm-dnssd";
  const std::string elsewhere = cache + "/elsewhere";
  std::filesystem::remove_all(folder);  // as an earlier test may have left it
  const struct {
    const char* name;
    std::function<bool()> make;  // false when this machine cannot make the case
    const char* reason;
  } cases[] = {
      {"group access", [&] { return ::mkdir(folder.c_str(), 0750) == 0 && ::chmod(folder.c_str(), 0750) == 0; },
       "is open to other users"},
      {"other access", [&] { return ::mkdir(folder.c_str(), 0701) == 0 && ::chmod(folder.c_str(), 0701) == 0; },
       "is open to other users"},
      {"a link to a folder", [&] { return ::mkdir(elsewhere.c_str(), 0700) == 0 && ::symlink(elsewhere.c_str(), folder.c_str()) == 0; },
       "is not a folder"},
      {"another owner",
       [&] { return ::mkdir(folder.c_str(), 0700) == 0 && (::geteuid() != 0 || ::chown(folder.c_str(), 65534, 65534) == 0); },
       "belongs to another user"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.make()) << c.name;
    if (std::string(c.name) == "another owner" && ::geteuid() != 0) {
      // Only root can give a folder away; the check is then the mode cases' one.
      ::rmdir(folder.c_str());
      continue;
    }
    std::string found, why;
    // Each unusable folder makes Folder fail with ServiceNotRunning and an empty path, and its
    // reason text names the fault. Connections are refused the same way.
    EXPECT_EQ(DNSServiceRegistry::Folder(&found, &why), kDNSServiceErr_ServiceNotRunning) << c.name;
    EXPECT_TRUE(found.empty()) << c.name;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
    DNSServiceRef ref = nullptr;
    EXPECT_EQ(DNSServiceCreateConnection(&ref), kDNSServiceErr_ServiceNotRunning) << c.name;
    EXPECT_EQ(ref, nullptr);
    // Nothing was written into it.
    if (DIR* dir = ::opendir(folder.c_str())) {
      int entries = 0;
      while (dirent* entry = ::readdir(dir))
        entries += std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0;
      ::closedir(dir);
      EXPECT_EQ(entries, 0) << c.name;
    }
    // remove deletes either the directory or the link, and rmdir then removes the link's target
    // when there is one.
    ASSERT_EQ(::remove(folder.c_str()), 0) << c.name;
    ::rmdir(elsewhere.c_str());
  }
}

TEST(DNSServiceDiscovery, RecordTextRoundTrips) {
  DNSServiceRecord record;
  // The name holds a line break, a percent sign and UTF-8 bytes, and txt holds 2048 NUL bytes. The
  // line-based key=value text must carry all of these unchanged.
  record.name = "Line\nbreak 100% \xC3\xA9";
  record.type = "_kesto._tcp.";
  record.domain = "local.";
  record.host = "vm.local.";
  record.port = 65535;
  record.interfaceIndex = kDNSServiceInterfaceIndexLocalOnly;
  record.txt = std::string(2048, '\0');
  DNSServiceRecord back;
  ASSERT_TRUE(DNSServiceRegistry::Decode(DNSServiceRegistry::Encode(record), &back));
  EXPECT_EQ(back.name, record.name);
  EXPECT_EQ(back.port, record.port);
  EXPECT_EQ(back.interfaceIndex, record.interfaceIndex);
  EXPECT_EQ(back.txt, record.txt);

  // The bad inputs are: empty text, missing fields, a port above 65535, a malformed percent
  // escape, and a last line with no line break.
  for (const char* bad : {"", "name=a\n", "name=a\ntype=b\ndomain=c\nhost=d\nport=70000\n",
                          "name=%zz\ntype=b\ndomain=c\nhost=d\nport=1\n", "name=a\ntype=b\ndomain=c\nhost=d\nport=1"}) {
    EXPECT_FALSE(DNSServiceRegistry::Decode(bad, &back)) << bad;
  }
}

TEST(DNSServiceDiscovery, FullNamesEscapeTheInstanceName) {
  char full[kDNSServiceMaxDomainName];
  // A dot or backslash in the instance name is escaped with a backslash, and a trailing dot is
  // added.
  ASSERT_EQ(DNSServiceConstructFullName(full, "a.b\\c", "_kesto._tcp", "local"), 0);
  EXPECT_STREQ(full, "a\\.b\\\\c._kesto._tcp.local.");
  const std::string huge(1100, 'x');
  // A name longer than the output buffer makes the call return -1.
  EXPECT_EQ(DNSServiceConstructFullName(full, huge.c_str(), "_kesto._tcp", "local"), -1);
}
