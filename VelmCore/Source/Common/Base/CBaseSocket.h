#pragma once
// The core's IPv4 TCP socket behind the handle __VelmSocket: connects with a bounded
// connect time, listens and accepts, and reads through a read-ahead buffer so that
// protocol code can read text a character at a time and then switch to block reads.
//
// One thread uses a socket at a time, except that a thread blocked in Accept may be woken
// by another thread's Close of the listening socket (Accept then fails).
#include <netinet/in.h>
#include <sys/types.h>

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <vector>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmSocket.h"

class CBaseSocket : public CBaseCore {
 public:
  static constexpr size_t kReadAheadSize = 32768;
  static constexpr int kConnectTimeoutMs = 10000;
  // A loopback connect still waiting this long was dropped by a full listen queue; made again.
  static constexpr int kLoopbackRetryMs = 200;

  CBaseSocket();
  ~CBaseSocket() override;

  static int Initialize() { return 0; }
  // The calling thread's current system error number.
  static int GetLastError();
  // Resolves hostName for IPv4 TCP and writes the first IPv4 result's dotted text into out.
  static int GetAddrInfo(const char* hostName, char* out);

  // Adopts an open descriptor (the one Accept hands out).
  void SetSocket(int descriptor);
  bool HasDescriptor() const { return fSocket.load() >= 0; }

  void SetAddress(CFDataRef address);
  void SetAddress(const sockaddr_in& address);
  void SetAddress(CFStringRef host, UInt16 port);
  CFDataRef GetAddress() const { return fPeerAddress.get(); }
  int SetAddressLoopback(UInt16 port);
  int SetAddressAny(UInt16 port);
  int SetAddressHostName(CFStringRef hostName, UInt16 port);
  void SetTimeouts(int sendSeconds, int receiveSeconds);

  int Open();
  int Listen(UInt16 port, int backlog);
  int GetPort(UInt16& port);
  UInt16 ListeningPort() const { return fPort; }
  int Accept(CBaseSocket*& out);
  // One accept without logging or retrying: 0, or the error number (EAGAIN when a
  // non-blocking socket has nobody waiting).
  int TryAccept(CBaseSocket*& out);
  // Makes calls on the descriptor wait (true) or return EAGAIN (false): 0 or the error number.
  int SetBlocking(bool blocking);
  // The descriptor, or -1; for waiting on it with poll, never for closing it.
  int GetDescriptor() const { return fSocket.load(); }
  // True when one process holds the peer ends of both connected sockets.
  static bool SamePeerProcess(const CBaseSocket& a, const CBaseSocket& b);
  // True when one process of the user holds both peer sockets, as GetPeerUser named them.
  // The search is bounded whatever the user's processes hold; *bounded (when not null) is
  // set when it met its bound before it found the process, *unreadable when it did not find it
  // and may not read the user's processes (another user's, to a server that is not root and
  // lacks CAP_SYS_PTRACE).
  static bool SamePeerProcess(unsigned user, unsigned long a, unsigned long b, bool* bounded = nullptr,
                              bool* unreadable = nullptr);
  // True when the peer has ended its side of a TCP connection (or the socket is closed).
  bool PeerEnded() const;
  // The user id of the process at the other end of a connection on this machine, without
  // reading the machine's socket tables: 0, ENOTCONN when the peer has already gone (EPIPE
  // when it left bytes to be read), EAGAIN when only the socket tables could tell (see
  // ReadPeerUsers), or another error number when its user cannot be learnt.
  // With the user, *peerSocket (when not null) names the peer socket (0: not known).
  int GetPeerUser(unsigned& user, unsigned long* peerSocket = nullptr) const;
  struct PeerUser {
    int result = 0;  // as GetPeerUser's
    unsigned user = 0;
    unsigned long socket = 0;
  };
  // GetPeerUser of each socket, with the socket tables read once for all of them where they
  // are needed. It takes time in proportion to the machine's sockets: never on a thread that
  // others wait for.
  static std::vector<PeerUser> ReadPeerUsers(const std::vector<CBaseSocket*>& sockets);

  // Reads that have to wait give up with ETIMEDOUT once the deadline has passed; the
  // default (time_point{}) lets them wait as long as the receive time-out allows. Past it, the
  // bytes that had arrived by the first read after it are still read (they may have come in
  // time while this process did not run), nothing more. Set on the reading thread.
  void SetReadDeadline(std::chrono::steady_clock::time_point deadline) {
    fReadDeadline = deadline;
    fLateBytes = -1;
  }
  // Waits up to timeoutMs (negative: without a limit) until a byte can be read or the peer
  // has gone: 0, ETIMEDOUT, or the error number. Bytes already read ahead count at once.
  int WaitReadable(int timeoutMs);
  // Each WriteChunk must be done within this many milliseconds of its start (0: no limit, the
  // default). A write that misses it returns ETIMEDOUT and shuts the socket down, since the
  // peer would otherwise see half a message: later reads and writes fail, and the close drops
  // what is still queued for the peer (it is reset), so that a peer that takes nothing holds
  // nothing in the kernel once the socket is closed.
  void SetWriteTimeLimit(int milliseconds) { fWriteTimeLimitMs.store(milliseconds < 0 ? 0 : milliseconds); }
  // True once a write of this descriptor missed its time limit (and shut the socket down).
  bool MissedWriteTimeLimit() const { return fWriteTimeLimitMissed.load(); }
  // Shuts the sending direction down: the peer reads what was sent, then the end. 0 or the
  // error number.
  int ShutdownWrite();

  int ReadChunk(void* buffer, bool readFully, size_t& length);
  int ReadChar(char& out);
  int WriteChunk(const void* buffer, size_t& length);
  int Close();
  // Shuts both directions of a connected socket down, so that a thread blocked reading or
  // writing it returns at once; from then on reads fail with ENOTCONN, also of bytes already
  // received. The descriptor stays open until Close. 0 or the error number.
  int Interrupt();

 private:
  int ApplyTimeouts(int descriptor) const;
  // Closes the descriptor, if any, without touching the address.
  void CloseDescriptor();
  // One receive into buffer; k bytes received, 0 for a closed peer, -1 with errno set.
  ssize_t Receive(void* buffer, size_t length, int flags);

  std::atomic<int> fSocket{-1};  // -1: no descriptor
  unsigned char fReadAhead[kReadAheadSize];
  size_t fReadAheadCount = 0;
  size_t fReadPosition = 0;
  CFRef<CFDataRef> fPeerAddress;
  sockaddr_in fListenAddress{};
  std::chrono::steady_clock::time_point fReadDeadline{};
  long fLateBytes = -1;  // past the deadline, the bytes still to be read (-1: not looked yet)
  std::atomic<int> fWriteTimeLimitMs{0};
  std::atomic<bool> fInterrupted{false};  // until the next descriptor
  std::atomic<bool> fWriteTimeLimitMissed{false};  // until the next descriptor
  int fSendTimeout = 0;
  int fReceiveTimeout = 0;
  UInt16 fPort = 0;
  std::atomic<bool> fListening{false};
};
