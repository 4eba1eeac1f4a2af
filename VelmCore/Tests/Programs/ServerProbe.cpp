// A program the server tests start: it limits its descriptors to the count given as its first
// argument (0: as it is) and, given a third, its user's threads to that count (as another
// user when it runs as the superuser, whom the limit does not bind), starts a local message
// server on 127.0.0.1 under those limits, serves a few clients of its own, writes the port
// to the file named by its second argument (whole, by rename) and serves until it is killed.
// With VELM_PROBE_ADDRESS_SPACE_MIB set, the server takes its address space to be limited to
// that many MiB beyond what is mapped at the start (a sanitizer's mappings rule out a real
// RLIMIT_AS). With VELM_PROBE_LOG set, the server's log lines are appended to the file it names
// (opened before the probe changes user). With VELM_PROBE_FIRST_REQUEST_SECONDS set, a first
// request must be complete within that many seconds (10 by default).
//
// The clients of its own come first because the undefined-behaviour sanitizer checks a
// dynamic type it has not seen before through a pipe, which cannot be made once the
// server has run out of descriptors; after them it has seen every type the server uses.
#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Base/CBaseLogger.h"
#include "LinuxProcessLimits.h"
#include "Server/ServerMgr.h"
#include "VelmCore/VelmLog.h"
#include "VelmCore/VelmServer.h"
#include "VelmCore/VelmThread.h"

namespace {

// Sends text to the server and reads until the server closes or half a second is quiet.
void Exchange(UInt16 port, const std::string& text, bool closeAtOnce) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  timeval quiet{0, 500000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &quiet, sizeof quiet);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && !closeAtOnce &&
      send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size())) {
    char buffer[4096];
    while (recv(fd, buffer, sizeof buffer, 0) > 0) {
    }
  }
  close(fd);
}

// Appends a log line, as UTF-8, to the descriptor in refcon.
void AppendLine(void* refcon, CFStringRef line) {
  char text[4096];
  if (!CFStringGetCString(line, text, sizeof text, kCFStringEncodingUTF8)) return;
  std::string out = text;
  if (out.empty() || out.back() != '\n') out += '\n';
  (void)!write(static_cast<int>(reinterpret_cast<intptr_t>(refcon)), out.data(), out.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return 2;
  if (const char* logPath = std::getenv("VELM_PROBE_LOG")) {
    const int log = open(logPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log < 0) return 8;
    CBaseLogger* logger = VelmLoggerCreate();  // for the life of the process
    VelmLoggerProcs procs{&AppendLine, nullptr, nullptr};
    VelmLoggerSetProcs(logger, &procs, reinterpret_cast<void*>(static_cast<intptr_t>(log)));
    VelmLogAddLogger(logger);
  }
  uid_t user = 0;
  const rlim_t count = std::strtoul(argv[1], nullptr, 10);
  const rlimit limit{count, count};
  if (count > 0 && setrlimit(RLIMIT_NOFILE, &limit) != 0) return 3;
  if (argc == 4) {
    const rlim_t threads = std::strtoul(argv[3], nullptr, 10);
    const rlimit threadLimit{threads, threads};
    if (setrlimit(RLIMIT_NPROC, &threadLimit) != 0) return 3;
    // A user of its own, so that nobody else's threads count against the limit; the saved
    // user stays the superuser, to write the port file into the test's folder.
    user = 47000 + static_cast<uid_t>(getpid() % 1000);
    if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(user, user, 0) != 0 || setresuid(user, user, 0) != 0))
      return 3;
  }
  if (const char* addressSpace = std::getenv("VELM_PROBE_ADDRESS_SPACE_MIB")) {
    unsigned long long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "re");
    if (statm == nullptr || std::fscanf(statm, "%llu", &pages) != 1) return 7;
    std::fclose(statm);
    const size_t mapped = static_cast<size_t>(pages) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
    LinuxProcessLimitsSetAddressSpaceForTest(mapped + (std::strtoull(addressSpace, nullptr, 10) << 20));
  }
  __VelmServer* server = VelmServerCreate();
  if (VelmServerInitialize(server) != 0 || VelmServerStartListening(server, kVelmServerListenLoopback, 0) != 0)
    return 4;
  if (const char* seconds = std::getenv("VELM_PROBE_FIRST_REQUEST_SECONDS"))
    server->GetServer()->SetFirstRequestTimeLimit(std::strtod(seconds, nullptr));
  const UInt16 port = VelmServerGetListeningPort(server);
  Exchange(port, "GET /server?cmd=connect&api-version=0 HTTP/1.1\r\n\r\n", false);
  Exchange(port, "GET /status HTTP/1.1\r\n\r\n", false);
  Exchange(port, "GET /server?cmd=connect_listener&connection-id=none HTTP/1.1\r\n\r\n", false);
  Exchange(port, "", true);
  VelmThreadSleep(200);  // the server drops the clients that left

  const std::string path = argv[2];
  if (user != 0 && seteuid(0) != 0) return 5;
  {
    std::ofstream out(path + ".tmp");
    out << port;
    if (!out) return 5;
  }
  if (std::rename((path + ".tmp").c_str(), path.c_str()) != 0) return 6;
  if (user != 0 && seteuid(user) != 0) return 5;
  for (;;) pause();
}
