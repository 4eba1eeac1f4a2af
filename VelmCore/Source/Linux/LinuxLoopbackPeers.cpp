#include "LinuxLoopbackPeers.h"

#include <dirent.h>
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
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

std::atomic<bool> gUseDiagnostics{true};
std::atomic<unsigned long> gTableReads{0};

// The rate of LinuxPeerUser's table reads: a bucket of reads, refilled over time.
std::mutex gReadBucketLock;
double gReadsLeft = kLinuxPeerTableReadBurst;
std::chrono::steady_clock::time_point gReadBucketFilled{};

bool TakeTableRead() {
  std::lock_guard<std::mutex> hold(gReadBucketLock);
  const auto now = std::chrono::steady_clock::now();
  const double seconds = std::chrono::duration<double>(now - gReadBucketFilled).count();
  gReadsLeft = std::min<double>(kLinuxPeerTableReadBurst, gReadsLeft + seconds * kLinuxPeerTableReadsPerSecond);
  gReadBucketFilled = now;
  if (gReadsLeft < 1) return false;
  gReadsLeft -= 1;
  return true;
}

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

// The socket whose local end is peer and whose remote end is local, read from the socket
// tables until it is found: 0, ENOTCONN when no process holds it, ENOENT when not found.
int ReadTables(const sockaddr_in& local, const sockaddr_in& peer, PeerSocket* out) {
  // A line is parsed only when its local end is the peer's: "   7: 0100007F:C350 ..." in
  // tcp, the IPv4-mapped form in tcp6.
  char peerText[2][48];
  for (int i = 0; i < 2; ++i)
    std::snprintf(peerText[i], sizeof peerText[i], "%s%08X:%04X", i == 0 ? "" : "0000000000000000FFFF0000",
                  static_cast<unsigned>(peer.sin_addr.s_addr), static_cast<unsigned>(ntohs(peer.sin_port)));
  int tableIndex = 0;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    const char* wanted = peerText[tableIndex++];
    const size_t wantedLength = std::strlen(wanted);
    FILE* file = std::fopen(table, "re");
    if (file == nullptr) continue;
    gTableReads.fetch_add(1);
    static thread_local char buffer[1 << 16];
    std::setvbuf(file, buffer, _IOFBF, sizeof buffer);
    char line[512];
    int result = ENOENT;
    while (result == ENOENT && std::fgets(line, sizeof line, file) != nullptr) {
      const char* colon = std::strchr(line, ':');
      if (colon == nullptr) continue;
      const char* localStart = colon + 1;
      while (*localStart == ' ') ++localStart;
      if (std::strncmp(localStart, wanted, wantedLength) != 0 || localStart[wantedLength] != ' ') continue;
      char localText[64], remoteText[64];
      unsigned long uid = 0, inode = 0;
      if (std::sscanf(line, " %*s %63s %63s %*s %*s %*s %*s %lu %*s %lu", localText, remoteText, &uid, &inode) != 4)
        continue;
      uint32_t localAddress = 0, remoteAddress = 0;
      unsigned localPort = 0, remotePort = 0;
      if (!ParseEndpoint(localText, &localAddress, &localPort) || !ParseEndpoint(remoteText, &remoteAddress, &remotePort))
        continue;
      if (localAddress == peer.sin_addr.s_addr && localPort == ntohs(peer.sin_port) &&
          remoteAddress == local.sin_addr.s_addr && remotePort == ntohs(local.sin_port)) {
        out->inode = inode;
        out->uid = static_cast<uid_t>(uid);
        result = inode != 0 ? 0 : ENOTCONN;
      }
    }
    std::fclose(file);
    if (result != ENOENT) return result;
  }
  return ENOENT;
}

// The socket whose local end is the peer of descriptor and whose remote end is descriptor:
// 0, ENOTCONN when the peer has gone, EAGAIN when the tables are needed but boundedReads
// and their rate forbid a read now, another error number when it cannot be found.
int FindPeer(int descriptor, PeerSocket* out, bool boundedReads) {
  sockaddr_in local{}, peer{};
  if (int err = Addresses(descriptor, &local, &peer)) return err;
  if (gUseDiagnostics.load()) {
    const Diagnosis answer = AskSocketDiagnostics(local, peer, out);
    if (answer == Diagnosis::kFound) return 0;
    if (answer == Diagnosis::kClosed) return ENOTCONN;
  }
  if (boundedReads && !TakeTableRead()) return EAGAIN;
  return ReadTables(local, peer, out);
}

bool IsNumber(const char* name) {
  if (*name == '\0') return false;
  for (; *name != '\0'; ++name)
    if (*name < '0' || *name > '9') return false;
  return true;
}

// Whether the process holds a descriptor of each socket: bit 1 the first, bit 2 the second.
unsigned HeldSockets(const std::string& process, unsigned long first, unsigned long second) {
  const std::string folder = process + "/fd";
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return 0;
  const std::string firstName = "socket:[" + std::to_string(first) + "]";
  const std::string secondName = "socket:[" + std::to_string(second) + "]";
  unsigned held = 0;
  while (dirent* entry = readdir(dir)) {
    if (!IsNumber(entry->d_name)) continue;
    char target[64];
    const ssize_t length = readlink((folder + "/" + entry->d_name).c_str(), target, sizeof target - 1);
    if (length <= 0) continue;
    target[length] = '\0';
    if (firstName == target) held |= 1;
    if (secondName == target) held |= 2;
    if (held == 3) break;
  }
  closedir(dir);
  return held;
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
  if (FindPeer(first, &firstPeer, false) != 0 || FindPeer(second, &secondPeer, false) != 0 ||
      firstPeer.uid != secondPeer.uid)
    return false;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return false;
  bool same = false;
  while (!same) {
    dirent* entry = readdir(proc);
    if (entry == nullptr) break;
    if (!IsNumber(entry->d_name)) continue;
    const std::string process = std::string("/proc/") + entry->d_name;
    struct stat info {};
    if (stat(process.c_str(), &info) != 0 || info.st_uid != firstPeer.uid) continue;
    same = HeldSockets(process, firstPeer.inode, secondPeer.inode) == 3;
  }
  closedir(proc);
  return same;
}

int LinuxPeerUser(int descriptor, unsigned* user) {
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
  PeerSocket peer;
  if (int err = FindPeer(descriptor, &peer, true)) return err;
  *user = static_cast<unsigned>(peer.uid);
  return 0;
}

void LinuxLoopbackPeersUseDiagnostics(bool use) { gUseDiagnostics.store(use); }

unsigned long LinuxLoopbackPeersTableReads() { return gTableReads.load(); }
