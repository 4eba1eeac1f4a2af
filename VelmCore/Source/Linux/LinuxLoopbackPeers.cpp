#include "LinuxLoopbackPeers.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

std::atomic<bool> gUseDiagnostics{true};
std::atomic<unsigned long> gTableReads{0};
std::atomic<unsigned long> gHolderLookups{0};
std::atomic<bool> gUseDescriptorCounts{true};

// The peer socket of a connected descriptor as the socket table shows it.
struct PeerSocket {
  unsigned long inode = 0;
  uid_t uid = 0;
};

// 0, ENOTCONN when the connection has been reset, EAFNOSUPPORT when it is not IPv4.
int Addresses(int descriptor, sockaddr_in* local, sockaddr_in* peer) {
  socklen_t size = sizeof *local;
  if (getsockname(descriptor, reinterpret_cast<sockaddr*>(local), &size) != 0) return errno;
  size = sizeof *peer;
  if (getpeername(descriptor, reinterpret_cast<sockaddr*>(peer), &size) != 0) return errno;
  return local->sin_family == AF_INET && peer->sin_family == AF_INET ? 0 : EAFNOSUPPORT;
}

// "0100007F:1F90" (tcp) or a 32-digit IPv4-mapped address (tcp6): the address as the kernel
// stores it and the port in host order.
bool ParseEndpoint(const char* text, uint32_t* address, unsigned* port) {
  const char* colon = std::strchr(text, ':');
  if (colon == nullptr) return false;
  const size_t digits = static_cast<size_t>(colon - text);
  std::string hex(text, digits);
  if (digits == 32) {
    // ::ffff:a.b.c.d is written as four 32-bit words: 0, 0, 0xFFFF0000, the address.
    if (hex.compare(0, 24, "0000000000000000FFFF0000") != 0) return false;
    hex = hex.substr(24);
  } else if (digits != 8) {
    return false;
  }
  char* end = nullptr;
  *address = static_cast<uint32_t>(std::strtoul(hex.c_str(), &end, 16));
  if (*end != '\0') return false;
  *port = static_cast<unsigned>(std::strtoul(colon + 1, &end, 16));
  return end != colon + 1;
}

// "0100007F:C350" followed by a space, read without a copy: the address as the kernel
// stores it and the port, as address << 16 | port. False when the text is not of that form.
bool EndpointKey(const char* text, uint64_t* key) {
  uint64_t value = 0;
  for (int i = 0; i < 13; ++i) {
    const char c = text[i];
    if (i == 8) {
      if (c != ':') return false;
      continue;
    }
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return false;
    value = value << 4 | static_cast<uint64_t>(digit);
  }
  *key = value;
  return text[13] == ' ';
}

// What the kernel's socket diagnostics said of a socket.
enum class Diagnosis {
  kFound,        // a process holds it
  kClosed,       // it exists, but no process holds it (closed, or in TIME_WAIT)
  kMissing,      // no such socket, or no diagnostics for TCP at all
  kUnavailable,  // no answer
};

// One exchange over link for the IPv4 TCP socket whose local end is `from` and whose remote
// end is `to`: one look-up in the kernel, whatever the number of sockets.
Diagnosis AskOne(int link, const sockaddr_in& from, const sockaddr_in& to, PeerSocket* out) {
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } ask{};
  ask.header.nlmsg_len = sizeof ask;
  ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  ask.header.nlmsg_flags = NLM_F_REQUEST;
  ask.request.sdiag_family = AF_INET;
  ask.request.sdiag_protocol = IPPROTO_TCP;
  ask.request.idiag_states = ~0U;
  ask.request.id.idiag_sport = from.sin_port;
  ask.request.id.idiag_dport = to.sin_port;
  ask.request.id.idiag_src[0] = from.sin_addr.s_addr;
  ask.request.id.idiag_dst[0] = to.sin_addr.s_addr;
  ask.request.id.idiag_cookie[0] = ask.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  alignas(nlmsghdr) char answer[1024];
  ssize_t length = -1;
  if (send(link, &ask, sizeof ask, 0) == static_cast<ssize_t>(sizeof ask)) {
    do {
      length = recv(link, answer, sizeof answer, 0);
    } while (length < 0 && errno == EINTR);
  }
  const auto* header = reinterpret_cast<const nlmsghdr*>(answer);
  if (length < 0 || !NLMSG_OK(header, static_cast<unsigned>(length))) return Diagnosis::kUnavailable;
  if (header->nlmsg_type == NLMSG_ERROR) {
    if (header->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))) return Diagnosis::kUnavailable;
    const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
    return error->error == -ENOENT ? Diagnosis::kMissing : Diagnosis::kUnavailable;
  }
  if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
    return Diagnosis::kUnavailable;
  const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
  // Without a connected socket the kernel may name a listener on the same port instead.
  if (found->idiag_state == TCP_LISTEN || found->id.idiag_sport != from.sin_port ||
      found->id.idiag_dport != to.sin_port)
    return Diagnosis::kMissing;
  if (found->idiag_inode == 0) return Diagnosis::kClosed;
  out->inode = found->idiag_inode;
  out->uid = static_cast<uid_t>(found->idiag_uid);
  return Diagnosis::kFound;
}

// Asks the kernel's socket diagnostics for the one IPv4 TCP socket from peer to local.
Diagnosis AskSocketDiagnostics(const sockaddr_in& local, const sockaddr_in& peer, PeerSocket* out) {
  const int link = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (link < 0) return Diagnosis::kUnavailable;
  Diagnosis answer = AskOne(link, peer, local, out);
  if (answer == Diagnosis::kMissing) {
    // No such socket, or no diagnostics: the socket of this end exists, so it tells them apart.
    PeerSocket own;
    answer = AskOne(link, local, peer, &own) == Diagnosis::kFound ? Diagnosis::kClosed : Diagnosis::kUnavailable;
  }
  close(link);
  return answer;
}

// A connection whose peer socket is looked for in the socket tables.
struct Wanted {
  sockaddr_in local{};
  sockaddr_in peer{};
  int result = ENOENT;  // 0 found, ENOTCONN found but held by no process, ENOENT not found
  PeerSocket socket;
  bool bytesWaiting = false;  // the peer sent bytes not read yet
};

// Reads the socket tables once for all the wanted sockets: each is the socket whose local
// end is a peer and whose remote end is its local address. tcp6 (IPv4-mapped addresses) is
// read only for those not in tcp.
void ReadTables(std::vector<Wanted>& wanted) {
  // Lines are found by the text of their local end, "0100007F:C350" in "   7: 0100007F:C350
  // ...", in tcp; in tcp6 it follows the IPv4-mapped prefix.
  static constexpr char kMappedPrefix[] = "0000000000000000FFFF0000";
  constexpr size_t kMappedPrefixLength = sizeof kMappedPrefix - 1;
  std::unordered_map<uint64_t, std::vector<size_t>> byPeer;
  for (size_t i = 0; i < wanted.size(); ++i)
    byPeer[uint64_t{wanted[i].peer.sin_addr.s_addr} << 16 | ntohs(wanted[i].peer.sin_port)].push_back(i);
  size_t left = wanted.size();
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    if (left == 0) break;
    const bool mapped = table[std::strlen(table) - 1] == '6';
    FILE* file = std::fopen(table, "re");
    if (file == nullptr) continue;
    gTableReads.fetch_add(1);
    static thread_local char buffer[1 << 16];
    std::setvbuf(file, buffer, _IOFBF, sizeof buffer);
    char line[512];
    while (left > 0 && std::fgets(line, sizeof line, file) != nullptr) {
      const char* colon = std::strchr(line, ':');
      if (colon == nullptr) continue;
      const char* localStart = colon + 1;
      while (*localStart == ' ') ++localStart;
      if (mapped) {
        if (std::strncmp(localStart, kMappedPrefix, kMappedPrefixLength) != 0) continue;
        localStart += kMappedPrefixLength;
      }
      uint64_t key = 0;
      if (!EndpointKey(localStart, &key)) continue;
      const auto found = byPeer.find(key);
      if (found == byPeer.end()) continue;
      char localText[64], remoteText[64];
      unsigned long uid = 0, inode = 0;
      if (std::sscanf(line, " %*s %63s %63s %*s %*s %*s %*s %lu %*s %lu", localText, remoteText, &uid, &inode) != 4)
        continue;
      uint32_t localAddress = 0, remoteAddress = 0;
      unsigned localPort = 0, remotePort = 0;
      if (!ParseEndpoint(localText, &localAddress, &localPort) || !ParseEndpoint(remoteText, &remoteAddress, &remotePort))
        continue;
      for (size_t index : found->second) {
        Wanted& w = wanted[index];
        if (w.result != ENOENT || localAddress != w.peer.sin_addr.s_addr || localPort != ntohs(w.peer.sin_port) ||
            remoteAddress != w.local.sin_addr.s_addr || remotePort != ntohs(w.local.sin_port))
          continue;
        w.socket.inode = inode;
        w.socket.uid = static_cast<uid_t>(uid);
        w.result = inode != 0 ? 0 : ENOTCONN;
        --left;
      }
    }
    std::fclose(file);
  }
}

// The socket whose local end is the peer of descriptor and whose remote end is descriptor,
// from the kernel's socket diagnostics: 0, ENOTCONN when the peer has gone, EAGAIN when only
// the socket tables can tell (and then *wanted says what to look for in them), another
// error number when it cannot be found.
int AskPeer(int descriptor, PeerSocket* out, Wanted* wanted) {
  sockaddr_in local{}, peer{};
  if (int err = Addresses(descriptor, &local, &peer)) return err;
  if (gUseDiagnostics.load()) {
    const Diagnosis answer = AskSocketDiagnostics(local, peer, out);
    if (answer == Diagnosis::kFound) return 0;
    if (answer == Diagnosis::kClosed) return ENOTCONN;
  }
  wanted->local = local;
  wanted->peer = peer;
  return EAGAIN;
}

// AskPeer, with the socket tables read where they are needed.
int FindPeer(int descriptor, PeerSocket* out) {
  std::vector<Wanted> wanted(1);
  const int asked = AskPeer(descriptor, out, &wanted[0]);
  if (asked != EAGAIN) return asked;
  ReadTables(wanted);
  *out = wanted[0].socket;
  return wanted[0].result;
}

bool IsNumber(const char* name) {
  if (*name == '\0') return false;
  for (; *name != '\0'; ++name)
    if (*name < '0' || *name > '9') return false;
  return true;
}

// The search for the process that holds two sockets takes no more than kHolderLookups
// look-ups in all, whatever the user's processes hold: a descriptor looked at counts 1, a
// process opened (or its descriptor table's size read) kProcessCost. A descriptor is looked at
// by its number: its link in /proc/<pid>/fd is read, never the file it names, which may sit on
// a mount that does not answer. (Listing the folder costs a third of a look-up for every
// descriptor listed, whichever are looked at: a large process's listing alone would spend the
// bound.)
//
// A claim's sockets are the newest descriptors of their process, and the kernel gives a new
// descriptor the lowest free number: in a process that has closed none since, they end its
// first run of open numbers. So the search looks, in turn, at
//   1. each process's first free number, found by halving below its descriptor count (where
//      the kernel gives none, or it is not free, below the first of 63, 127, 255, ... or of
//      the count doubled, that is free): a few look-ups whatever the process holds; and the
//      kNewest numbers below it (kFirstPass in the process where the user's last search found
//      its sockets, as claims made at once by one process lie there);
//   2. the first kFirstPass descriptors of each process (a small process with free numbers
//      among its descriptors);
//   3. the rest of each process: down from its first free number, then up from it, kFirstPass
//      numbers of each process in turn (so that one large process does not spend the bound
//      before the newest descriptors of the others are looked at).
// A process found holding one of the sockets is looked at in full at once: a claim's sockets
// are made by one process, and where claims are made at once the other may lie deeper.
//
// The processes are taken newest first, by the order in which the kernel handed out their
// numbers: counted back from the last one handed out, as the numbers start again from the
// lowest after pid_max (an older process may have the higher number). A process that holds
// no descriptor (a kernel thread, a process ending) costs only its opening: where the kernel
// gives counts, by its count of 0; where it gives none, root's processes (kernel threads are
// root's) by the link to their program, read once (1 look-up), which such a process lacks.
//
// Where the kernel gives a process's descriptor count, the passes leave a process once they
// have seen as many descriptors as it held when the search began, and look at the rest of
// each process only after that: the count only orders the search. The process's other
// threads may open and close files meanwhile (those seen may be files opened since, the
// sockets not seen yet), so a process is done only once its whole table has been looked at.
// Where 500 processes each hold a hundred descriptors and one at 255, the first pass takes
// about 5,000 look-ups; a search that spends the whole bound takes about 35 ms of processor
// time.
constexpr size_t kHolderLookups = 8192;
constexpr size_t kProcessCost = 2;
constexpr size_t kNewest = 4;
constexpr size_t kFirstPass = 64;

// The process in which the last search of each user found both sockets: the next search
// looks there first.
std::mutex gLastHoldersLock;
std::unordered_map<unsigned, unsigned long> gLastHolders;

unsigned long LastHolder(unsigned user) {
  const std::lock_guard<std::mutex> locked(gLastHoldersLock);
  const auto found = gLastHolders.find(user);
  return found != gLastHolders.end() ? found->second : 0;
}

void SetLastHolder(unsigned user, unsigned long pid) {
  const std::lock_guard<std::mutex> locked(gLastHoldersLock);
  gLastHolders[user] = pid;
}

// The text of a file of /proc (its first 64 KiB); empty when it cannot be read.
std::string ProcText(int proc, const std::string& path) {
  std::string text;
  const int file = openat(proc, path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return text;
  char buffer[4096];
  for (ssize_t length; text.size() < (size_t{1} << 16) && (length = read(file, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(length));
  close(file);
  return text;
}

// The number after field in text ("\nFDSize:"), or with field null the text's last number.
// 0 when there is none.
unsigned long NumberIn(const std::string& text, const char* field) {
  if (field != nullptr) {
    const size_t at = text.find(field);
    return at != std::string::npos ? std::strtoul(text.c_str() + at + std::strlen(field), nullptr, 10) : 0;
  }
  const size_t end = text.find_last_of("0123456789");
  if (end == std::string::npos) return 0;
  const size_t start = text.find_last_not_of("0123456789", end);
  return std::strtoul(text.c_str() + (start == std::string::npos ? 0 : start + 1), nullptr, 10);
}

// The size of the process's descriptor table (FDSize in its status), or 0 when unknown.
size_t DescriptorTableSize(int proc, const std::string& pid) {
  return NumberIn(ProcText(proc, pid + "/status"), "\nFDSize:");
}

// The kernel's process numbers as /proc tells them: the last handed out in this process's pid
// namespace and the tasks (threads) there are ("... 3/378 16614" in loadavg), and the tasks
// ever made ("processes" in stat). Zeros when unknown.
struct PidCounters {
  unsigned long last = 0;
  unsigned long tasks = 0;
  unsigned long forks = 0;
};

PidCounters ReadPidCounters(int proc) {
  PidCounters counters;
  if (std::sscanf(ProcText(proc, "loadavg").c_str(), "%*s %*s %*s %*u/%lu %lu", &counters.tasks, &counters.last) != 2)
    return PidCounters{};
  counters.forks = NumberIn(ProcText(proc, "stat"), "\nprocesses ");
  return counters;
}

// How long ago the kernel handed out a process number, counted in numbers back from the last
// one it handed out (read after the processes were found, so that none is newer): the numbers
// it hands out climb to pid_max and then start again from the lowest, so a smaller number may
// be the newer one. Where last or pidMax is unknown (0), the larger number is the newer.
unsigned long NumbersSince(unsigned long pid, unsigned long last, unsigned long pidMax) {
  if (last == 0 || pidMax == 0 || pid >= pidMax || last >= pidMax) return ULONG_MAX - pid;
  return (last + pidMax - pid) % pidMax;
}

// What the listing of /proc knows of a process: its entry's inode number (a new process under
// the same number gets another) and its owner as last read.
struct KnownProcess {
  ino_t entry = 0;
  uid_t owner = 0;
};

// The processes the last listing found, by number, kept up to date since with the numbers each
// search has looked up and the owners it has read again, and the kernel's process numbers
// then (zeros before a listing). Taken alone (never with gLastHoldersLock).
std::mutex gProcessesLock;
std::unordered_map<unsigned long, KnownProcess> gProcesses;
PidCounters gCounters;
unsigned long gListings = 0;
unsigned long gRounds = 0;  // searches that have read owners, listing or not
std::atomic<unsigned long> gOwnerReads{0};
std::atomic<bool> gKeepProcesses{true};

// Each search reads again the owners of the processes whose number falls in its slice.
constexpr unsigned long kOwnerSlices = 32;

// A search looks up each number handed out since the last one rather than list /proc where
// they are no more than the processes the last listing found, within these bounds (looking
// a number up costs about as much as listing an entry).
constexpr unsigned long kFewestNewNumbers = 1024;
constexpr unsigned long kMostNewNumbers = 4096;

// When the kernel's process numbers start again from the lowest, those below this one are
// passed over (in the first pid namespace).
constexpr unsigned long kReservedPids = 300;

// The user's processes, as /proc lists them. A process's owner is read when it is new, shown
// as root, or in the listing's slice, so that other users' processes cost the search their
// entries only. /proc shows a process that changes its user (a login, a program started for
// another user) as root while it does; a process of another user than root becomes another
// only by running a set-user-ID program (shown as root while it runs) or with the capability
// to, and one that changes in place, without a new process, is read again within
// kOwnerSlices searches. Right after KeptProcessesOf has read them, root's and the slice's
// are not read again (readAgain false). Called with gProcessesLock held.
std::vector<unsigned long> ListedProcessesOf(int proc, uid_t user, bool readAgain) {
  std::vector<unsigned long> pids;
  // Numbers handed out from here on are looked up by the next search, whether listed or not.
  const PidCounters counters = ReadPidCounters(proc);
  const int folder = openat(proc, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return pids;
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(fdopendir(folder), closedir);
  if (!listing) {
    close(folder);
    return pids;
  }
  ++gListings;
  const unsigned long slice = readAgain ? gRounds++ % kOwnerSlices : kOwnerSlices;
  std::unordered_map<unsigned long, KnownProcess> listed;
  listed.reserve(gProcesses.size());
  while (const dirent* entry = readdir(listing.get())) {
    if (!IsNumber(entry->d_name)) continue;
    const unsigned long pid = std::strtoul(entry->d_name, nullptr, 10);
    const auto known = gProcesses.find(pid);
    KnownProcess process{entry->d_ino, 0};
    if (known != gProcesses.end() && known->second.entry == entry->d_ino &&
        (!readAgain || known->second.owner != 0) && pid % kOwnerSlices != slice) {
      process.owner = known->second.owner;
    } else {
      gOwnerReads.fetch_add(1);
      struct stat info {};
      if (fstatat(dirfd(listing.get()), entry->d_name, &info, 0) != 0) continue;
      process = KnownProcess{info.st_ino, info.st_uid};
    }
    listed.emplace(pid, process);
    if (process.owner == user) pids.push_back(pid);
  }
  gProcesses.swap(listed);
  gCounters = counters;
  return pids;
}

// The user's processes without a listing of /proc: those kept, and those among the numbers
// handed out since the last search (a thread's number leads to its process's folder, hidden
// from listings: it is left out). Owners are read again as a listing would, and those of the
// user's processes too, so that a number taken again by another user's process is not the
// user's. False where the numbers since are more than looking each up is worth, or unknown.
// Called with gProcessesLock held.
bool KeptProcessesOf(int proc, uid_t user, std::vector<unsigned long>* pids) {
  const PidCounters now = ReadPidCounters(proc), then = gCounters;
  const unsigned long pidMax = NumberIn(ProcText(proc, "sys/kernel/pid_max"), nullptr);
  if (then.last == 0 || now.last == 0 || now.forks == 0 || now.forks < then.forks || then.last >= pidMax ||
      now.last >= pidMax)
    return false;
  // The kernel hands a number to each task made, in turn, passing over those in use (no more
  // than the tasks there were and have been made since) and, when it starts again, those
  // below kReservedPids: where all that cannot have brought it round past the last number,
  // the numbers since are (then.last, now.last] modulo pidMax.
  const unsigned long made = now.forks - then.forks;
  if (made > pidMax || 2 * made + then.tasks + kReservedPids >= pidMax) return false;
  const unsigned long count = (now.last + pidMax - then.last) % pidMax;
  if (count > std::clamp<unsigned long>(gProcesses.size(), kFewestNewNumbers, kMostNewNumbers)) return false;
  const auto since = [&](unsigned long pid) { return (pid + pidMax - then.last - 1) % pidMax < count; };
  // The owner of the process under a number, or false when there is none.
  const auto read = [&](unsigned long pid, struct stat* info) {
    gOwnerReads.fetch_add(1);
    return fstatat(proc, std::to_string(pid).c_str(), info, 0) == 0;
  };
  // Whether the number is a process's own rather than one of its threads'.
  const auto leads = [&](unsigned long pid) {
    return NumberIn(ProcText(proc, std::to_string(pid) + "/status"), "\nTgid:") == pid;
  };
  pids->clear();
  const unsigned long slice = gRounds++ % kOwnerSlices;
  for (unsigned long i = 1; i <= count; ++i) {
    const unsigned long pid = (then.last + i) % pidMax;
    struct stat info {};
    if (pid == 0 || !read(pid, &info) || (info.st_uid == user && !leads(pid))) {
      gProcesses.erase(pid);
      continue;
    }
    gProcesses[pid] = KnownProcess{info.st_ino, info.st_uid};
    if (info.st_uid == user) pids->push_back(pid);
  }
  for (auto known = gProcesses.begin(); known != gProcesses.end();) {
    const unsigned long pid = known->first;
    const uid_t owner = known->second.owner;
    struct stat info {};
    if ((owner != user && owner != 0 && pid % kOwnerSlices != slice) || since(pid)) {
      ++known;
    } else if (!read(pid, &info) || (info.st_uid == user && owner != user && !leads(pid))) {
      known = gProcesses.erase(known);
    } else {
      known->second = KnownProcess{info.st_ino, info.st_uid};
      if (info.st_uid == user) pids->push_back(pid);
      ++known;
    }
  }
  gCounters = now;
  return true;
}

// The user's processes: kept from the last search and made since where that is allowed and
// cheaper (*listed false), else as /proc lists them (*listed true). mayKeep false follows a
// search among those kept.
std::vector<unsigned long> ProcessesOf(int proc, uid_t user, bool mayKeep, bool* listed) {
  const std::lock_guard<std::mutex> locked(gProcessesLock);
  std::vector<unsigned long> pids;
  *listed = !(mayKeep && gKeepProcesses.load() && KeptProcessesOf(proc, user, &pids));
  return *listed ? ListedProcessesOf(proc, user, mayKeep) : pids;
}

// A process of the user, and how far the search has looked at its descriptors.
struct Candidate {
  std::string pid;
  size_t open = SIZE_MAX;      // descriptors it holds, where the kernel says
  size_t table = SIZE_MAX;     // the size of its descriptor table, once read: no number reaches it
  std::vector<size_t> looked;  // the numbers the first pass looked at
  size_t low = 0;              // second pass: the next number below kFirstPass
  size_t down = 0;             // third pass: the numbers below this one, down to kFirstPass,
  size_t up = 0;               // then the numbers from this one up
  size_t seen = 0;             // descriptors found so far
  unsigned held = 0;           // bit 1 the first socket, bit 2 the second
  size_t newest = kNewest;     // the numbers the first pass looks at below the first free one
  bool counted = false;        // as many seen as it held at the start: left for the last round
  bool done = false;           // nothing left to look at
  bool programRead = false;    // root's, where the kernel gives no count: its program has been read
  bool denied = false;         // its descriptors cannot be read by this process
};

// One pass over one process: its descriptors are looked at by number, each look-up taken from
// the search's bound.
class ProcessLook {
 public:
  ProcessLook(int proc, int folder, Candidate& candidate, unsigned long first, unsigned long second, size_t* left,
              bool byCount)
      : fProc(proc),
        fFolder(folder),
        fCandidate(candidate),
        fFirst(first),
        fSecond(second),
        fLeft(left),
        fByCount(byCount) {}

  // Whether the pass may look further: the bound allows, both sockets are still to be found and,
  // in the rounds ordered by the count, the process held descriptors not seen yet.
  bool Allowed() const {
    return *fLeft > 0 && fCandidate.held != 3 && !fCandidate.denied &&
           (!fByCount || fCandidate.seen < fCandidate.open);
  }

  // Looks at descriptor number: true when it is open.
  bool At(size_t number) {
    --*fLeft;
    char name[24];
    std::snprintf(name, sizeof name, "%zu", number);
    char target[64];
    const ssize_t length = readlinkat(fFolder, name, target, sizeof target - 1);
    if (length < 0 && (errno == EACCES || errno == EPERM)) {
      // Another user's process, to a process without CAP_SYS_PTRACE: nothing of it can be seen.
      fCandidate.denied = fCandidate.done = true;
      return false;
    }
    if (length < 0) return false;
    ++fCandidate.seen;
    target[length] = '\0';
    unsigned long inode = 0;
    if (std::sscanf(target, "socket:[%lu]", &inode) == 1) {
      if (inode == fFirst) fCandidate.held |= 1;
      if (inode == fSecond) fCandidate.held |= 2;
    }
    return true;
  }
  // Looks at number unless the first pass did.
  void Unless1stPass(size_t number) {
    const std::vector<size_t>& looked = fCandidate.looked;
    if (std::find(looked.begin(), looked.end(), number) == looked.end()) At(number);
  }

  // The first pass: the first free number, and the newest numbers below it.
  void AroundTheFirstFree() {
    Candidate& c = fCandidate;
    const auto at = [&](size_t number) {
      c.looked.push_back(number);
      return At(number);
    };
    // Numbers below `from` are open as far as the pass knows, `to` is free. The count is free
    // unless the process holds free numbers below it.
    size_t from = 0, to = c.open != SIZE_MAX ? c.open : kFirstPass - 1;
    for (; Allowed() && to < (size_t{1} << 31) && at(to); to = to * 2 + 1) from = to + 1;
    while (from < to && Allowed()) {
      const size_t middle = from + (to - from) / 2;
      if (at(middle))
        from = middle + 1;
      else
        to = middle;
    }
    for (size_t number = from; number > 0 && number + c.newest > from && Allowed();) Unless1stPass(--number);
    c.down = from;
    c.up = std::max(from, kFirstPass);
  }

  // The second pass: the first kFirstPass numbers.
  void TheFirstNumbers() {
    while (fCandidate.low < kFirstPass && Allowed()) Unless1stPass(fCandidate.low++);
  }

  // A turn of the third pass: the next kFirstPass numbers down from the first free number to
  // kFirstPass, then up from it to the end of the descriptor table.
  void TheRest() {
    Candidate& c = fCandidate;
    size_t turn = kFirstPass;
    for (; turn > 0 && c.down > kFirstPass && Allowed(); --turn) Unless1stPass(--c.down);
    if (turn > 0 && c.table == SIZE_MAX && Allowed()) {
      *fLeft -= std::min(*fLeft, kProcessCost);
      c.table = DescriptorTableSize(fProc, c.pid);
    }
    for (; turn > 0 && c.up < c.table && Allowed(); --turn) Unless1stPass(c.up++);
    if (c.down <= kFirstPass && c.up >= c.table) c.done = true;
  }

  // A turn of the last round: the first numbers the second pass left, then a turn of the third.
  void TheRemainder() {
    TheFirstNumbers();
    if (Allowed()) TheRest();
  }

  // All the passes have left of the process, as far as the bound allows.
  void TheWhole() {
    TheFirstNumbers();
    while (!fCandidate.done && Allowed()) TheRest();
  }

 private:
  int fProc;
  int fFolder;
  Candidate& fCandidate;
  unsigned long fFirst, fSecond;
  size_t* fLeft;
  bool fByCount;
};

// What a search knows of the machine: the last process number handed out and pid_max (0 when
// unknown), and whether the kernel gives a process's descriptor count.
struct Machine {
  unsigned long last = 0;
  unsigned long pidMax = 0;
  bool counts = false;
};

// Read once the processes to search are known. This process holds descriptors (/proc at
// least): where its own folder's size is 0, the kernel gives no counts.
Machine ReadMachine(int proc) {
  Machine machine;
  if (std::sscanf(ProcText(proc, "loadavg").c_str(), "%*s %*s %*s %*s %lu", &machine.last) != 1) machine.last = 0;
  machine.pidMax = NumberIn(ProcText(proc, "sys/kernel/pid_max"), nullptr);
  struct stat own {};
  machine.counts = gUseDescriptorCounts.load() && fstatat(proc, "self/fd", &own, 0) == 0 && own.st_size > 0;
  return machine;
}

// Looks for the process among pids that holds both sockets, the newest first after the last
// one found for the user, within *left look-ups: 0 when found, ENOENT when none holds both,
// E2BIG when the bound stopped the search first, EACCES when it is not found and a process's
// descriptors could not be read.
int SearchAmong(int proc, unsigned user, std::vector<unsigned long> pids, unsigned long first, unsigned long second,
                size_t* left, const Machine& machine) {
  // The newest first: a client claims its listener soon after it has started, as a rule.
  std::sort(pids.begin(), pids.end(), [&](unsigned long a, unsigned long b) {
    return NumbersSince(a, machine.last, machine.pidMax) < NumbersSince(b, machine.last, machine.pidMax);
  });
  const unsigned long last = LastHolder(user);
  const auto lastAt = std::find(pids.begin(), pids.end(), last);
  const bool lastFound = lastAt != pids.end();
  if (lastFound) std::rotate(pids.begin(), lastAt, lastAt + 1);
  const bool moreProcesses = pids.size() > *left / kProcessCost;
  if (moreProcesses) pids.resize(*left / kProcessCost);
  std::vector<Candidate> candidates;
  candidates.reserve(pids.size());
  for (unsigned long pid : pids) {
    candidates.emplace_back();
    candidates.back().pid = std::to_string(pid);
  }
  if (lastFound) candidates.front().newest = kFirstPass;
  int result = ENOENT;
  // The passes in turn, the last again while a process is left: first as far as the counts
  // go, then (the last round) each process's whole table.
  using Pass = void (ProcessLook::*)();
  const Pass passes[] = {&ProcessLook::AroundTheFirstFree, &ProcessLook::TheFirstNumbers, &ProcessLook::TheRest};
  bool byCount = true;
  for (size_t turn = 0; result != 0 && *left > 0; ++turn) {
    const Pass pass = byCount ? passes[std::min(turn, std::size(passes) - 1)] : &ProcessLook::TheRemainder;
    bool anyLeft = false;
    for (Candidate& candidate : candidates) {
      if (*left == 0) break;
      if (candidate.done || (byCount && candidate.counted)) continue;
      *left -= std::min(*left, kProcessCost);
      const std::string path = candidate.pid + "/fd";
      const int folder = openat(proc, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (folder < 0) {
        candidate.done = true;
        continue;
      }
      // The folder's size is the count of descriptors the process holds (kernels before 6.2
      // say 0). A process that holds none (a kernel thread, a process ending) is left out; where
      // the kernel gives no count, root's processes without a program (kernel threads) are.
      struct stat info {};
      if (candidate.open == SIZE_MAX && machine.counts && fstat(folder, &info) == 0) {
        if (info.st_size > 0) {
          candidate.open = static_cast<size_t>(info.st_size);
        } else {
          candidate.done = true;
        }
      } else if (candidate.open == SIZE_MAX && !candidate.programRead && user == 0) {
        char program[8];
        *left -= std::min(*left, size_t{1});
        candidate.programRead = true;
        candidate.done =
            readlinkat(proc, (candidate.pid + "/exe").c_str(), program, sizeof program) < 0 && errno == ENOENT;
      }
      if (candidate.done) {
        close(folder);
        continue;
      }
      // The process of the user's last claim, where the next is likeliest, goes by its table
      // from the first round: its own threads may be opening and closing sockets meanwhile.
      const bool last = lastFound && &candidate == &candidates.front();
      ProcessLook look(proc, folder, candidate, first, second, left, byCount && !last);
      (look.*pass)();
      // A process holding one of the sockets is looked at in full at once, whatever its count.
      if (candidate.held != 0) ProcessLook(proc, folder, candidate, first, second, left, false).TheWhole();
      close(folder);
      if (candidate.seen >= candidate.open && !last) candidate.counted = true;
      anyLeft = anyLeft || !(candidate.done || (byCount && candidate.counted));
      if (candidate.held == 3) {
        result = 0;
        SetLastHolder(user, std::strtoul(candidate.pid.c_str(), nullptr, 10));
        break;
      }
    }
    if (!anyLeft && turn >= std::size(passes) - 1) {
      // The counts are spent: the rest of every table, whatever its process holds now.
      if (!byCount) break;
      byCount = false;
    }
  }
  if (result != 0 && std::any_of(candidates.begin(), candidates.end(), [](const Candidate& c) { return c.denied; }))
    return EACCES;
  return result != 0 && (*left == 0 || moreProcesses) ? E2BIG : result;
}

}  // namespace

bool LinuxSamePeerProcess(int first, int second) {
  // Local sockets name their peer process directly.
  ucred a{}, b{};
  socklen_t size = sizeof a;
  if (getsockopt(first, SOL_SOCKET, SO_PEERCRED, &a, &size) == 0 && a.pid > 0) {
    size = sizeof b;
    return getsockopt(second, SOL_SOCKET, SO_PEERCRED, &b, &size) == 0 && b.pid > 0 && a.pid == b.pid;
  }
  PeerSocket firstPeer, secondPeer;
  if (FindPeer(first, &firstPeer) != 0 || FindPeer(second, &secondPeer) != 0 ||
      firstPeer.uid != secondPeer.uid)
    return false;
  return LinuxProcessHoldsSockets(static_cast<unsigned>(firstPeer.uid), firstPeer.inode, secondPeer.inode);
}

int LinuxFindSocketsHolder(unsigned user, unsigned long first, unsigned long second) {
  if (first == 0 || second == 0) return ENOENT;
  const int proc = open("/proc", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (proc < 0) return ENOENT;
  size_t left = kHolderLookups;
  bool listed = false;
  std::vector<unsigned long> pids = ProcessesOf(proc, static_cast<uid_t>(user), true, &listed);
  int result = SearchAmong(proc, user, pids, first, second, &left, ReadMachine(proc));
  if (result == ENOENT && !listed) {
    // Not among the processes known and made since, each looked at in full: a process that
    // has become the user's in place, or numbers that do not tell (a /proc of another pid
    // namespace), may hold them. The rest of the user's processes as /proc lists them.
    std::vector<unsigned long> more = ProcessesOf(proc, static_cast<uid_t>(user), false, &listed);
    std::sort(pids.begin(), pids.end());
    std::erase_if(more, [&](unsigned long pid) { return std::binary_search(pids.begin(), pids.end(), pid); });
    result = SearchAmong(proc, user, std::move(more), first, second, &left, ReadMachine(proc));
  }
  close(proc);
  gHolderLookups.fetch_add(kHolderLookups - left);
  return result;
}

bool LinuxProcessHoldsSockets(unsigned user, unsigned long first, unsigned long second) {
  return LinuxFindSocketsHolder(user, first, second) == 0;
}

namespace {

// LinuxPeerUser without the socket tables: EAGAIN when they are needed, and *wanted says
// what to look for in them.
int PeerUserWithoutTables(int descriptor, unsigned* user, unsigned long* socket, Wanted* wanted) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.pid > 0) {
    *user = static_cast<unsigned>(credentials.uid);
    return 0;
  }
  // The end of the stream before any byte: the peer has closed, or asks for nothing.
  char byte;
  const ssize_t peeked = recv(descriptor, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if (peeked == 0 || (peeked < 0 && errno == ECONNRESET)) return ENOTCONN;
  wanted->bytesWaiting = peeked > 0;
  PeerSocket peer;
  if (int err = AskPeer(descriptor, &peer, wanted)) return err == ENOTCONN && peeked > 0 ? EPIPE : err;
  *user = static_cast<unsigned>(peer.uid);
  if (socket != nullptr) *socket = peer.inode;
  return 0;
}

}  // namespace

int LinuxPeerUser(int descriptor, unsigned* user, unsigned long* socket) {
  Wanted unused;
  return PeerUserWithoutTables(descriptor, user, socket, &unused);
}

void LinuxPeerUsersFromTables(const int* descriptors, size_t count, int* results, unsigned* users,
                              unsigned long* sockets) {
  std::vector<Wanted> wanted;
  std::vector<size_t> indexes;
  for (size_t i = 0; i < count; ++i) {
    Wanted one;
    results[i] = PeerUserWithoutTables(descriptors[i], &users[i], sockets != nullptr ? &sockets[i] : nullptr, &one);
    if (results[i] != EAGAIN) continue;
    wanted.push_back(one);
    indexes.push_back(i);
  }
  if (wanted.empty()) return;
  ReadTables(wanted);
  for (size_t j = 0; j < wanted.size(); ++j) {
    results[indexes[j]] = wanted[j].result == ENOTCONN && wanted[j].bytesWaiting ? EPIPE : wanted[j].result;
    if (wanted[j].result != 0) continue;
    users[indexes[j]] = static_cast<unsigned>(wanted[j].socket.uid);
    if (sockets != nullptr) sockets[indexes[j]] = wanted[j].socket.inode;
  }
}

void LinuxLoopbackPeersUseDiagnostics(bool use) { gUseDiagnostics.store(use); }

unsigned long LinuxLoopbackPeersTableReads() { return gTableReads.load(); }

unsigned long LinuxLoopbackPeersHolderLookups() { return gHolderLookups.load(); }

void LinuxLoopbackPeersUseDescriptorCounts(bool use) { gUseDescriptorCounts.store(use); }

unsigned long LinuxLoopbackPeersOwnerReads() { return gOwnerReads.load(); }

void LinuxLoopbackPeersKeepProcesses(bool keep) { gKeepProcesses.store(keep); }

unsigned long LinuxLoopbackPeersListings() {
  const std::lock_guard<std::mutex> locked(gProcessesLock);
  return gListings;
}
