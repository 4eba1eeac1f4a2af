/*
 * Implements the IPv4 TCP socket on Linux. The address setters store a peer sockaddr_in as CFData,
 * and the loopback and any setters also set the listen address. Open turns the peer address into a
 * connected, blocking descriptor, while Listen and Accept produce new CBaseSocket objects that
 * adopt accepted descriptors. Reads go through Receive, which applies the read deadline, and then
 * into ReadChunk and ReadChar, which share fReadAhead with its count and position; writes go
 * through WriteChunk under an optional time limit. fSocket is exchanged with -1 when closing, so
 * only one caller closes a given number, and fInterrupted and fWriteTimeLimitMissed are cleared
 * whenever a new descriptor is adopted.
 */
#include "CBaseSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "LinuxLoopbackPeers.h"
#include "VelmCore/VelmLog.h"

namespace {

// Logs a failed socket call at level 1 with its error number and hands the number back.
int LogSocketFailure(CFStringRef message, int error) {
  // The error number is passed as the log parameter and the message as the text; returning the
  // same number lets callers write return LogSocketFailure(...).
  VelmLogWithParams(kVelmLogLevelError, nullptr, error, message);
  return error;
}

// Reads the file status flags and computes the wanted set, skipping F_SETFL when nothing would
// change; for example, flags holding O_NONBLOCK with blocking true clear just that bit. Returns 0
// or errno.
int SetDescriptorBlocking(int descriptor, bool blocking) {
  const int flags = fcntl(descriptor, F_GETFL, 0);
  if (flags < 0) return errno;
  const int wanted = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
  if (wanted != flags && fcntl(descriptor, F_SETFL, wanted) < 0) return errno;
  return 0;
}

// The int is passed by address with its size, as setsockopt expects for boolean and integer
// options; returns 0 or errno.
int SetIntOption(int descriptor, int level, int name, int value) {
  return setsockopt(descriptor, level, name, &value, sizeof value) < 0 ? errno : 0;
}

sockaddr_in MakeAddress(in_addr_t hostOrderAddress, UInt16 port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(hostOrderAddress);
  return address;
}

// The first IPv4 result of a lookup for TCP, or the resolver's error.
int LookUp(const char* hostName, sockaddr_in& found, bool& any) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  hints.ai_flags = AI_V4MAPPED;
  addrinfo* results = nullptr;
  const int status = getaddrinfo(hostName, nullptr, &hints, &results);
  // A nonzero getaddrinfo code (EAI_*) is returned as is; nothing was allocated, so there is
  // nothing to free.
  if (status != 0) return status;
  // Success with any still false means the name resolved but gave no usable IPv4 entry; found is
  // then left untouched.
  any = false;
  for (addrinfo* entry = results; entry != nullptr; entry = entry->ai_next) {
    // The length check keeps the memcpy of sizeof found from reading past a shorter address entry.
    if (entry->ai_family == AF_INET && entry->ai_addrlen >= sizeof(sockaddr_in)) {
      std::memcpy(&found, entry->ai_addr, sizeof found);
      any = true;
      break;
    }
  }
  // found already holds a copy, so the result list can be freed here.
  freeaddrinfo(results);
  return 0;
}

}  // namespace

CBaseSocket::CBaseSocket() {
  // Bind 0.0.0.0 unless a loopback or any address is chosen.
  fListenAddress.sin_family = AF_INET;
}

// Close also drops the peer address, and CloseDescriptor shuts a listening socket down first.
CBaseSocket::~CBaseSocket() { Close(); }

// errno is per thread, so this gives the error of the calling thread's last failed call.
int CBaseSocket::GetLastError() { return errno; }

// out needs INET_ADDRSTRLEN (16) bytes. Null arguments give EAI_NONAME, and a lookup that succeeds
// without an IPv4 entry returns 0 but leaves out unwritten.
int CBaseSocket::GetAddrInfo(const char* hostName, char* out) {
  if (hostName == nullptr || out == nullptr) return EAI_NONAME;
  sockaddr_in found{};
  bool any = false;
  const int status = LookUp(hostName, found, any);
  if (status == 0 && any) inet_ntop(AF_INET, &found.sin_addr, out, INET_ADDRSTRLEN);
  return status;
}

// Any previous descriptor is closed first, and the per-descriptor flags are cleared before the new
// number is published, so no thread sees it with stale flags.
void CBaseSocket::SetSocket(int descriptor) {
  CloseDescriptor();
  fInterrupted.store(false);
  fWriteTimeLimitMissed.store(false);
  fSocket.store(descriptor);
}

// Replaces the peer address; Open later rejects it with EINVAL unless it is exactly
// sizeof(sockaddr_in) bytes long.
void CBaseSocket::SetAddress(CFDataRef address) { fPeerAddress = CFRef<CFDataRef>(address); }

void CBaseSocket::SetAddress(const sockaddr_in& address) {
  // The struct's bytes are copied into a new CFData, which reset adopts.
  fPeerAddress.reset(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(&address), sizeof address));
}

void CBaseSocket::SetAddress(CFStringRef host, UInt16 port) {
  char text[256];
  in_addr parsed{};
  if (host == nullptr || !CFStringGetCString(host, text, sizeof text, kCFStringEncodingUTF8) ||
      inet_pton(AF_INET, text, &parsed) != 1) {
    parsed.s_addr = htonl(INADDR_ANY);
  }
  sockaddr_in address = MakeAddress(INADDR_ANY, port);
  address.sin_addr = parsed;
  SetAddress(address);
}

// Sets both the peer used by Open and the address Listen binds to; Listen supplies the listen
// port.
int CBaseSocket::SetAddressLoopback(UInt16 port) {
  SetAddress(MakeAddress(INADDR_LOOPBACK, port));
  fListenAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return 0;
}

int CBaseSocket::SetAddressAny(UInt16 port) {
  SetAddress(MakeAddress(INADDR_ANY, port));
  fListenAddress.sin_addr.s_addr = htonl(INADDR_ANY);
  return 0;
}

// A null hostName looks up this machine's own name.
int CBaseSocket::SetAddressHostName(CFStringRef hostName, UInt16 port) {
  char name[1025];
  if (hostName == nullptr) {
    if (gethostname(name, sizeof name) != 0) return errno;
    // gethostname need not terminate a truncated name, so the last byte is forced to NUL.
    name[sizeof name - 1] = '\0';
  } else if (!CFStringGetCString(hostName, name, sizeof name, kCFStringEncodingUTF8)) {
    return EAI_NONAME;
  }
  sockaddr_in found{};
  bool any = false;
  const int status = LookUp(name, found, any);
  // Resolver codes are returned as is, and a successful lookup without an IPv4 address gives
  // EAI_NONAME.
  if (status != 0) return status;
  if (!any) return EAI_NONAME;
  // The lookup asked for no service, so the port is set here.
  found.sin_port = htons(port);
  SetAddress(found);
  return 0;
}

void CBaseSocket::SetTimeouts(int sendSeconds, int receiveSeconds) {
  fSendTimeout = sendSeconds;
  fReceiveTimeout = receiveSeconds;
  const int descriptor = fSocket.load();
  // With no descriptor yet, the values are only stored; Open applies them to each new descriptor.
  if (descriptor >= 0) ApplyTimeouts(descriptor);
}

int CBaseSocket::ApplyTimeouts(int descriptor) const {
  const struct {
    int option;
    int seconds;
  } timeouts[] = {{SO_SNDTIMEO, fSendTimeout}, {SO_RCVTIMEO, fReceiveTimeout}};
  for (const auto& t : timeouts) {
    // A value of 0 leaves the option as it stands, so 0 never clears a time-out set earlier.
    if (t.seconds == 0) continue;
    timeval value{t.seconds, 0};
    // The first failure returns its errno, and the receive option is then not tried.
    if (setsockopt(descriptor, SOL_SOCKET, t.option, &value, sizeof value) < 0) return errno;
  }
  return 0;
}

int CBaseSocket::Open() {
  // Without an address the result is EDESTADDRREQ; an address of the wrong size, such as one from
  // SetAddress(CFDataRef), gives EINVAL.
  if (!fPeerAddress) return EDESTADDRREQ;
  if (CFDataGetLength(fPeerAddress) != static_cast<CFIndex>(sizeof(sockaddr_in))) return EINVAL;
  sockaddr_in peer;
  std::memcpy(&peer, CFDataGetBytePtr(fPeerAddress), sizeof peer);

  CloseDescriptor();
  // Bytes read ahead from the previous connection are discarded.
  fReadAheadCount = fReadPosition = 0;
  const int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (descriptor < 0) return errno;
  fInterrupted.store(false);
  fWriteTimeLimitMissed.store(false);
  // The descriptor is published before connecting, so Interrupt from another thread can shut it
  // down mid-connect.
  fSocket.store(descriptor);
  // A listener whose queue is full drops the request, and the kernel sends it again only after
  // a second (then 3 s, 7 s). On this machine's loopback an answer takes far less than
  // kLoopbackRetryMs, so a connect still waiting then is made again on a fresh socket, under the
  // same number (another thread may be about to interrupt it), within the one time limit.
  const bool loopback = (ntohl(peer.sin_addr.s_addr) >> 24) == 127;
  // A single deadline covers all attempts.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectTimeoutMs);
  for (int attempt = 0;; ++attempt) {
    if (attempt > 0) {
      const int fresh = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
      if (fresh < 0) return errno;
      // dup3 puts the fresh socket on the same number, closing the stalled one in the same step.
      // errno is saved before close can overwrite it, and the fresh number is closed because the
      // socket now lives under descriptor.
      const int placed = dup3(fresh, descriptor, O_CLOEXEC);
      const int placeError = errno;
      close(fresh);
      if (placed < 0) return placeError;
    }
    // Options are applied on every attempt because a retry works on a new socket.
    if (int err = ApplyTimeouts(descriptor)) return err;
    if (int err = SetIntOption(descriptor, IPPROTO_TCP, TCP_NODELAY, 1)) return err;
    // Non-blocking makes connect return EINPROGRESS, so the wait is bounded by poll rather than
    // the kernel's timer.
    if (int err = SetDescriptorBlocking(descriptor, false)) return err;
    if (connect(descriptor, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) break;
    if (errno != EINPROGRESS) return errno;
    // The remaining time is rounded up and clamped to at most kLoopbackRetryMs on loopback, else
    // kConnectTimeoutMs. With 9,950 ms left, a loopback attempt waits 200 ms; with 150 ms left it
    // waits 150.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const int wait = static_cast<int>(std::clamp<long long>(left.count(), 0, loopback ? kLoopbackRetryMs : kConnectTimeoutMs));
    pollfd waiting{descriptor, POLLOUT, 0};
    const int ready = poll(&waiting, 1, wait);
    if (ready < 0) return errno;  // EINTR included
    if (ready == 0) {
      // A wait cut short by the deadline, a non-loopback peer or an Interrupt ends with ETIMEDOUT;
      // otherwise the 10,000 ms limit allows about 50 loopback attempts.
      if (!loopback || wait < kLoopbackRetryMs || fInterrupted.load()) return ETIMEDOUT;
      continue;
    }
    int pending = 0;
    socklen_t size = sizeof pending;
    // POLLOUT means the connect finished; SO_ERROR tells whether it succeeded, and a failure such
    // as ECONNREFUSED is returned.
    if (getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &pending, &size) < 0) return errno;
    if (pending != 0) return pending;
    break;
  }
  // The descriptor is switched back to blocking, so reads and writes wait, bounded by the SO_
  // time-outs.
  return SetDescriptorBlocking(descriptor, true);
}

int CBaseSocket::Listen(UInt16 port, int backlog) {
  CloseDescriptor();
  // Any previous descriptor is closed and its read-ahead bytes are dropped.
  fReadAheadCount = fReadPosition = 0;
  const int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return LogSocketFailure(CFSTR("::socket(AF_INET,SOCK_STREAM,0) Failed"), errno);
  // Stored at once, so an early return below leaves the descriptor for Close or the next Open or
  // Listen to close.
  fSocket.store(descriptor);
  fListenAddress.sin_family = AF_INET;
  fListenAddress.sin_port = htons(port);

  // Port reuse is left off: on this platform it would let another process share the port.
  if (int err = SetIntOption(descriptor, SOL_SOCKET, SO_REUSEADDR, 1))
    return LogSocketFailure(CFSTR("setsockopt(mSocket, SOL_SOCKET, SO_REUSEADDR Failed"), err);
  if (int err = SetIntOption(descriptor, IPPROTO_TCP, TCP_NODELAY, 1))
    return LogSocketFailure(CFSTR("setsockopt(mSocket, IPPROTO_TCP, TCP_NODELAY Failed"), err);
  if (bind(descriptor, reinterpret_cast<const sockaddr*>(&fListenAddress), sizeof fListenAddress) != 0)
    return LogSocketFailure(CFSTR("bind Failed"), errno);
  // The bound port is read back into fPort, so after Listen(0, ...) ListeningPort reports the port
  // the kernel picked.
  if (int err = GetPort(fPort)) return err;
  if (listen(descriptor, backlog) != 0) return LogSocketFailure(CFSTR("listen Failed"), errno);
  // Set only after listen succeeds; CloseDescriptor uses it to shut the socket down before closing
  // it.
  fListening.store(true);
  return 0;
}

int CBaseSocket::GetPort(UInt16& port) {
  sockaddr_in bound{};
  socklen_t size = sizeof bound;
  if (getsockname(fSocket.load(), reinterpret_cast<sockaddr*>(&bound), &size) != 0)
    return LogSocketFailure(CFSTR("CBaseSocket::GetPort getsockname - failed"), errno);
  // getsockname gives the local port, also for a connected socket, converted from network order.
  port = ntohs(bound.sin_port);
  return 0;
}

int CBaseSocket::Accept(CBaseSocket*& out) {
  int err;
  // Calls interrupted by a signal are retried; any other error is logged and returned with out
  // untouched.
  do {
    err = TryAccept(out);
  } while (err == EINTR);
  return err != 0 ? LogSocketFailure(CFSTR("CBaseSocket::Accept - failed"), err) : 0;
}

int CBaseSocket::TryAccept(CBaseSocket*& out) {
  // No peer address is requested, and without SOCK_NONBLOCK the accepted descriptor blocks
  // whatever the listener's mode.
  const int accepted = accept4(fSocket.load(), nullptr, nullptr, SOCK_CLOEXEC);
  if (accepted < 0) return errno;
  auto* socket = new CBaseSocket();
  // SetSocket gives the new object the descriptor with cleared flags; it has no peer address, and
  // fListening stays false.
  socket->SetSocket(accepted);
  out = socket;
  return 0;
}

int CBaseSocket::SetBlocking(bool blocking) {
  const int descriptor = fSocket.load();
  // Without a descriptor the result is EBADF.
  return descriptor < 0 ? EBADF : SetDescriptorBlocking(descriptor, blocking);
}

bool CBaseSocket::SamePeerProcess(const CBaseSocket& a, const CBaseSocket& b) {
  // A socket without a descriptor passes -1 to the helper.
  return LinuxSamePeerProcess(a.fSocket.load(), b.fSocket.load());
}

bool CBaseSocket::SamePeerProcess(unsigned user, unsigned long a, unsigned long b, bool* bounded, bool* unreadable) {
  // Only 0 from the helper means found; E2BIG and EACCES set the matching flags, and any other
  // result gives false with both flags false.
  const int found = LinuxFindSocketsHolder(user, a, b);
  if (bounded != nullptr) *bounded = found == E2BIG;
  if (unreadable != nullptr) *unreadable = found == EACCES;
  return found == 0;
}

bool CBaseSocket::PeerEnded() const {
  const int descriptor = fSocket.load();
  if (descriptor < 0) return true;
  tcp_info info{};
  socklen_t size = sizeof info;
  // If the state cannot be read, the peer is reported as not ended.
  if (getsockopt(descriptor, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return false;
  switch (info.tcpi_state) {
    case TCP_CLOSE_WAIT:
    case TCP_LAST_ACK:
    case TCP_CLOSING:
    case TCP_TIME_WAIT:
    // These are the states after the peer's FIN or a close; an unconnected socket is also in
    // TCP_CLOSE and so counts as ended.
    case TCP_CLOSE:
      return true;
    default:
      return false;
  }
}

int CBaseSocket::GetPeerUser(unsigned& user, unsigned long* peerSocket) const {
  return LinuxPeerUser(fSocket.load(), &user, peerSocket);
}

std::vector<CBaseSocket::PeerUser> CBaseSocket::ReadPeerUsers(const std::vector<CBaseSocket*>& sockets) {
  std::vector<int> descriptors, results(sockets.size());
  std::vector<unsigned> users(sockets.size());
  std::vector<unsigned long> peerSockets(sockets.size());
  // Descriptors keep the order of sockets, so index i of each output vector belongs to sockets[i];
  // a closed socket passes -1.
  for (const CBaseSocket* socket : sockets) descriptors.push_back(socket->fSocket.load());
  LinuxPeerUsersFromTables(descriptors.data(), descriptors.size(), results.data(), users.data(), peerSockets.data());
  std::vector<PeerUser> found(sockets.size());
  for (size_t i = 0; i < sockets.size(); ++i) found[i] = PeerUser{results[i], users[i], peerSockets[i]};
  return found;
}

int CBaseSocket::WaitReadable(int timeoutMs) {
  // After Interrupt this reports ENOTCONN without polling.
  if (fInterrupted.load()) return ENOTCONN;
  // Bytes already read ahead make the socket readable without a system call.
  if (fReadPosition < fReadAheadCount) return 0;
  pollfd descriptor{fSocket.load(), POLLIN, 0};
  for (;;) {
    const int ready = poll(&descriptor, 1, timeoutMs < 0 ? -1 : timeoutMs);
    // POLLHUP and POLLERR also make poll return a positive count, so a peer that has gone yields 0
    // and the next read reports it.
    if (ready > 0) return 0;
    if (ready == 0) return ETIMEDOUT;
    // On EINTR the poll restarts with the full timeoutMs.
    if (errno != EINTR) return errno;
  }
}

ssize_t CBaseSocket::Receive(void* buffer, size_t length, int flags) {
  bool late = false;
  // The deadline only affects receives that may wait, and only once one has been set.
  if ((flags & MSG_DONTWAIT) == 0 && fReadDeadline != std::chrono::steady_clock::time_point{}) {
    const auto now = std::chrono::steady_clock::now();
    // Already past the deadline, the result is ETIMEDOUT without polling; otherwise the wait is
    // the remaining time rounded up, so 1.2 ms left waits 2 ms.
    const int status = now >= fReadDeadline
                           ? ETIMEDOUT
                           : WaitReadable(static_cast<int>(
                                 std::chrono::ceil<std::chrono::milliseconds>(fReadDeadline - now).count()));
    if (status == ETIMEDOUT) {
      // Past the deadline: what had arrived by the first look is read without a wait, no more.
      if (fLateBytes < 0) {
        // Queued bytes are counted once, at the first late read. With 300 queued, a 100-byte read
        // leaves 200, later reads take at most those, and then ETIMEDOUT follows.
        int queued = 0;
        fLateBytes = ioctl(fSocket.load(), FIONREAD, &queued) == 0 && queued > 0 ? queued : 0;
      }
      if (fLateBytes == 0) {
        errno = ETIMEDOUT;
        return -1;
      }
      length = std::min(length, static_cast<size_t>(fLateBytes));
      // Late reads never wait.
      flags |= MSG_DONTWAIT;
      late = true;
    } else if (status != 0) {
      errno = status;
      return -1;
    }
  }
  ssize_t received;
  do {
    received = recv(fSocket.load(), buffer, length, flags);
  } while (received < 0 && errno == EINTR);
  if (received > 0 && fLateBytes > 0) fLateBytes -= std::min(fLateBytes, static_cast<long>(received));
  // A late non-blocking read that finds nothing reports ETIMEDOUT instead of EAGAIN.
  if (received < 0 && late && (errno == EAGAIN || errno == EWOULDBLOCK)) errno = ETIMEDOUT;
  return received;
}

int CBaseSocket::ReadChunk(void* buffer, bool readFully, size_t& length) {
  auto* out = static_cast<unsigned char*>(buffer);
  size_t wanted = length;
  // On return, length holds the bytes copied so far, also when an error is returned.
  length = 0;
  // Even bytes already buffered are refused after Interrupt.
  if (fInterrupted.load()) return ENOTCONN;

  // Buffered bytes go first; what the caller does not take stays buffered.
  const size_t buffered = fReadAheadCount - fReadPosition;
  if (buffered > 0) {
    const size_t taken = buffered < wanted ? buffered : wanted;
    std::memcpy(out, fReadAhead + fReadPosition, taken);
    fReadPosition += taken;
    // Once drained, both counters go back to 0 so the next refill fills from the start.
    if (fReadPosition == fReadAheadCount) fReadPosition = fReadAheadCount = 0;
    length = taken;
    wanted -= taken;
  }

  while (wanted > 0) {
    // A partial read that already has bytes only takes what has arrived.
    const bool mayWait = readFully || length == 0;
    const ssize_t received = Receive(out + length, wanted, mayWait ? 0 : MSG_DONTWAIT);
    // A closed peer gives ENOTCONN even when some bytes were copied; length shows how many.
    if (received == 0) return ENOTCONN;
    if (received < 0) {
      // A non-waiting read that finds nothing more succeeds with what it has. For example, with
      // 100 wanted and 30 buffered, the 30 are copied, then one non-blocking receive for 70 may
      // add 10, giving length 40.
      if (!mayWait && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
      return errno;
    }
    length += static_cast<size_t>(received);
    wanted -= static_cast<size_t>(received);
    // Without readFully, at most one receive follows the buffered bytes.
    if (!readFully) break;
  }
  return 0;
}

int CBaseSocket::ReadChar(char& out) {
  if (fInterrupted.load()) return ENOTCONN;
  if (fReadPosition >= fReadAheadCount) {
    // The counters are reset before the refill, so a failed receive leaves the buffer empty.
    fReadPosition = fReadAheadCount = 0;
    // One refill takes up to kReadAheadSize bytes; ReadChunk hands these out before reading the
    // socket again.
    const ssize_t received = Receive(fReadAhead, kReadAheadSize, 0);
    if (received == 0) return ENOTCONN;
    if (received < 0) return errno;
    fReadAheadCount = static_cast<size_t>(received);
  }
  out = static_cast<char>(fReadAhead[fReadPosition++]);
  return 0;
}

int CBaseSocket::WriteChunk(const void* buffer, size_t& length) {
  const auto* in = static_cast<const unsigned char*>(buffer);
  // On return, length holds the bytes sent, also on error.
  const size_t total = length;
  length = 0;
  const int limitMs = fWriteTimeLimitMs.load();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (length < total) {
    // With a time limit, sends never block: the wait for room is a poll bounded by the deadline.
    const int flags = MSG_NOSIGNAL | (limitMs > 0 ? MSG_DONTWAIT : 0);
    const ssize_t sent = send(fSocket.load(), in + length, total - length, flags);
    if (sent >= 0) {
      // Partial sends just advance and go round again.
      length += static_cast<size_t>(sent);
      continue;
    }
    if (errno == EINTR) continue;
    // Without a limit every error is returned, including EAGAIN on a non-blocking descriptor; with
    // a limit only EAGAIN and EWOULDBLOCK wait.
    if (limitMs <= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return errno;
    const auto now = std::chrono::steady_clock::now();
    int ready = 0;
    // Past the deadline, ready stays 0 and the limit counts as missed.
    if (now < deadline) {
      pollfd descriptor{fSocket.load(), POLLOUT, 0};
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
      ready = poll(&descriptor, 1, static_cast<int>(left));
      // After EINTR, the send is tried again and the wait is recomputed from the same deadline.
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return errno;
    }
    if (ready == 0) {
      fWriteTimeLimitMissed.store(true);
      // A peer that takes nothing would keep what is queued in the kernel after the close, for
      // as long as it keeps its end open: the close drops it and resets the connection.
      const linger abortive{1, 0};
      setsockopt(fSocket.load(), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
      // Interrupt sets fInterrupted, so later reads fail with ENOTCONN.
      Interrupt();
      return ETIMEDOUT;
    }
  }
  return 0;
}

void CBaseSocket::CloseDescriptor() {
  // The exchange leaves -1 behind, so two callers cannot both close the same number.
  const int descriptor = fSocket.exchange(-1);
  if (descriptor < 0) return;
  // On this platform closing alone does not wake a thread blocked in accept; shutting the
  // listening socket down first makes that accept fail.
  if (fListening.exchange(false)) shutdown(descriptor, SHUT_RDWR);
  close(descriptor);
}

int CBaseSocket::Close() {
  CloseDescriptor();
  // The peer address is dropped too, so Open after Close needs a new SetAddress; the result is 0
  // in every case.
  fReadAheadCount = fReadPosition = 0;
  fPeerAddress.reset();
  return 0;
}

int CBaseSocket::ShutdownWrite() {
  const int descriptor = fSocket.load();
  if (descriptor < 0) return EBADF;
  // ENOTCONN from shutdown counts as success.
  return shutdown(descriptor, SHUT_WR) == 0 || errno == ENOTCONN ? 0 : errno;
}

int CBaseSocket::Interrupt() {
  const int descriptor = fSocket.load();
  // Without a descriptor nothing is flagged.
  if (descriptor < 0) return 0;
  // The flag is set before the shutdown, so a thread woken by it gets ENOTCONN from its next read.
  fInterrupted.store(true);
  return shutdown(descriptor, SHUT_RDWR) == 0 || errno == ENOTCONN ? 0 : errno;
}
