// A client the server tests start: it becomes the user and group given (dumpable, as a
// process of that user started by itself would be), then, while a thread of its own opens and
// closes files all the time (20 at a time, every millisecond), makes the given number of
// command connections to the local message server on 127.0.0.1 at the given port and claims
// each one's listener on another socket. Exits 0 when every claim attached (answered 0, the
// socket left open), 1 when one did not, 2 on wrong arguments, 3 when it could not become the
// user.
//
// Usage: VelmClaimProbe <port> <claims> <uid> <gid>
//
// A program of its own rather than a forked child of the test process, whose thread ids the
// thread sanitizer still holds in the child as those of its threads before the fork.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "ServerTestSupport.h"

namespace {

bool Readable(int fd) {
  pollfd descriptor{fd, POLLIN, 0};
  return ::poll(&descriptor, 1, 0) == 1;
}

// A command connection's handshake and a claim of its listener: true when the claim was
// answered 0 and its socket stays open (attached).
bool ClaimAttaches(UInt16 port) {
  using ServerTest::RawConnect;
  using ServerTest::ReadMessage;
  using ServerTest::SendText;
  const int command = RawConnect(port);
  std::string answer;
  if (command >= 0 && SendText(command, "GET /server?cmd=connect&api-version=0 HTTP/1.1\r\n\r\n"))
    answer = ReadMessage(command);
  const size_t at = answer.find("connection-id-");
  const int listener = at != std::string::npos ? RawConnect(port) : -1;
  bool attached = false;
  if (listener >= 0) {
    const std::string id = answer.substr(at, answer.find_first_not_of("connection-id0123456789", at) - at);
    const std::string claimed =
        SendText(listener, "GET /server?cmd=connect_listener&connection-id=" + id + " HTTP/1.1\r\n\r\n")
            ? ReadMessage(listener)
            : std::string();
    attached = claimed.find("<integer>0</integer>") != std::string::npos && !Readable(listener);
    ::close(listener);
  }
  if (command >= 0) ::close(command);
  return attached;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const long port = std::strtol(argv[1], nullptr, 10);
  const int claims = std::atoi(argv[2]);
  const auto uid = static_cast<uid_t>(std::strtoul(argv[3], nullptr, 10));
  const auto gid = static_cast<gid_t>(std::strtoul(argv[4], nullptr, 10));
  if (port <= 0 || port > 65535 || claims <= 0) return 2;
  if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 || ::prctl(PR_SET_DUMPABLE, 1) != 0)
    return 3;
  std::atomic<bool> stop{false};
  std::thread churn([&] {
    while (!stop) {
      int files[20];
      for (int& fd : files) fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
      for (int fd : files)
        if (fd >= 0) ::close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  int attached = 0;
  for (int i = 0; i < claims; ++i) attached += ClaimAttaches(static_cast<UInt16>(port));
  stop = true;
  churn.join();
  std::fprintf(stderr, "%d of %d claims attached\n", attached, claims);
  return attached == claims ? 0 : 1;
}
