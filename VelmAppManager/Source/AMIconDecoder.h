#pragma once
// Makes row icons of a service's pictures where the kernel bounds what they cost: each picture is
// decoded by a process of its own, the program VelmIconDecoder beside the application's executable,
// started with a limit on its address space (kAddressSpaceBytes), its processor time
// (kProcessorSeconds), its open files (kOpenFiles) and no core file, and killed (SIGKILL, logged)
// at shutdown or once kWallMs have passed since it started, not counting the time it waited for a
// processor on a loaded machine (as the kernel's scheduler statistics say), and six times kWallMs
// in all at most. The program first says it is ready (the 4 bytes "VIR1"), once it has checked
// that it can do its work; it takes PNG and JPEG alone, known by their signature, and answers
// only with the icon's pixels after that (a header of 12 bytes: "VIC1", width and height as
// 32-bit little-endian numbers, 1 to kIconSide each; then width x height premultiplied ARGB32
// pixels, 4 little-endian bytes each) and exit status 0, or with nothing more and an exit status
// that says why it refused. An answer is taken only when it is exactly that.
// A verdict on the picture (a refusal, isRefusal) comes only from what judged it: the program's
// own refusal statuses (its memory limit met included), the kernel's processor-time limit ending
// it (SIGXCPU, or SIGKILL at the hard limit once it ran that long), a crash or any other answer
// after it said it was ready. Every other end says nothing of the picture: killed at its wall
// time (a loaded machine may not run it for kWallMs; what a picture costs is bounded by the
// processor time), ended by a signal that is none of its limits' (a terminal's, a session's end,
// a kill), ended before it was ready (it cannot run: no exec, a crash at its start, an address
// space our environment took), a thread it could not start, or our side of the exchange failing.
// The process gets the picture on its standard input and answers on its standard output (one
// socket of ours, the only descriptor above its error output, which is /dev/null); it holds
// nothing else of this process, runs with every signal at its default and none blocked, and gets
// no argument. It sits in a process group of its own (no signal to the application's group,
// from its terminal or at a session's end, reaches it) and dies with the application whatever
// way that ends: the kernel kills it when the thread that started it ends (that thread waits for
// it on every path, so it ends after it, or with the process), and an alarm that survives its
// exec ends it kAlarmSlackSeconds past the longest wall time it is given.
//
// decode queues a picture (taken by value) for kDecodersAtOnce threads of this class's own,
// so that no decoding ever holds a thread of the download manager or an installer's;
// kMaxWaiting pictures wait at most (a longer queue refuses the next one with kBusy, which is
// no verdict on the picture). Each completion runs once, on one of those threads, or, for
// pictures still waiting at shutdown, on shutdown's thread with kStopped.
//
// Threads: decode, shutdown and the accessors are called from any thread. The lock guards the
// queue, the stop flag and the thread list; nothing is taken inside it and no completion runs
// under it. The wake pipe becomes readable at shutdown and ends every wait of a decoding
// thread at once. shutdown is to be called before the decoder is destroyed (the shared one
// lives until the process ends).
#include <QByteArray>
#include <QImage>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <sys/types.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class AMIconDecoder {
 public:
  static const QString kProgramName;                            // "VelmIconDecoder"
  static constexpr int kIconSide = 64;                          // the most either way
  static constexpr qint64 kAddressSpaceBytes = qint64(256) << 20;  // the program alone maps about 80 MiB
  static constexpr int kProcessorSeconds = 2;
  static constexpr int kOpenFiles = 32;
  static constexpr int kWallMs = 5000;
  static constexpr int kDecodersAtOnce = 2;
  static constexpr int kMaxWaiting = 64;
  static constexpr int kShutdownWaitMs = 1500;  // the longest shutdown waits for its threads
  static constexpr int kReplyHeaderBytes = 12;
  static constexpr int kAlarmSlackSeconds = 2;

  // How a picture ended. The program's refusals first (its exit status 2 to 6), then the other
  // verdicts on the picture, then the ends that say nothing of it.
  enum t_Outcome : int {
    kTaken = 0,
    kNotPngOrJpeg,   // neither signature
    kTooManyPixels,  // announces more than 1024 x 1024 pixels
    kNoImage,        // does not decode
    kTooLong,        // more than 4 MiB
    kTooMuchMemory,  // an allocation failed within the decoder's address-space limit
    kTooMuchTime,    // the kernel ended the decoder at its processor-time limit
    kBadReply,       // an answer that is not exactly an icon
    kTimedOut,       // killed when its wall time was up: no verdict on the picture
    kFailed,         // it crashed, or ended with a status not its own: no verdict on the
                     // picture (a fault of the program, or of its surroundings)
    kInterrupted,    // ended by a signal none of its limits sent: no verdict on the picture
    kUnavailable,    // no decoder could be started or run, or the exchange failed on our
                     // side: no verdict on the picture
    kBusy,           // the queue was full: no verdict on the picture
    kStopped,        // shutdown came first: no verdict on the picture
  };
  // Whether an outcome is a verdict on the picture itself (it is refused).
  static bool isRefusal(t_Outcome outcome) { return outcome > kTaken && outcome < kTimedOut; }
  // A few words for the log.
  static const char* describe(t_Outcome outcome);

  using Done = std::function<void(t_Outcome, const QImage&)>;

  static AMIconDecoder* sharedInstance();
  AMIconDecoder();
  ~AMIconDecoder();
  AMIconDecoder(const AMIconDecoder&) = delete;
  AMIconDecoder& operator=(const AMIconDecoder&) = delete;

  // The program every decoder starts: kProgramName in the application's folder unless set.
  static void setProgram(const QString& path);
  static QString program();
  // For tests: the call that reads a decoder's answer, as recv (null: the system's).
  using Receive = ssize_t (*)(int socket, void* buffer, size_t size, int flags);
  static void setReceive(Receive receive);

  // Queues bytes; done runs once (see the class comment).
  void decode(QByteArray bytes, Done done);
  // Kills the running decoders (each logged), ends the threads (waiting at most
  // kShutdownWaitMs for them) and completes the waiting pictures with kStopped; a later decode
  // completes at once with kStopped. 0, or 1003 when a thread did not end in time.
  int shutdown();
  // Pictures waiting or being decoded.
  int pending();

  // One picture decoded on the calling thread by a process of program, killed after wallMs or
  // once stopFd (when not -1) becomes readable: the outcome, and the icon when taken.
  static t_Outcome decodeInProcess(const QString& program, const QByteArray& bytes, int wallMs, QImage& icon,
                                   int stopFd = -1);
  // The icon an answer holds; null unless the answer is exactly one.
  static QImage iconOfReply(const QByteArray& reply);

 private:
  struct Job {
    QByteArray bytes;
    Done done;
  };
  void work();

  QMutex fLock;
  QWaitCondition fWake;
  std::deque<Job> fWaiting;  // under fLock
  int fBusy = 0;             // under fLock: pictures being decoded
  bool fStopped = false;     // under fLock
  std::vector<std::unique_ptr<QThread>> fThreads;  // under fLock; started by the first decode
  int fStopPipe[2] = {-1, -1};  // its read end becomes readable at shutdown
};
