// AMInstaller: unpacking, attaching and starting installers, and starting uninstallers.
#include "AMInstaller.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>

#include <CoreFoundation/CFRef.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "Base/CUnZipArchive.h"
#include "AMUtils.h"
#include "InstallerRelay.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmFileMgr.h"
#include "VelmCore/VelmLog.h"
#include "VelmQtStringUtils.h"

const QString AMInstaller::kRelayProgramName = QStringLiteral("VelmInstallerRelay");
QString AMInstaller::sDiskImageProgram = QStringLiteral("hdiutil");
QString AMInstaller::sPackageInstallerProgram = QStringLiteral("installer");
QString AMInstaller::sVolumesFolder = QStringLiteral("/Volumes");

namespace {

constexpr int kErrUnsupportedInstaller = 1001;
constexpr int kErrInstallerNotFound = 1059;

CFRef<CFStringRef> CF(const QString& text) {
  return CFRef<CFStringRef>::Adopt(VelmQtStringUtils::createCFStringRefFromQString(text));
}

CFRef<CFURLRef> FileURL(const QString& path, bool folder) {
  return CFRef<CFURLRef>::Adopt(
      CFURLCreateWithFileSystemPath(kCFAllocatorDefault, CF(path).get(), kCFURLPOSIXPathStyle, folder));
}

// Runs program with arguments and waits up to timeoutMs; the exit status, or -1 when it
// could not be started, crashed or did not end in time (then it is killed).
int Run(const QString& program, const QStringList& arguments, int timeoutMs) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForStarted(timeoutMs)) return -1;
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished(timeoutMs);
    return -1;
  }
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// A name or path for a log line: catalogue names and paths made from them are outside text.
QByteArray Utf8(const QString& text) { return VelmQtStringUtils::logText(text); }

constexpr int kReapPollMs = 20;

// One line of /proc/<pid>/stat.
struct ProcessStat {
  pid_t pid = 0;
  pid_t parent = 0;
  pid_t group = 0;
  pid_t session = 0;
  char state = 0;
  quint64 start = 0;
};

bool ReadStat(qint64 pid, ProcessStat& out) {
  if (pid <= 0) return false;
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  // "pid (comm) S ppid pgrp session ...": the fields follow the last ")"; the start time is
  // the 22nd field.
  const QByteArray line = stat.read(4096);
  const qsizetype close = line.lastIndexOf(')');
  if (close < 0) return false;
  const QList<QByteArray> fields = line.mid(close + 2).split(' ');
  if (fields.size() < 20 || fields[0].isEmpty()) return false;
  out.pid = static_cast<pid_t>(pid);
  out.state = fields[0].at(0);
  out.parent = fields[1].toInt();
  out.group = fields[2].toInt();
  out.session = fields[3].toInt();
  out.start = fields[19].toULongLong();
  return true;
}

bool Alive(const ProcessStat& process) { return process.state != 'Z' && process.state != 'X'; }

// The live processes of the installer led by leader (started at leaderStart): while
// byIds, its group and session (ids the system gives no other process while the unreaped
// leader holds them; once it is reaped they may name another's, so they are no longer
// looked at); the descendants of any of them (those in sessions of their own included),
// and those of known still running (the same pid and start time). Empty when /proc cannot
// be read.
std::vector<ProcessStat> InstallerProcesses(pid_t leader, quint64 leaderStart, const std::vector<ProcessStat>& known,
                                            bool byIds) {
  std::vector<ProcessStat> all;
  QDirIterator entries(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
  while (entries.hasNext()) {
    bool number = false;
    const qint64 pid = entries.next().section(u'/', -1).toLongLong(&number);
    ProcessStat stat;
    if (number && pid != ::getpid() && ReadStat(pid, stat)) all.push_back(stat);
  }
  std::vector<char> taken(all.size(), 0);
  std::vector<pid_t> members;
  for (size_t i = 0; i < all.size(); ++i) {
    const ProcessStat& process = all[i];
    bool member = (process.pid == leader && process.start == leaderStart) ||
                  (byIds && (process.group == leader || process.session == leader));
    for (const ProcessStat& old : known) member = member || (old.pid == process.pid && old.start == process.start);
    if (member) {
      taken[i] = 1;
      members.push_back(process.pid);
    }
  }
  // Descendants, to a fixed point (bounded by the number of processes).
  for (bool grew = true; grew;) {
    grew = false;
    for (size_t i = 0; i < all.size(); ++i) {
      if (taken[i] || std::find(members.begin(), members.end(), all[i].parent) == members.end()) continue;
      taken[i] = 1;
      members.push_back(all[i].pid);
      grew = true;
    }
  }
  std::vector<ProcessStat> alive;
  for (size_t i = 0; i < all.size(); ++i) {
    if (taken[i] && Alive(all[i])) alive.push_back(all[i]);
  }
  return alive;
}

}  // namespace

// -- child processes ------------------------------------------------------------------

namespace {

AMBundledProgram& RelayProgram() {
  static AMBundledProgram program(AMInstaller::kRelayProgramName);
  return program;
}

}  // namespace

void AMInstaller::setRelayProgram(const QString& path) { RelayProgram().set(path); }

QString AMInstaller::relayProgram() { return RelayProgram().path(); }

AMInstaller::Process& AMInstaller::Process::operator=(Process&& other) noexcept {
  if (this == &other) return *this;
  closeErrors();  // a child still running goes on alone
  fPid = std::exchange(other.fPid, 0);
  fStartTime = std::exchange(other.fStartTime, 0);
  fGo = std::exchange(other.fGo, -1);
  fWent = std::exchange(other.fWent, false);
  fAdopted = std::exchange(other.fAdopted, false);
  fErrors = std::exchange(other.fErrors, -1);
  fErrorsRead = std::exchange(other.fErrorsRead, 0);
  fErrorFile = std::move(other.fErrorFile);
  fUnstartedRelay = std::move(other.fUnstartedRelay);
  fTail = std::move(other.fTail);
  fEnded = std::exchange(other.fEnded, false);
  fExitStatus = std::exchange(other.fExitStatus, 0);
  fSignal = std::exchange(other.fSignal, 0);
  return *this;
}

namespace {

// Sends all of a small message on a socket without SIGPIPE.
bool SendFully(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

// Reads up to size bytes from a pipe until its writers are gone; the count read, or -1.
ssize_t ReadFully(int fd, void* data, size_t size) {
  char* bytes = static_cast<char*>(data);
  size_t got = 0;
  while (got < size) {
    const ssize_t read = ::read(fd, bytes + got, size - got);
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return -1;
    if (read == 0) break;
    got += static_cast<size_t>(read);
  }
  return static_cast<ssize_t>(got);
}

// Every descriptor from 3 up is closed at the child's exec, whatever opened it (a library's
// socket made without close-on-exec included): by close_range where the kernel has it, else
// one by one up to the descriptor limit. Async-signal-safe.
void CloseAboveStandardOnExec() {
#ifdef SYS_close_range
  if (::syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */) == 0) return;
#endif
  rlimit limit {};
  rlim_t last = 65536;
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) last = limit.rlim_cur;
  for (rlim_t fd = 3; fd < last; ++fd) ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
}

// The signals the relay ignores from before its exec: it ends with the installer, not before
// (an installer told to end may write on while it cleans up).
constexpr int kRelayIgnores[] = {SIGTERM, SIGHUP, SIGINT, SIGPIPE};
static_assert(VelmInstallerRelay::kFileBytes == AMInstaller::Process::kErrorFileBytes);

// Sets the standard streams to in, out and err (any of which may be a standard one itself):
// copies above them first, then onto them. False with errno set when one could not be set.
bool SetStandardStreams(int in, int out, int err) {
  const int from[3] = {in, out, err};
  int high[3] = {-1, -1, -1};
  bool set = true;
  for (int i = 0; i < 3 && set; ++i) set = (high[i] = ::fcntl(from[i], F_DUPFD_CLOEXEC, 3)) >= 0;
  for (int i = 0; i < 3 && set; ++i) set = ::dup2(high[i], i) == i;
  return set;
}

// The decimal digits of a descriptor's number into text (room for 16); async-signal-safe.
void DescriptorText(int fd, char* text) {
  char reversed[16];
  int count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + fd % 10);
    fd /= 10;
  } while (fd > 0 && count < 15);
  for (int i = 0; i < count; ++i) text[i] = reversed[count - 1 - i];
  text[count] = '\0';
}

// The starter's words on go: kGoWord runs the program; kRemoveWord, a 2-byte length and a
// path name a file the child removes should it end unstarted.
constexpr char kGoWord = 'g';
constexpr char kRemoveWord = 'r';

// Waits for the go word: true once it came. Without it (the socket closed, as when the
// starter is killed or gives up, or words it does not know) the file named is removed and
// false answered. Async-signal-safe.
bool AwaitGo(int go) {
  char removed[AMInstaller::Process::kMaxRemovedPathBytes + 1];
  bool named = false;
  for (;;) {
    char word = 0;
    if (ReadFully(go, &word, 1) != 1) break;
    if (word == kGoWord) return true;
    quint16 length = 0;
    if (word != kRemoveWord || named || ReadFully(go, &length, sizeof length) != sizeof length || length == 0 ||
        length >= sizeof removed || ReadFully(go, removed, length) != length) {
      break;
    }
    removed[length] = '\0';
    named = true;
  }
  if (named) ::unlink(removed);
  return false;
}

// The child between fork and exec: only async-signal-safe calls. It leads a session of its
// own, has every signal at its default and none blocked, waits for go (AwaitGo: without it,
// as when this process is killed, it ends unstarted), then runs program with its streams
// set, or, with an error file, the relay (relayArgv: its status argument is filled in here)
// that runs program; an exec that fails writes a StartFailure to status. starter is the
// starter's end of go.
[[noreturn]] void RunChild(int go, int starter, int status, int errors, const char* program, char* const* argv,
                           char* const* relayArgv) {
  ::close(starter);  // the starter's end: once the starter is gone, nothing holds it open
  ::setsid();
  AMUtils::resetSignalsForExec();
  if (!AwaitGo(go)) ::_exit(127);
  VelmInstallerRelay::StartFailure failure{0, errors >= 0 ? 1 : 0};
  int report = status;
  const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (errors >= 0) {
    // Ignored from here through the relay's exec and in the relay: no moment without.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (const int sig : kRelayIgnores) ::sigaction(sig, &ignore, nullptr);
    // The status pipe passes to the relay above its streams, the one descriptor it is given.
    const int kept = ::fcntl(status, F_DUPFD_CLOEXEC, 3);
    if (kept >= 0) report = kept;
    if (kept < 0 || in < 0 || out < 0 || !SetStandardStreams(in, errors, out)) {
      failure.error = errno;
    } else {
      CloseAboveStandardOnExec();
      if (::fcntl(kept, F_SETFD, 0) == 0) {
        DescriptorText(kept, relayArgv[1]);
        ::execve(relayArgv[0], relayArgv, environ);
      }
      failure.error = errno;
    }
  } else if (in < 0 || out < 0 || !SetStandardStreams(in, out, out)) {
    failure.error = errno;
  } else {
    CloseAboveStandardOnExec();
    ::execve(program, argv, environ);
    failure.error = errno;
  }
  VelmInstallerRelay::WriteAll(report, reinterpret_cast<const char*>(&failure), sizeof failure);
  ::_exit(127);
}

}  // namespace

int AMInstaller::Process::start(const QString& executable, const QStringList& arguments, const QString& errorFile,
                                const Placed& placed) {
  *this = Process();
  const QByteArray program = QFile::encodeName(executable);
  std::vector<QByteArray> storage{program};
  for (const QString& argument : arguments) storage.push_back(argument.toUtf8());
  std::vector<char*> argv;
  for (QByteArray& argument : storage) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // With an error file the child runs "<relay> <status> <program> [arguments...]" (the
  // status descriptor's number is written into statusText by the child).
  QByteArray relay;
  char statusText[16] = {};
  std::vector<char*> relayArgv;
  if (!errorFile.isEmpty()) {
    relay = QFile::encodeName(relayProgram());
    relayArgv = {relay.data(), statusText};
    relayArgv.insert(relayArgv.end(), argv.begin(), argv.end());
  }

  // The child appends to the file, which stays valid whenever this process ends; this
  // process reads it and empties it as it goes (close-on-exec: only the child's copy on
  // its error output reaches the child).
  int errors = -1;
  if (!errorFile.isEmpty()) {
    errors = ::open(QFile::encodeName(errorFile).constData(),
                    O_RDWR | O_CREAT | O_TRUNC | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (errors < 0) return errno;
  }
  // go holds the child before its exec until placed has run (a socket: a child ended
  // meanwhile raises no SIGPIPE here); status carries a failed exec's errno (closed at a
  // successful exec).
  int go[2] = {-1, -1};
  int status[2] = {-1, -1};
  const auto closeAll = [&] {
    for (int fd : {go[0], go[1], status[0], status[1], errors}) {
      if (fd >= 0) ::close(fd);
    }
  };
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, go) != 0 || ::pipe2(status, O_CLOEXEC) != 0) {
    const int err = errno;
    closeAll();
    return err;
  }
  // No handler of this process runs in the child: every signal is blocked across the fork,
  // and the child sets them to their defaults before unblocking.
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  const pid_t child = ::fork();
  if (child == 0) RunChild(go[0], go[1], status[1], errors, program.constData(), argv.data(), relayArgv.data());
  const int forkErr = errno;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::close(std::exchange(go[0], -1));
  ::close(std::exchange(status[1], -1));
  if (child < 0) {
    closeAll();
    return forkErr;
  }
  fPid = child;
  int err = 0;
  // Whatever fails before the go word (an exception included) ends the child unstarted.
  try {
    fStartTime = processStartTime(child);  // the held child: the same process once it runs its program
    fErrorFile = errorFile;
    if (placed) {
      fGo = go[1];
      err = placed(*this);
    }
  } catch (const std::bad_alloc&) {
    err = ENOMEM;
  } catch (...) {
    err = ECANCELED;
  }
  fGo = -1;
  if (fWent) {
    err = 0;  // the program runs: what placed said after its go no longer holds it back
  } else if (err == 0 && !SendFully(go[1], &kGoWord, 1)) {
    err = ECHILD;
  }
  fWent = false;
  ::close(std::exchange(go[1], -1));  // without the go word the child ends unstarted
  bool relayFailed = false;
  if (err == 0) {
    // Nothing at all once the program runs (the pipe closes at its exec and the relay's).
    VelmInstallerRelay::StartFailure failure{0, 0};
    const ssize_t got = ReadFully(status[0], &failure, sizeof failure);
    if (got == static_cast<ssize_t>(sizeof failure)) {
      err = failure.error != 0 ? failure.error : EIO;
      relayFailed = failure.relay != 0;
    } else if (got != 0) {
      err = EIO;
    }
  }
  ::close(std::exchange(status[0], -1));
  if (err != 0) {
    int ignored = 0;
    while (::waitpid(child, &ignored, 0) < 0 && errno == EINTR) {
    }
    if (errors >= 0) ::close(errors);
    *this = Process();
    if (relayFailed) fUnstartedRelay = QFile::decodeName(relay);
    return err;
  }
  fErrors = errors;
  return 0;
}

int AMInstaller::Process::removeIfUnstarted(const QString& path) const {
  const QByteArray file = QFile::encodeName(path);
  if (file.size() > kMaxRemovedPathBytes) return ENAMETOOLONG;
  if (fGo < 0) return ECHILD;
  if (file.isEmpty() || file.contains('\0')) return EINVAL;
  const quint16 length = static_cast<quint16>(file.size());
  QByteArray words(1, kRemoveWord);
  words.append(reinterpret_cast<const char*>(&length), sizeof length);
  words.append(file);
  return SendFully(fGo, words.constData(), static_cast<size_t>(words.size())) ? 0 : ECHILD;
}

int AMInstaller::Process::go() const {
  if (fGo < 0) return ECHILD;
  const int sent = SendFully(fGo, &kGoWord, 1) ? 0 : ECHILD;
  fGo = -1;  // one word only: nothing more is said to the child
  fWent = sent == 0;
  return sent;
}

bool AMInstaller::Process::adopt(qint64 pid, quint64 startTime, const QString& errorFile) {
  *this = Process();
  if (pid <= 0 || startTime == 0 || processStartTime(pid) != startTime) return false;
  if (processUser(pid) != static_cast<qint64>(::getuid())) return false;  // none of ours runs as another user
  fPid = pid;
  fStartTime = startTime;
  fAdopted = true;
  if (!errorFile.isEmpty()) {
    fErrors = ::open(QFile::encodeName(errorFile).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    if (fErrors >= 0 && (::fstat(fErrors, &info) != 0 || !S_ISREG(info.st_mode))) closeErrors();
    if (fErrors >= 0) {
      fErrorFile = errorFile;
      fErrorsRead = std::max<qint64>(0, info.st_size - kErrorTailBytes);  // only its last bytes count
    }
  }
  return true;
}

void AMInstaller::Process::readErrors() {
  if (fErrors < 0) return;
  // Only the last bytes count: what lies before them is passed over.
  struct stat info {};
  if (::fstat(fErrors, &info) != 0) {
    closeErrors();
    return;
  }
  if (info.st_size < fErrorsRead) fErrorsRead = 0;  // emptied by another reader
  if (info.st_size - fErrorsRead > kErrorTailBytes) {
    fErrorsRead = info.st_size - kErrorTailBytes;
    fTail.clear();
  }
  char buffer[4096];
  bool atEnd = false;
  // Bounded per poll: a child that writes on is read on the next one.
  for (int reads = 0; reads < 64; ++reads) {
    const ssize_t got = ::pread(fErrors, buffer, sizeof buffer, fErrorsRead);
    if (got > 0) {
      fErrorsRead += got;
      fTail.append(buffer, got);
      if (fTail.size() > kErrorTailBytes) fTail.remove(0, fTail.size() - kErrorTailBytes);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) closeErrors();  // a file that cannot be read
    atEnd = got == 0;
    break;
  }
  // What has been read is in the tail: the file is emptied so that it stays small while the
  // child runs (the child appends; a line written between the read and this is lost).
  if (atEnd && fErrorsRead > kErrorFileBytes && ::ftruncate(fErrors, 0) == 0) fErrorsRead = 0;
}

void AMInstaller::Process::closeErrors() {
  if (fErrors >= 0) ::close(fErrors);
  fErrors = -1;
}

QString AMInstaller::Process::lastLineOf(const QString& errorFile) {
  QFile file(errorFile);
  if (errorFile.isEmpty() || !QFileInfo(errorFile).isFile() || !file.open(QIODevice::ReadOnly)) return QString();
  if (file.size() > kErrorTailBytes) file.seek(file.size() - kErrorTailBytes);
  Process reader;
  reader.fTail = file.read(kErrorTailBytes);
  return reader.lastErrorLine();
}

bool AMInstaller::Process::poll() {
  if (fPid <= 0) return true;
  readErrors();
  if (fEnded) return true;
  if (fAdopted) {
    if (processStartTime(fPid) == fStartTime) return false;
    fEnded = true;
    fExitStatus = 0;  // not our child: its status is unknown, and what it left on disk decides
    return true;
  }
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(static_cast<pid_t>(fPid), &status, WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done == 0) return false;
  fEnded = true;
  if (done < 0) {
    fExitStatus = 0;  // reaped elsewhere: its status is unknown, and what it left on disk decides
  } else if (WIFEXITED(status)) {
    fExitStatus = WEXITSTATUS(status);
  } else {
    fExitStatus = -1;
    fSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  readErrors();
  return true;
}

QString AMInstaller::Process::lastErrorLine() const {
  const QList<QByteArray> lines = fTail.split('\n');
  for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
    const QString text = QString::fromUtf8(line->trimmed());
    if (!text.isEmpty()) return text;
  }
  return QString();
}

bool AMInstaller::Process::end() {
  if (fPid <= 0 || poll()) {
    closeErrors();
    return false;
  }
  const pid_t leader = static_cast<pid_t>(fPid);
  // The leader is not reaped before the group is signalled, so its id names this group.
  std::vector<ProcessStat> members = InstallerProcesses(leader, fStartTime, {}, true);
  ::kill(-leader, SIGTERM);
  for (const ProcessStat& member : members) ::kill(member.pid, SIGTERM);
  QElapsedTimer timer;
  timer.start();
  // The grace lasts while any of them lives, the leader included (whatever /proc shows): a
  // helper that cleans up on SIGTERM gets its time. One that a helper starts meanwhile is
  // found on the next look. Once the leader is reaped its id may be another's: only the
  // processes already found and their descendants count then.
  bool reaped = false;
  while (timer.elapsed() < kTermGraceMs) {
    reaped = poll();
    members = InstallerProcesses(leader, fStartTime, members, !reaped);
    if (reaped && members.empty()) break;
    QThread::msleep(kReapPollMs);
  }
  reaped = poll();
  // What is left of the group, the leader included when it held on; the group's id only
  // while the unreaped leader still holds it.
  if (!reaped) ::kill(-leader, SIGKILL);
  for (const ProcessStat& member : InstallerProcesses(leader, fStartTime, members, !reaped)) {
    ::kill(member.pid, SIGKILL);
  }
  // After SIGKILL the leader ends without running anything of its own.
  for (int looks = 0; !poll() && looks < 250; ++looks) QThread::msleep(kReapPollMs);
  closeErrors();
  return true;
}

void AMInstaller::Process::release() {
  closeErrors();
  fPid = 0;
  fStartTime = 0;
  fAdopted = false;
  fEnded = false;
}

namespace {

// The names in the open folder, "." and ".." aside; false when it cannot be listed (errno
// set).
bool ListFolder(int folder, std::vector<std::string>& names) {
  const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
  if (!dir) {
    const int error = errno;
    if (listing >= 0) ::close(listing);
    errno = error;
    return false;
  }
  const std::unique_ptr<DIR, int (*)(DIR*)> holder(dir, &::closedir);
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.emplace_back(entry->d_name);
  }
  return errno == 0;
}

// Removes every entry under the open folder top, depth first and relative to it (a link is
// removed, never followed), looking at stop before each entry. Whatever the depth it holds
// at most three descriptors besides top: the folder it works in, and a child with its
// listing or a parent while it moves; it climbs back through ".." only to the folder it came from (the same device and
// inode), else it ends. True when nothing is left under top; error keeps the first failure.
bool RemoveContents(int top, const std::atomic<bool>* stop, int& error) {
  struct Level {
    std::vector<std::string> names;  // listed on the way down; the one being worked on is names[next - 1]
    size_t next = 0;
    dev_t device = 0;
    ino_t inode = 0;
    bool whole = true;
  };
  const auto failed = [&error](int code) {
    if (error == 0) error = code != 0 ? code : EIO;
    return false;
  };
  std::vector<Level> levels(1);
  struct stat info {};
  if (::fstat(top, &info) != 0 || !ListFolder(top, levels[0].names)) return failed(errno);
  levels[0].device = info.st_dev;
  levels[0].inode = info.st_ino;
  int current = top;  // owned below the first level
  const auto leave = [&] {
    if (current != top) ::close(current);
    current = top;
  };
  while (true) {
    if (levels.back().next < levels.back().names.size()) {
      if (stop && stop->load()) {
        leave();
        return failed(ECANCELED);
      }
      const std::string& name = levels.back().names[levels.back().next++];
      if (::unlinkat(current, name.c_str(), 0) == 0 || errno == ENOENT) continue;
      if (errno != EISDIR && errno != EPERM) {
        levels.back().whole = failed(errno);
        continue;
      }
      const int inner = ::openat(current, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      Level below;
      if (inner < 0 || ::fstat(inner, &info) != 0 || !ListFolder(inner, below.names)) {
        levels.back().whole = failed(errno);
        if (inner >= 0) ::close(inner);
        continue;
      }
      below.device = info.st_dev;
      below.inode = info.st_ino;
      if (current != top) ::close(current);
      current = inner;
      levels.push_back(std::move(below));
      continue;
    }
    if (levels.size() == 1) return levels[0].whole;
    // This folder is done: back to its parent, then the folder itself goes.
    const bool whole = levels.back().whole;
    levels.pop_back();
    int parent = top;
    if (levels.size() > 1) {
      parent = ::openat(current, "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (parent < 0 || ::fstat(parent, &info) != 0 || info.st_dev != levels.back().device ||
          info.st_ino != levels.back().inode) {
        // Moved meanwhile: what is left stays for a later removal.
        const int code = parent < 0 ? errno : ESTALE;
        if (parent >= 0) ::close(parent);
        leave();
        return failed(code);
      }
    }
    ::close(current);
    current = parent;
    const std::string& name = levels.back().names[levels.back().next - 1];
    if (!whole) {
      levels.back().whole = false;
    } else if (::unlinkat(current, name.c_str(), AT_REMOVEDIR) != 0) {
      levels.back().whole = failed(errno);
    }
  }
}

}  // namespace

bool AMInstaller::removeTree(const QString& path, const std::atomic<bool>* stop, int* error) {
  int failure = 0;
  const auto answer = [&](bool removed) {
    if (error) *error = removed ? 0 : (failure != 0 ? failure : EIO);
    return removed;
  };
  const QFileInfo info(path);
  if (!info.exists() && !info.isSymLink()) return answer(true);
  const QByteArray name = QFile::encodeName(path);
  if (info.isSymLink() || !info.isDir()) {
    if (::unlink(name.constData()) == 0 || errno == ENOENT) return answer(true);
    failure = errno;
    return answer(false);
  }
  const int folder = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) {
    failure = errno;
    return answer(false);
  }
  const bool emptied = RemoveContents(folder, stop, failure);
  ::close(folder);
  if (!emptied) return answer(false);
  if (::rmdir(name.constData()) != 0) failure = errno;
  return answer(failure == 0);
}

QString AMInstaller::unpackFolder(const QString& archive) { return archive + QStringLiteral(".temp"); }

int AMInstaller::install(const QString& url, const QString& archive, const QString& catalogueName, Result& result,
                         const QString& errorFile, const std::atomic<bool>* stop, const Process::Placed& placed) {
  QString installer;
  if (url.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive)) {
    const int status = unzip(archive, installer, stop, catalogueName);
    if (status == kVelmErrCancelled) return status;
    if (status != kVelmNoErr) {
      result.error = kErrUnzip;
      if (status > 0 && status < 1000) {  // the system's error number
        result.reason = AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the installer could not be unpacked"),
                                        {}, status);
      } else if (status == -103) {
        result.reason = AMInstallReason(
            QT_TRANSLATE_NOOP("AMInstallReason", "the archive cannot be read or holds an entry that may not be unpacked"));
      } else if (status == CUnZipArchive::kDuplicateEntry) {
        result.reason =
            AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the archive holds two entries of the same name"));
      } else if (status == -105) {
        result.reason =
            AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "an entry of the archive does not match its checksum"));
      } else {
        result.reason = AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the archive cannot be unpacked (status %1)"),
                                        {QString::number(status)});
      }
      return VELM_TRAIL(kVelmErrCannotOperate);
    }
    if (installer.isEmpty())
      result.reason = AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the archive holds no application"));
    AMInstallReason other;
    if (!installer.isEmpty() && !isBundleOf(installer, catalogueName, &other)) {
      // Another product's installer, or one that does not say whose it is, would install
      // what it names: nothing of it runs.
      VelmLogUTF8("The installer in the archive for %s is not started: %s.\n", Utf8(catalogueName).constData(),
                  other.logWords().toUtf8().constData());
      result.error = kErrOtherProduct;
      result.reason = other;
      const QString unpacked = unpackFolder(archive);
      if (!removeTree(unpacked, stop)) VelmLogUTF8("Could not remove %s.\n", Utf8(unpacked).constData());
      return VELM_TRAIL(kVelmErrCannotOperate);
    }
  } else if (url.endsWith(QStringLiteral(".dmg"), Qt::CaseInsensitive)) {
    const int status = mountDMG(archive, catalogueName, result.mountPath, installer);
    if (status != kVelmNoErr) {
      result.error = kErrMount;
      result.reason = AMInstallReason(
          QT_TRANSLATE_NOOP("AMInstallReason", "the disk image could not be attached, or holds no package"));
      return VELM_TRAIL(status);
    }
  } else {
    VelmLogUTF8("Downloaded an installer file of type we don't support.\n");
    result.reason = AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the installer type is not recognized"));
    return VELM_TRAIL(kErrUnsupportedInstaller);
  }
  if (startInstaller(installer, result, errorFile, placed) != kVelmNoErr) {
    result.error = kErrLaunch;
    // Nothing runs from what was unpacked: it goes.
    const QString unpacked = unpackFolder(archive);
    if (!removeTree(unpacked)) VelmLogUTF8("Could not remove %s.\n", Utf8(unpacked).constData());
    return VELM_TRAIL(kVelmErrCannotOperate);
  }
  return kVelmNoErr;
}

bool AMInstaller::isUninstallerOf(const QString& bundle, const QString& catalogueName) {
  if (catalogueName.isEmpty()) return false;
  const QString name = QFileInfo(bundle).fileName();
  if (!name.endsWith(QStringLiteral(".app"), Qt::CaseInsensitive)) return false;
  // uninstallerName's forms for any year, compared as the registry compares names.
  const QString base = name.chopped(4);
  QString product = catalogueName;
  if (product.contains(QStringLiteral("Vantor"))) product.remove(QStringLiteral(" Vantor"));
  const QString removal = QStringLiteral("Remove ") + product;
  if (base.compare(removal, Qt::CaseInsensitive) == 0) return true;
  if (!base.startsWith(removal + QLatin1Char(' '), Qt::CaseInsensitive)) return false;
  const QString year = base.mid(removal.size() + 1);
  return !year.isEmpty() && std::all_of(year.begin(), year.end(), [](QChar c) { return c.isDigit(); });
}

int AMInstaller::bundleProductName(const QString& bundle, QString& name) {
  name.clear();
  // Read from the file: the process's bundle objects keep what a folder's Info.plist said
  // when it was first opened, and a later archive is unpacked into the same folder.
  const QByteArray path = QFile::encodeName(bundle + QStringLiteral("/Contents/Info.plist"));
  const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  QFile file;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !file.open(fd, QIODevice::ReadOnly, QFile::AutoCloseHandle)) {
    const int error = S_ISREG(info.st_mode) ? EIO : EINVAL;
    ::close(fd);
    return error;
  }
  if (info.st_size > kMaxInfoBytes) return EFBIG;
  const QByteArray bytes = file.read(kMaxInfoBytes + 1);
  if (bytes.size() > kMaxInfoBytes) return EFBIG;
  if (bytes.size() != info.st_size) return EIO;
  const auto data = CFRef<CFDataRef>::Adopt(
      CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(bytes.constData()), bytes.size()));
  const auto plist = CFRef<CFPropertyListRef>::Adopt(
      data ? CFPropertyListCreateWithData(kCFAllocatorDefault, data.get(), kCFPropertyListImmutable, nullptr, nullptr)
           : nullptr);
  if (!plist || CFGetTypeID(plist.get()) != CFDictionaryGetTypeID()) return EINVAL;
  const void* value = CFDictionaryGetValue(static_cast<CFDictionaryRef>(plist.get()), kCFBundleNameKey);
  if (!value) return 0;
  if (CFGetTypeID(value) != CFStringGetTypeID()) return EINVAL;
  name = VelmQtStringUtils::createQStringFromCFStringRef(static_cast<CFStringRef>(value));
  return 0;
}

QString AMInstaller::shownName(const QString& text) {
  constexpr qsizetype kShownChars = 128;
  QString shown;
  for (const QChar c : text.trimmed().left(kShownChars)) {
    const QChar::Category category = c.category();
    const bool hidden = category == QChar::Other_Control || category == QChar::Other_Format ||
                        category == QChar::Separator_Line || category == QChar::Separator_Paragraph;
    shown += hidden ? QChar(QChar::ReplacementCharacter) : c;
  }
  if (text.trimmed().size() > kShownChars) shown += QChar(0x2026);
  return shown;
}

bool AMInstaller::isBundleOf(const QString& bundle, const QString& catalogueName, AMInstallReason* reason) {
  if (catalogueName.isEmpty()) return true;
  QString named;
  if (const int error = bundleProductName(bundle, named)) {
    if (reason) {
      *reason = AMInstallReason(
          QT_TRANSLATE_NOOP("AMInstallReason", "the installer's Info.plist cannot be read within %1 bytes"),
          {QString::number(kMaxInfoBytes)}, error);
    }
    return false;
  }
  named = named.trimmed();
  if (named.isEmpty() || named.compare(catalogueName, Qt::CaseInsensitive) == 0 ||
      named.compare(catalogueName + QStringLiteral(" Installer"), Qt::CaseInsensitive) == 0)
    return true;
  if (reason) {
    *reason = AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the installer in the archive is for %1, not for %2"),
                              {shownName(named), catalogueName});
  }
  return false;
}

int AMInstaller::unzip(const QString& archive, QString& app, const std::atomic<bool>* stop,
                       const QString& catalogueName) {
  app.clear();
  const QString folder = unpackFolder(archive);
  // What an earlier unpack left there must not be taken for this archive's bundle.
  int error = 0;
  if (!removeTree(folder, stop, &error)) {
    if (stop && stop->load()) return kVelmErrCancelled;
    VelmLogUTF8("Could not empty the unpack folder %s: %s.\n", Utf8(folder).constData(), std::strerror(error));
    return VELM_TRAIL(error);
  }
  const CoreRef<CUnZipArchive> zip = CoreRef<CUnZipArchive>::Adopt(new CUnZipArchive());
  zip->setStopFlag(stop);
  const bool opened = zip->openArchive(CF(archive).get());
  const int status = opened ? zip->unzipArchive(CF(folder).get()) : -103;
  zip->closeArchive();
  if (status != 0) {
    // A partial tree (a full disk, a refused entry) would only hold the space (a stop leaves
    // it to the next start's sweep).
    removeTree(folder, stop);
    return status;
  }

  QStringList apps;
  QDirIterator walk(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDirIterator::Subdirectories);
  while (walk.hasNext()) {
    const QString path = walk.next();
    // The product's uninstaller, packed beside its installer, is never run as the installer.
    if (path.endsWith(QStringLiteral(".app")) && !isUninstallerOf(path, catalogueName)) apps.append(path);
  }
  if (apps.isEmpty()) return kVelmNoErr;
  // The shallowest bundle first, then by name, so a bundle's inner helpers never win.
  std::sort(apps.begin(), apps.end(), [](const QString& a, const QString& b) {
    const auto da = a.count(QLatin1Char('/')), db = b.count(QLatin1Char('/'));
    return da != db ? da < db : a < b;
  });
  app = apps.first();
  return kVelmNoErr;
}

int AMInstaller::mountDMG(const QString& image, const QString& catalogueName, QString& mountPath, QString& pkg) {
  pkg.clear();
  if (catalogueName.isEmpty() || catalogueName.contains(QLatin1Char('/')) || catalogueName == QStringLiteral("..")) {
    return VELM_TRAIL(kVelmErrBadParameter);
  }
  if (QStandardPaths::findExecutable(sDiskImageProgram).isEmpty() && !QFileInfo(sDiskImageProgram).isExecutable()) {
    VelmLogUTF8("Disk images cannot be opened here: the disk-image tool %s is not available.\n",
                Utf8(sDiskImageProgram).constData());
    return VELM_TRAIL(kVelmErrCannotOperate);
  }
  if (Run(sDiskImageProgram, {QStringLiteral("attach"), image}, kAttachTimeoutMs) != 0) {
    return VELM_TRAIL(kVelmErrCannotOperate);
  }
  const QString volume = sVolumesFolder + QLatin1Char('/') + catalogueName;
  for (int look = 0; look < kVolumeLooks; ++look) {
    QThread::msleep(kVolumeLookIntervalMs);
    if (!QFileInfo(volume).isDir()) continue;
    mountPath = volume;
    const QString package = volume + QLatin1Char('/') + catalogueName + QStringLiteral(".pkg");
    if (QFileInfo::exists(package)) {
      pkg = package;
      return kVelmNoErr;
    }
    VelmLogUTF8("Package for %s not found.\n", Utf8(catalogueName).constData());
    return VELM_TRAIL(kVelmErrCannotOperate);
  }
  VelmLogUTF8("Mounted image for %s not found.\n", Utf8(catalogueName).constData());
  return VELM_TRAIL(kVelmErrCannotOperate);
}

int AMInstaller::unmountDMG(const QString& mountPath) {
  if (mountPath.isEmpty()) return VELM_TRAIL(kVelmErrCannotOperate);
  if (Run(sDiskImageProgram, {QStringLiteral("detach"), mountPath}, kDetachTimeoutMs) != 0) {
    return VELM_TRAIL(kVelmErrCannotOperate);
  }
  return kVelmNoErr;
}

QString AMInstaller::bundleProgram(const QString& bundle) {
  const auto cfBundle = CFRef<CFBundleRef>::Adopt(CFBundleCreate(kCFAllocatorDefault, FileURL(bundle, true).get()));
  const auto url = CFRef<CFURLRef>::Adopt(cfBundle ? CFBundleCopyExecutableURL(cfBundle.get()) : nullptr);
  if (!url) return QString();
  const auto path = CFRef<CFStringRef>::Adopt(CFURLCopyFileSystemPath(url.get(), kCFURLPOSIXPathStyle));
  const QString program = VelmQtStringUtils::createQStringFromCFStringRef(path.get());
  return QFileInfo(program).isFile() && QFileInfo(program).isExecutable() ? program : QString();
}

int AMInstaller::startInstaller(const QString& installer, Result& result, const QString& errorFile,
                                const Process::Placed& placed) {
  QString program;
  QStringList arguments;
  if (installer.endsWith(QStringLiteral(".pkg"))) {
    // The package installer asks for administrator rights itself.
    program = QStandardPaths::findExecutable(sPackageInstallerProgram);
    if (program.isEmpty() && QFileInfo(sPackageInstallerProgram).isExecutable()) program = sPackageInstallerProgram;
    if (program.isEmpty()) {
      result.reason = AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the package installer %1 is not available"),
                                      {sPackageInstallerProgram});
      return VELM_TRAIL(kVelmErrCannotOperate);
    }
    arguments = {QStringLiteral("-pkg"), installer, QStringLiteral("-target"), QStringLiteral("/Applications")};
  } else if (installer.endsWith(QStringLiteral(".app"))) {
    if (!QFileInfo::exists(installer)) VelmLogUTF8("Installer %s not found.\n", Utf8(installer).constData());
    program = bundleProgram(installer);
    if (program.isEmpty()) {
      result.reason = AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the bundle %1 holds no program"), {installer});
      return VELM_TRAIL(kVelmErrCannotOperate);
    }
    arguments = {QStringLiteral("isSilent=true")};
  } else {
    VelmLogUTF8("This installer type not recognized: %s.\n", Utf8(installer).constData());
    if (result.reason.isEmpty())
      result.reason = AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the installer type is not recognized"));
    return VELM_TRAIL(kVelmErrCannotOperate);
  }
  if (const int err = result.process.start(program, arguments, errorFile, placed)) {
    const QString& relay = result.process.unstartedRelay();
    result.reason = AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "%1 could not be started"),
                                    {relay.isEmpty() ? program : relay}, err);
    return VELM_TRAIL(kVelmErrCannotOperate);
  }
  return kVelmNoErr;
}

bool AMInstaller::isInstallerRunning(qint64 pid) {
  ProcessStat stat;
  return ReadStat(pid, stat) && Alive(stat);
}

quint64 AMInstaller::processStartTime(qint64 pid) {
  ProcessStat stat;
  return ReadStat(pid, stat) && Alive(stat) ? stat.start : 0;
}

qint64 AMInstaller::processAgeMs(qint64 pid, quint64 startTime) {
  if (startTime == 0 || processStartTime(pid) != startTime) return 0;
  // The start time counts clock ticks since boot.
  timespec now {};
  const long ticks = ::sysconf(_SC_CLK_TCK);
  if (ticks <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &now) != 0) return 0;
  const qint64 nowMs = qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  const qint64 startMs = qint64(startTime * 1000 / quint64(ticks));
  return std::max<qint64>(0, nowMs - startMs);
}

qint64 AMInstaller::processUser(qint64 pid) {
  if (pid <= 0) return -1;
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  // "Uid:\t<real>\t<effective>\t<saved>\t<file system>".
  const QList<QByteArray> lines = status.read(16384).split('\n');
  for (const QByteArray& line : lines) {
    if (!line.startsWith("Uid:")) continue;
    bool number = false;
    const qint64 real = line.mid(4).simplified().split(' ').value(0).toLongLong(&number);
    return number ? real : -1;
  }
  return -1;
}

QString AMInstaller::uninstallerName(const QString& catalogueName, int year) {
  QString name = catalogueName;
  if (name.contains(QStringLiteral("Vantor"))) name.remove(QStringLiteral(" Vantor"));
  const QString yearText = QString::number(year);
  if (!name.contains(yearText)) return QStringLiteral("Remove %1 %2.app").arg(name, yearText);
  return QStringLiteral("Remove %1.app").arg(name);
}

QString AMInstaller::uninstallerPath(const QString& catalogueName, int year) {
  CFURLRef folderURL = nullptr;
  const VelmErrorStatus status = VelmFileMgrGetFolderPathCopy(nullptr, kVelmFolderTypeFactoryContent, CFSTR("Velm"), &folderURL);
  auto folder = CFRef<CFURLRef>::Adopt(folderURL);
  if (status != kVelmNoErr || !folder) return QString();
  const QString name = uninstallerName(catalogueName, year);
  if (name.contains(QLatin1Char('/'))) return QString();
  auto folderPath = CFRef<CFStringRef>::Adopt(CFURLCopyFileSystemPath(folder.get(), kCFURLPOSIXPathStyle));
  return VelmQtStringUtils::createQStringFromCFStringRef(folderPath.get()) + QLatin1Char('/') + name;
}

int AMInstaller::startUninstall(const QString& catalogueName, int year, Result& result, const QString& errorFile,
                                const Process::Placed& placed) {
  const QString path = uninstallerPath(catalogueName, year);
  if (path.isEmpty()) return VELM_TRAIL(kErrInstallerNotFound);
  if (!QFileInfo::exists(path)) {
    VelmLogUTF8("Can't find the uninstaller %s.\n", Utf8(path).constData());
    result.reason = AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the uninstaller %1 is missing"), {path});
    return VELM_TRAIL(kErrInstallerNotFound);
  }
  const QString program = bundleProgram(path);
  const int err = program.isEmpty() ? ENOENT : result.process.start(program, {}, errorFile, placed);
  if (err != 0) {
    result.error = kErrUninstallLaunch;
    const QString& relay = result.process.unstartedRelay();
    result.reason = AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "%1 could not be started"),
                                    {relay.isEmpty() ? path : relay}, err);
    return VELM_TRAIL(kVelmErrCannotOperate);
  }
  return kVelmNoErr;
}
