#include "AMIconDecoder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QMutexLocker>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <utility>

#include "AMUtils.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmLog.h"

extern char** environ;

const QString AMIconDecoder::kProgramName = QStringLiteral("VelmIconDecoder");

namespace {

// What the program says first, once it can do its work.
constexpr char kReady[] = "VIR1";
constexpr qsizetype kReadyBytes = sizeof kReady - 1;
constexpr qint64 kMaxReplyBytes =
    kReadyBytes + AMIconDecoder::kReplyHeaderBytes + qint64(4) * AMIconDecoder::kIconSide * AMIconDecoder::kIconSide;
// The most a decoder's wall time may grow by its waits for a processor: kWallCap times the limit.
constexpr int kWallCap = 6;

AMBundledProgram& Program() {
  static AMBundledProgram program(AMIconDecoder::kProgramName);
  return program;
}

uint32_t Little(const char* bytes) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[i]);
  return value;
}

void SetLimit(int resource, rlim_t soft, rlim_t hard) {
  const rlimit limit{soft, hard};
  ::setrlimit(resource, &limit);
}

// The decoder between vfork and exec: only async-signal-safe calls, nothing written but its
// own frames and errno (the starter's, which it puts back). It leaves the application's process group (its session stays, and with it the
// scheduler's share of the application's processes), and dies with the application: the
// kernel kills it when the thread that started it ends (a parent already gone has left it to
// another: it ends), and its alarm, which survives the exec, ends it after alarmSeconds
// whatever becomes of us. Its standard input and output are the socket, its error output
// /dev/null; every descriptor above them is closed at the exec; its limits are set before the
// program maps anything.
[[noreturn]] void RunDecoder(int socket, const char* program, pid_t parent, unsigned alarmSeconds) {
  AMUtils::resetSignalsForExec();
  if (::setpgid(0, 0) != 0) ::_exit(127);
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
  ::alarm(alarmSeconds);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0 || ::dup2(socket, STDIN_FILENO) < 0 || ::dup2(socket, STDOUT_FILENO) < 0 ||
      ::dup2(null, STDERR_FILENO) < 0)
    ::_exit(127);
  SetLimit(RLIMIT_CORE, 0, 0);
  // A sanitised decoder reserves terabytes of shadow memory: only its processor time and wall
  // time bound it (such builds are tests alone).
#ifndef VELM_ICON_DECODER_SANITIZED
  SetLimit(RLIMIT_AS, AMIconDecoder::kAddressSpaceBytes, AMIconDecoder::kAddressSpaceBytes);
#endif
  SetLimit(RLIMIT_CPU, AMIconDecoder::kProcessorSeconds, AMIconDecoder::kProcessorSeconds + 1);
  SetLimit(RLIMIT_NOFILE, AMIconDecoder::kOpenFiles, AMIconDecoder::kOpenFiles);
#ifdef SYS_close_range
  if (::syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */) != 0)
#endif
    for (int fd = 3; fd < 65536; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  char* const argv[] = {const_cast<char*>(program), nullptr};
  ::execve(program, argv, environ);
  ::_exit(127);
}

// Starts program on a new socket whose other end goes to out (non-blocking, close-on-exec),
// to end by itself after alarmSeconds: its pid, or -1.
pid_t StartDecoder(const QByteArray& program, unsigned alarmSeconds, int& out) {
  out = -1;
  int ends[2] = {-1, -1};
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
  // No handler of this process runs in the child: every signal is blocked across the fork,
  // and the child sets them to their defaults before unblocking. vfork: the child borrows this
  // process's memory until its exec (writing nothing but its own frames), so a start neither
  // copies a large process's page tables nor leaves each of its pages to be copied at its next
  // write, a cost that came to most of an icon's processor time and stalled every other thread
  // (the window's too) on those faults.
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  const pid_t parent = ::getpid();
  const int error = errno;  // the child's failed calls write this thread's errno
  const pid_t child = ::vfork();
  if (child == 0) RunDecoder(ends[1], program.constData(), parent, alarmSeconds);
  if (child > 0) errno = error;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::close(ends[1]);
  if (child < 0) {
    ::close(ends[0]);
    return -1;
  }
  ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
  out = ends[0];
  return child;
}

// How long the process waited on a run queue for a processor, in ms; -1 when the kernel does
// not say (its scheduler statistics are not built in).
qint64 RunQueueWaitMs(pid_t pid) {
  char path[48];
  std::snprintf(path, sizeof path, "/proc/%d/schedstat", static_cast<int>(pid));
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[96];
  const ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (got <= 0) return -1;
  text[got] = '\0';
  unsigned long long ran = 0, waited = 0;
  if (std::sscanf(text, "%llu %llu", &ran, &waited) != 2) return -1;
  return static_cast<qint64>(waited / 1000000);
}

// A decoder's wall time: the time since its start less what it spent waiting for a processor
// on a loaded machine, which says nothing of the picture; never more than kWallCap times the
// limit in all.
class DecoderClock {
 public:
  DecoderClock(pid_t pid, int limitMs) : fPid(pid), fLimitMs(limitMs) { fStarted.start(); }
  // The ms left before the decoder is killed; 0 once it is up.
  qint64 left() const {
    const qint64 elapsed = fStarted.elapsed();
    const qint64 waited = std::max<qint64>(0, RunQueueWaitMs(fPid));
    const qint64 own = fLimitMs - (elapsed - std::min(waited, elapsed));
    return std::max<qint64>(0, std::min(own, qint64(kWallCap) * fLimitMs - elapsed));
  }

 private:
  pid_t fPid;
  qint64 fLimitMs;
  QElapsedTimer fStarted;
};

qint64 Milliseconds(const timeval& time) { return qint64(time.tv_sec) * 1000 + time.tv_usec / 1000; }

// What a decoder that a signal ended says of its picture. Only the kernel's processor-time
// limit (SIGXCPU at the soft limit, SIGKILL at the hard one once it ran that long) is a verdict,
// once it was ready; before that it could not run. A crash is the program's fault, and any
// other signal came from outside (a terminal, a session's end, a kill, its own alarm): nothing
// is known of the picture.
AMIconDecoder::t_Outcome OfSignal(int signal, const rusage& usage, bool ready) {
  const qint64 ranMs = Milliseconds(usage.ru_utime) + Milliseconds(usage.ru_stime);
  if (signal == SIGXCPU || (signal == SIGKILL && ranMs >= qint64(AMIconDecoder::kProcessorSeconds) * 1000))
    return ready ? AMIconDecoder::kTooMuchTime : AMIconDecoder::kUnavailable;
  switch (signal) {
    case SIGSEGV:
    case SIGBUS:
    case SIGILL:
    case SIGFPE:
    case SIGABRT:
    case SIGTRAP:
    case SIGSYS: return ready ? AMIconDecoder::kFailed : AMIconDecoder::kUnavailable;
    default: return AMIconDecoder::kInterrupted;
  }
}

// The call that reads a decoder's answer (a test's stands in).
std::atomic<AMIconDecoder::Receive> gReceive{&::recv};

}  // namespace

const char* AMIconDecoder::describe(t_Outcome outcome) {
  switch (outcome) {
    case kTaken: return "taken";
    case kNotPngOrJpeg: return "it is neither PNG nor JPEG";
    case kTooManyPixels: return "it announces more than 1048576 pixels";
    case kNoImage: return "it is no image";
    case kTooLong: return "it is longer than 4194304 bytes";
    case kTooMuchMemory: return "its decoder needed more memory than it may have";
    case kTooMuchTime: return "its decoder needed more processor time than it may have";
    case kFailed: return "its decoder crashed";
    case kBadReply: return "its decoder answered something else";
    case kTimedOut: return "its decoder did not answer in time";
    case kInterrupted: return "its decoder was ended from outside";
    case kUnavailable: return "no decoder could be started or run";
    case kBusy: return "too many icons wait for a decoder";
    case kStopped: return "the application is ending";
  }
  return "unknown";
}

AMIconDecoder* AMIconDecoder::sharedInstance() {
  static AMIconDecoder* const instance = new AMIconDecoder();
  return instance;
}

AMIconDecoder::AMIconDecoder() {
  if (::pipe2(fStopPipe, O_CLOEXEC | O_NONBLOCK) != 0) fStopPipe[0] = fStopPipe[1] = -1;
}

AMIconDecoder::~AMIconDecoder() {
  // A thread that did not end in time is left with what it uses (it ends with the process);
  // only the handles of ended ones are freed.
  bool ended = true;
  for (std::unique_ptr<QThread>& thread : fThreads) {
    if (!thread->isFinished()) {
      ended = false;
      (void)thread.release();
    }
  }
  if (!ended) return;
  for (const int fd : fStopPipe) {
    if (fd >= 0) ::close(fd);
  }
}

void AMIconDecoder::setProgram(const QString& path) { Program().set(path); }

QString AMIconDecoder::program() { return Program().path(); }

void AMIconDecoder::setReceive(Receive receive) { gReceive.store(receive != nullptr ? receive : &::recv); }

void AMIconDecoder::decode(QByteArray bytes, Done done) {
  {
    QMutexLocker lock(&fLock);
    if (!fStopped && static_cast<int>(fWaiting.size()) < kMaxWaiting) {
      fWaiting.push_back({std::move(bytes), std::move(done)});
      if (fThreads.empty()) {
        bool started = false;
        for (int i = 0; i < kDecodersAtOnce; ++i) {
          fThreads.emplace_back(QThread::create([this] { work(); }));
          fThreads.back()->setObjectName(QStringLiteral("Icon decoder"));
          fThreads.back()->start();
          started |= fThreads.back()->isRunning() || fThreads.back()->isFinished();
        }
        if (!started) {
          // No thread to decode: no verdict on the picture, and the next icon tries again.
          fThreads.clear();
          done = std::move(fWaiting.back().done);
          fWaiting.pop_back();
          lock.unlock();
          VelmLogUTF8("No icon decoder thread could be started.\n");
          if (done) done(kUnavailable, QImage());
          return;
        }
      }
      fWake.wakeOne();
      return;
    }
  }
  const bool stopped = [this] {
    QMutexLocker lock(&fLock);
    return fStopped;
  }();
  if (done) done(stopped ? kStopped : kBusy, QImage());
}

int AMIconDecoder::pending() {
  QMutexLocker lock(&fLock);
  return static_cast<int>(fWaiting.size()) + fBusy;
}

void AMIconDecoder::work() {
  for (;;) {
    Job job;
    {
      QMutexLocker lock(&fLock);
      // Woken by decode and by shutdown, whichever comes.
      while (fWaiting.empty() && !fStopped) fWake.wait(&fLock);
      if (fStopped) return;
      job = std::move(fWaiting.front());
      fWaiting.pop_front();
      ++fBusy;
    }
    QImage icon;
    const t_Outcome outcome = decodeInProcess(program(), job.bytes, kWallMs, icon, fStopPipe[0]);
    job.bytes = QByteArray();
    if (job.done) job.done(outcome, icon);
    QMutexLocker lock(&fLock);
    --fBusy;
  }
}

int AMIconDecoder::shutdown() {
  std::deque<Job> waiting;
  std::vector<QThread*> threads;
  {
    QMutexLocker lock(&fLock);
    fStopped = true;
    waiting.swap(fWaiting);
    for (const std::unique_ptr<QThread>& thread : fThreads) threads.push_back(thread.get());
    fWake.wakeAll();
  }
  // Every decoding thread's wait ends: its decoder is killed.
  if (fStopPipe[1] >= 0) {
    const char byte = 's';
    while (::write(fStopPipe[1], &byte, 1) < 0 && errno == EINTR) {
    }
  }
  for (Job& job : waiting) {
    if (job.done) job.done(kStopped, QImage());
  }
  QDeadlineTimer deadline(kShutdownWaitMs);
  bool ended = true;
  for (QThread* thread : threads) ended = thread->wait(deadline) && ended;
  if (!ended) {
    VelmLogUTF8("An icon decoder thread did not end within %d ms.\n", kShutdownWaitMs);
    return VELM_TRAIL(kVelmErrCannotOperate);
  }
  return kVelmNoErr;
}

QImage AMIconDecoder::iconOfReply(const QByteArray& reply) {
  if (reply.size() < kReplyHeaderBytes || !reply.startsWith("VIC1")) return QImage();
  const uint32_t width = Little(reply.constData() + 4);
  const uint32_t height = Little(reply.constData() + 8);
  if (width < 1 || height < 1 || width > kIconSide || height > kIconSide) return QImage();
  if (reply.size() != kReplyHeaderBytes + qint64(4) * width * height) return QImage();
  QImage icon(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32_Premultiplied);
  if (icon.isNull()) return QImage();
  const char* pixel = reply.constData() + kReplyHeaderBytes;
  for (int y = 0; y < icon.height(); ++y) {
    auto* line = reinterpret_cast<uint32_t*>(icon.scanLine(y));
    for (int x = 0; x < icon.width(); ++x, pixel += 4) {
      const uint32_t argb = Little(pixel);
      // Premultiplied: no colour exceeds its alpha.
      const uint32_t alpha = argb >> 24;
      if (((argb >> 16) & 0xff) > alpha || ((argb >> 8) & 0xff) > alpha || (argb & 0xff) > alpha) return QImage();
      line[x] = argb;
    }
  }
  return icon;
}

AMIconDecoder::t_Outcome AMIconDecoder::decodeInProcess(const QString& program, const QByteArray& bytes, int wallMs,
                                                        QImage& icon, int stopFd) {
  icon = QImage();
  int socket = -1;
  const unsigned alarmSeconds = static_cast<unsigned>((qint64(kWallCap) * wallMs + 999) / 1000) + kAlarmSlackSeconds;
  const pid_t pid = StartDecoder(QFile::encodeName(program), alarmSeconds, socket);
  if (pid < 0) {
    VelmLogUTF8("The icon decoder could not be started (errno %d).\n", errno);
    return kUnavailable;
  }
  const DecoderClock clock(pid, wallMs);
  QByteArray reply;
  qsizetype sent = 0;
  bool replyEnded = false;
  bool tooLong = false;
  bool stopped = false;
  int ourError = 0;  // our side of the exchange failed: no verdict on the picture
  if (bytes.isEmpty()) ::shutdown(socket, SHUT_WR);
  // Until the answer has ended, or the wall time is up, or shutdown came.
  while (!replyEnded && !tooLong) {
    const qint64 left = clock.left();
    if (left == 0) break;
    pollfd looks[2] = {{socket, static_cast<short>(POLLIN | (sent < bytes.size() ? POLLOUT : 0)), 0}, {stopFd, POLLIN, 0}};
    const int ready = ::poll(looks, stopFd >= 0 ? 2 : 1, static_cast<int>(std::min<qint64>(left, 1000)));
    if (ready < 0 && errno != EINTR) {
      ourError = errno;
      break;
    }
    if (ready <= 0) continue;
    if (stopFd >= 0 && (looks[1].revents & POLLIN)) {
      stopped = true;
      break;
    }
    if (sent < bytes.size() && (looks[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t wrote = ::send(socket, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent),
                                   MSG_NOSIGNAL | MSG_DONTWAIT);
      if (wrote > 0) {
        sent += wrote;
        if (sent == bytes.size()) ::shutdown(socket, SHUT_WR);
      } else if (wrote < 0 && (errno == EPIPE || errno == ECONNRESET)) {
        sent = bytes.size();  // it stopped reading: its answer says why
      } else if (wrote < 0 && errno != EAGAIN && errno != EINTR) {
        ourError = errno;
        break;
      }
    }
    if (looks[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buffer[16384];
      const ssize_t got = gReceive.load()(socket, buffer, sizeof buffer, MSG_DONTWAIT);
      if (got > 0) {
        reply.append(buffer, static_cast<qsizetype>(got));
        tooLong = reply.size() > kMaxReplyBytes;
      } else if (got == 0 || errno == ECONNRESET) {
        replyEnded = true;  // it closed its end (with input it had not read, ECONNRESET)
      } else if (errno != EAGAIN && errno != EINTR) {
        ourError = errno;
        break;
      }
    }
  }
  ::close(socket);
  // Its exit, within what is left of the wall time; then it is killed.
  int status = 0;
  rusage usage{};
  pid_t reaped = 0;
  while (!stopped && ourError == 0 && clock.left() != 0) {
    reaped = ::wait4(pid, &status, WNOHANG, &usage);
    if (reaped < 0 && errno == EINTR) continue;
    if (reaped != 0) break;
    pollfd look{stopFd, POLLIN, 0};
    if (::poll(&look, stopFd >= 0 ? 1 : 0, 5) > 0 && (look.revents & POLLIN)) stopped = true;
  }
  t_Outcome outcome;
  if (reaped < 0) {
    // Not ours to wait for (SIGCHLD ignored, or reaped elsewhere): its pid may be another's
    // already, so it is not signalled, and nothing is known of the picture.
    VelmLogUTF8("Icon decoder %d could not be waited for (errno %d).\n", static_cast<int>(pid), errno);
    return kUnavailable;
  }
  if (reaped != pid) {
    ::kill(pid, SIGKILL);
    if (ourError != 0)
      VelmLogUTF8("Icon decoder %d killed: its exchange failed (errno %d).\n", static_cast<int>(pid), ourError);
    else
      VelmLogUTF8(stopped ? "Icon decoder %d killed: the application is ending.\n"
                          : "Icon decoder %d killed: no answer within %d ms.\n",
                  static_cast<int>(pid), wallMs);
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    outcome = stopped ? kStopped : ourError != 0 ? kUnavailable : kTimedOut;
  } else {
    const bool ready = reply.startsWith(QByteArray::fromRawData(kReady, kReadyBytes));
    const QByteArray answer = ready ? reply.mid(kReadyBytes) : QByteArray();
    if (WIFSIGNALED(status)) {
      outcome = OfSignal(WTERMSIG(status), usage, ready);
    } else if (!WIFEXITED(status) || !ready) {
      outcome = kUnavailable;  // it could not run (127: no exec)
    } else {
      switch (WEXITSTATUS(status)) {
        case 0:
          icon = tooLong ? QImage() : iconOfReply(answer);
          outcome = icon.isNull() ? kBadReply : kTaken;
          break;
        case 2: outcome = kNotPngOrJpeg; break;
        case 3: outcome = kTooManyPixels; break;
        case 4: outcome = kNoImage; break;
        case 5: outcome = kTooLong; break;
        case 6: outcome = kTooMuchMemory; break;
        case 7: outcome = kUnavailable; break;  // it could not do its work (a thread, its answer)
        default: outcome = kFailed; break;
      }
      // A refusal says nothing more; an end of its own after an answer that is no icon is a bad answer.
      if ((isRefusal(outcome) || outcome == kFailed) && !answer.isEmpty()) outcome = kBadReply;
    }
    if (!isRefusal(outcome) && outcome != kTaken) {
      if (WIFSIGNALED(status))
        VelmLogUTF8("Icon decoder %d ended by signal %d %s: nothing is known of its picture.\n", static_cast<int>(pid),
                    WTERMSIG(status), ready ? "from outside" : "before it was ready");
      else
        VelmLogUTF8("Icon decoder %d ended with status %d %s: nothing is known of its picture.\n",
                    static_cast<int>(pid), WEXITSTATUS(status), ready ? "unable to work" : "before it was ready");
    }
  }
  return outcome;
}
