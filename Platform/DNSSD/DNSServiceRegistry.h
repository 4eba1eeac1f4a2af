#pragma once
// The registry folder behind DNS Service Discovery: one record file per registered service.
//
// A registering process keeps its record file open under an exclusive lock. A record file
// whose lock can be taken belongs to a process that has ended: readers delete it and do not
// report it. Record files appear by rename, whole; a folder lock orders registrations so
// that names are chosen without conflicts.
#include <cstdint>
#include <string>
#include <vector>

#include "DNSServiceDiscovery.h"

struct DNSServiceRecord {
  std::string name;    // instance name, UTF-8
  std::string type;    // normalised: "_app._tcp."
  std::string domain;  // normalised: "local."
  std::string host;    // host target: "host.local."
  uint16_t port = 0;   // host byte order
  uint32_t interfaceIndex = 0;
  std::string txt;     // raw TXT record bytes
  std::string file;    // the record file (set by the registry)
};

class DNSServiceRegistry {
 public:
  // The registry folder, $XDG_RUNTIME_DIR/velm-dnssd or, without that variable, the user's
  // own $XDG_CACHE_HOME/velm-dnssd; created (0700) when missing. A folder that is not a
  // directory owned by this user and closed to others is refused (ServiceNotRunning) and
  // never used; the reason goes to *why (when given) and to the system log.
  static DNSServiceErrorType Folder(std::string* out, std::string* why = nullptr);

  // The live services, in no particular order. Record files of ended processes are removed.
  static DNSServiceErrorType List(std::vector<DNSServiceRecord>* out);

  // Writes a record for record (its name may change to resolve a conflict) and hands out
  // the descriptor that holds the record's lock; record.file is set.
  static DNSServiceErrorType Add(DNSServiceRecord& record, int* lockDescriptor);

  // Withdraws a record added by this process.
  static void Remove(const DNSServiceRecord& record, int lockDescriptor);

  // "_app._tcp." from "_app._tcp" or "_app._tcp."; false when regtype is not of that form.
  static bool NormalizeType(const char* regtype, std::string* out);
  // "local." for null or empty, else the domain with one trailing dot.
  static std::string NormalizeDomain(const char* domain);
  // DNS names compare without regard to ASCII case.
  static bool SameName(const std::string& a, const std::string& b);
  // This machine's host name with ".local." appended.
  static std::string HostTarget();
  // This machine's host name without a domain.
  static std::string HostName();

  // Record file text and back (for the tests of the format).
  static std::string Encode(const DNSServiceRecord& record);
  static bool Decode(const std::string& text, DNSServiceRecord* out);
};
