#include "AMSingleInstance.h"

#include <QFile>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmLog.h"

const char AMSingleInstance::kLockName[] = "VelmAppManager.lock";
const char AMSingleInstance::kSocketName[] = "VelmAppManager.socket";
const char AMSingleInstance::kShowRequest[] = "show\n";
const char AMSingleInstance::kShowAnswer[] = "shown\n";

namespace {

constexpr int kRetryMs = 100;        // between attempts to reach a holder that is starting
constexpr int kPeerLimitMs = 5000;   // a peer that says nothing is dropped after this
constexpr qint64 kLineLimit = 64;

using Clock = std::chrono::steady_clock;

// A folder of this user that no one else may enter (a link does not count).
bool IsPrivateFolder(const QByteArray& path) {
  struct stat st {};
  return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

// Closes the descriptor when it goes out of scope.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// One exchange with the holder: true when it answered that it showed its window.
bool ExchangeShow(const QByteArray& socketPath, Clock::time_point deadline) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socketPath.size() >= static_cast<qsizetype>(sizeof address.sun_path)) return false;
  std::memcpy(address.sun_path, socketPath.constData(), static_cast<size_t>(socketPath.size()));
  Descriptor connection{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  if (connection.fd < 0) return false;
  if (::connect(connection.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return false;
  const size_t length = std::strlen(AMSingleInstance::kShowRequest);
  if (::send(connection.fd, AMSingleInstance::kShowRequest, length, MSG_NOSIGNAL) != static_cast<ssize_t>(length)) {
    return false;
  }
  QByteArray answer;
  while (!answer.endsWith('\n') && answer.size() < kLineLimit) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd ready{connection.fd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(left));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return false;
    char bytes[16];
    const ssize_t got = ::read(connection.fd, bytes, sizeof bytes);
    if (got <= 0) return false;  // the holder ended, or closed without an answer
    answer.append(bytes, got);
  }
  return answer == AMSingleInstance::kShowAnswer;
}

}  // namespace

AMSingleInstance* AMSingleInstance::sharedInstance() {
  static AMSingleInstance* const instance = new AMSingleInstance();
  return instance;
}

AMSingleInstance::~AMSingleInstance() {
  if (fLockFd >= 0) ::close(fLockFd);
}

QString AMSingleInstance::runtimeFolder() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (runtime.startsWith('/') && IsPrivateFolder(runtime)) return QFile::decodeName(runtime);
  QByteArray temporary = qgetenv("TMPDIR");
  if (!temporary.startsWith('/')) temporary = "/tmp";
  const QByteArray fallback = temporary + "/velm-runtime-" + QByteArray::number(::geteuid());
  if (::mkdir(fallback.constData(), 0700) != 0 && errno != EEXIST) return QString();
  return IsPrivateFolder(fallback) ? QFile::decodeName(fallback) : QString();
}

AMSingleInstance::Start AMSingleInstance::acquire() {
  if (fLockFd >= 0) return Start::kFirst;
  fFolder = runtimeFolder();
  if (fFolder.isEmpty()) {
    std::fprintf(stderr, "No private runtime folder: a second start of the application manager is not detected.\n");
    return Start::kUnguarded;
  }
  const QByteArray path = QFile::encodeName(fFolder + u'/' + QLatin1String(kLockName));
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    std::fprintf(stderr, "Cannot open %s: %s\n", path.constData(), std::strerror(errno));
    return Start::kUnguarded;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? Start::kRunning : Start::kUnguarded;
  }
  // The holder's process id, for a person who looks.
  const QByteArray pid = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.constData(), static_cast<size_t>(pid.size()), 0) != pid.size()) {
    std::fprintf(stderr, "Cannot write %s: %s\n", path.constData(), std::strerror(errno));
  }
  fLockFd = fd;
  return Start::kFirst;
}

bool AMSingleInstance::askRunningToShow(int timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (acquire() == Start::kRunning) {
    const QByteArray socketPath = QFile::encodeName(fFolder + u'/' + QLatin1String(kSocketName));
    if (ExchangeShow(socketPath, deadline)) return true;
    if (Clock::now() >= deadline) return false;
    // Not listening yet (still starting), or ending: look again.
    std::this_thread::sleep_for(std::chrono::milliseconds(kRetryMs));
  }
  return false;
}

int AMSingleInstance::listen(QObject* owner, std::function<void()> onShow) {
  if (fLockFd < 0 || fServer) return kVelmNoErr;
  const QString path = fFolder + u'/' + QLatin1String(kSocketName);
  QLocalServer::removeServer(path);  // left by a holder that was killed; the lock is ours
  auto* server = new QLocalServer(owner);
  if (!server->listen(path)) {
    VelmLogUTF8("Cannot answer other starts on %s: %s\n", qUtf8Printable(path), qUtf8Printable(server->errorString()));
    delete server;
    return VELM_TRAIL(kVelmErrCannotOperate);
  }
  fServer = server;
  QObject::connect(server, &QLocalServer::newConnection, server, [server, onShow = std::move(onShow)] {
    while (QLocalSocket* peer = server->nextPendingConnection()) {
      QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
      QTimer::singleShot(kPeerLimitMs, peer, [peer] { peer->abort(); });
      QObject::connect(peer, &QLocalSocket::readyRead, peer, [peer, onShow] {
        if (!peer->canReadLine()) {
          if (peer->bytesAvailable() >= kLineLimit) peer->abort();
          return;
        }
        if (peer->readLine(kLineLimit) == kShowRequest) {
          onShow();
          peer->write(kShowAnswer);
          peer->flush();
        }
        peer->disconnectFromServer();
      });
    }
  });
  return kVelmNoErr;
}
