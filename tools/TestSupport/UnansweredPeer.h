#pragma once
// A peer on 127.0.0.1 that never answers a connection attempt, as an address that drops
// SYNs does: a listening socket that never accepts, its accept queue (backlog 0) filled
// first. With net.ipv4.tcp_abort_on_overflow at 0 (the default) the kernel then drops each
// further SYN, so a client's connect waits until its own connection bound. Full() says
// whether the queue was seen full (a filler's connect left pending). One thread.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace VelmTest {

class UnansweredPeer {
 public:
  UnansweredPeer() {
    fSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fSocket < 0 || ::bind(fSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::listen(fSocket, 0) != 0)
      return;
    fPort = ntohs(address.sin_port);
    // Fillers until one is left unanswered; a few suffice whatever the kernel counts.
    for (int i = 0; i < 4 && !fFull; ++i) {
      const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (client < 0) break;
      fFillers.push_back(client);
      if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) continue;
      pollfd done{client, POLLOUT, 0};
      fFull = ::poll(&done, 1, 300) == 0;  // the handshake got no answer
    }
  }
  ~UnansweredPeer() {
    for (int fd : fFillers) ::close(fd);
    if (fSocket >= 0) ::close(fSocket);
  }
  UnansweredPeer(const UnansweredPeer&) = delete;
  UnansweredPeer& operator=(const UnansweredPeer&) = delete;

  int Port() const { return fPort; }
  bool Full() const { return fFull; }

 private:
  int fSocket = -1;
  int fPort = 0;
  bool fFull = false;
  std::vector<int> fFillers;
};

}  // namespace VelmTest
