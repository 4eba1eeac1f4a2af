// The icon decoder: the program's verdict on each kind of picture, crafted ones included, at
// no cost to this process; the checks of its answer; which of its ends judge the picture; an
// ordinary picture on every processor and with no thread to start; the limits, descriptors,
// session and ties to this process it runs with; a decoder killed, one that never answers,
// and a shutdown that ends those under way.
#include <gtest/gtest.h>

#include <signal.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QThread>

#include <fcntl.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <functional>
#include <thread>
#include <vector>

#include "AMIconDecoder.h"
#include "CraftedIcons.h"
#include "DeepIcons.h"
#include "HeapMeter.h"
#include "IconTestSupport.h"
#include "LogCapture.h"
#include "TestRoot.h"

namespace {

using Decoder = AMIconDecoder;

// The application's tests run the decoder of the bundle built beside them.
const bool kDecoderProgramSet = [] {
  Decoder::setProgram(QStringLiteral(VELM_APPMGR_BUNDLE "/Contents/MacOS/VelmIconDecoder"));
  return true;
}();


// A program of the given shell text, in a folder of the test's own.
QString DecoderScript(const std::string& name, const std::string& body) {
  const std::string folder = VelmTest::TestRoot() + "/icon-decoder-scripts";
  EXPECT_TRUE(VelmTest::MakeDirs(folder));
  const std::string path = folder + "/" + name;
  EXPECT_TRUE(VelmTest::WriteFile(path, "#!/bin/sh\n" + body + "\n"));
  QFile::setPermissions(QString::fromStdString(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return QString::fromStdString(path);
}

// What a decoder script says first: it is ready.
const std::string kReady = "printf VIR1; ";

bool WaitForDecoder(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

TEST(AMIconDecoder, TakesPngAndJpegAtARowsSizeAndRefusesTheRestEachForItsReason) {
  ASSERT_TRUE(kDecoderProgramSet);
  ASSERT_LE(CraftedIcons::TextChunksPng().size(), 4 << 20) << "within an icon's byte bound";
  ASSERT_LE(CraftedIcons::RunningOnPng().size(), 4 << 20);
  ASSERT_LE(CraftedIcons::ManyScansJpeg().size(), 4 << 20);
  // Past its processor time, or, on a loaded machine, its wall time.
  const std::vector<Decoder::t_Outcome> tooSlow = {Decoder::kTooMuchTime, Decoder::kTimedOut};
  const struct {
    const char* what;
    QByteArray bytes;
    std::vector<Decoder::t_Outcome> outcomes;  // any of them
    QSize size;                                // of the icon taken
  } cases[] = {
      {"a small PNG", IconTest::SolidPng(16), {Decoder::kTaken}, {16, 16}},
      {"a wide PNG", IconTest::SolidPng(300, 150), {Decoder::kTaken}, {64, 32}},
      {"a PNG of the most pixels taken", IconTest::SolidPng(1024), {Decoder::kTaken}, {64, 64}},
      {"one column more", IconTest::SolidPng(1025, 1024), {Decoder::kTooManyPixels}, {0, 0}},
      {"a PNG of 20,000 x 20,000", IconTest::SolidPng(20000), {Decoder::kTooManyPixels}, {0, 0}},
      {"a JPEG", IconTest::SolidJpeg(200, 100), {Decoder::kTaken}, {64, 32}},
      {"a JPEG of 2,000 x 2,000", IconTest::SolidJpeg(2000, 2000), {Decoder::kTooManyPixels}, {0, 0}},
      {"bytes that are no image", QByteArray(4 << 20, 'x'), {Decoder::kNotPngOrJpeg}, {0, 0}},
      {"no bytes", QByteArray(), {Decoder::kNotPngOrJpeg}, {0, 0}},
      {"more than 4 MiB", IconTest::SolidPng(16) + QByteArray(4 << 20, '\0'), {Decoder::kTooLong}, {0, 0}},
      {"a PNG header announcing pixels that never come", IconTest::SolidPng(300, 150).left(33), {Decoder::kNoImage}, {0, 0}},
      {"an SVG (read by its declared size alone where Qt's SVG plugin is installed)",
       QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\"><rect width=\"1e9\" height=\"1e9\"/></svg>"),
       {Decoder::kNotPngOrJpeg}, {0, 0}},
      {"an SVG behind a PNG signature", QByteArray("\x89PNG\r\n\x1a\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>"),
       {Decoder::kNoImage}, {0, 0}},
      {"an ICO whose directory says 16 x 16 over a PNG of 5,790 x 5,790", CraftedIcons::LyingIco(),
       {Decoder::kNotPngOrJpeg}, {0, 0}},
      {"a 16 x 16 PNG with 400 text chunks of 8 MB each", CraftedIcons::TextChunksPng(), tooSlow, {0, 0}},
      {"a 1 x 1 PNG whose data runs on with 4 GB of zeros", CraftedIcons::RunningOnPng(), tooSlow, {0, 0}},
      {"a progressive JPEG of one scan repeated to 4 MiB", CraftedIcons::ManyScansJpeg(), tooSlow, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VelmTest::HeapPeak peak;
    QImage icon;
    const Decoder::t_Outcome outcome = Decoder::decodeInProcess(Decoder::program(), c.bytes, Decoder::kWallMs, icon);
    EXPECT_NE(std::find(c.outcomes.begin(), c.outcomes.end(), outcome), c.outcomes.end())
        << "outcome " << outcome << ": " << Decoder::describe(outcome);
    EXPECT_EQ(icon.size(), c.size);
    if (!icon.isNull()) {
      EXPECT_EQ(icon.format(), QImage::Format_ARGB32_Premultiplied);
      EXPECT_TRUE(icon.textKeys().isEmpty());
    }
    // Nothing of the decoding happens here: what this process takes is an icon's pixels.
    if (VelmTest::HeapPeak::Works()) {
      EXPECT_LT(peak.Bytes(), 1 << 20);
    }
  }
}

TEST(AMIconDecoder, TakesOnlyAnAnswerThatIsExactlyAnIcon) {
  const QByteArray png = IconTest::SolidPng(16);
  const std::string header1x1 = kReady + "printf 'VIC1\\001\\0\\0\\0\\001\\0\\0\\0'";
  const struct {
    const char* what;
    std::string script;
    Decoder::t_Outcome outcome;
  } cases[] = {
      {"one opaque blue pixel", header1x1 + "; printf '\\377\\0\\0\\377'", Decoder::kTaken},
      {"a pixel short", header1x1 + "; printf '\\377\\0\\0'", Decoder::kBadReply},
      {"a byte more", header1x1 + "; printf '\\377\\0\\0\\377\\0'", Decoder::kBadReply},
      {"wider than a row's icon", kReady + "printf 'VIC1\\101\\0\\0\\0\\001\\0\\0\\0'; head -c 260 /dev/zero",
       Decoder::kBadReply},
      {"no pixels at all", kReady + "printf 'VIC1\\0\\0\\0\\0\\001\\0\\0\\0'", Decoder::kBadReply},
      {"another header", kReady + "printf 'PNG1\\001\\0\\0\\0\\001\\0\\0\\0\\377\\0\\0\\377'", Decoder::kBadReply},
      {"a colour above its alpha", header1x1 + "; printf '\\0\\0\\377\\020'", Decoder::kBadReply},
      {"far too much", kReady + "head -c 1000000 /dev/zero", Decoder::kBadReply},
      {"nothing", kReady + "exit 0", Decoder::kBadReply},
      {"a refusal that says something", kReady + "printf 'x'; exit 3", Decoder::kBadReply},
      {"a refusal of pixels", kReady + "cat > /dev/null; exit 3", Decoder::kTooManyPixels},
      {"another exit status", kReady + "exit 9", Decoder::kFailed},
      {"an icon without saying it was ready first", "printf 'VIC1\\001\\0\\0\\0\\001\\0\\0\\0\\377\\0\\0\\377'",
       Decoder::kUnavailable},
      {"never answers", kReady + "exec sleep 60", Decoder::kTimedOut},
      {"answers and never ends", header1x1 + "; printf '\\377\\0\\0\\377'; exec sleep 60 >&-", Decoder::kTimedOut},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString program = DecoderScript("answer-" + std::to_string(++n), c.script);
    QImage icon;
    EXPECT_EQ(Decoder::decodeInProcess(program, png, 1000, icon), c.outcome);
    EXPECT_EQ(icon.isNull(), c.outcome != Decoder::kTaken);
    if (!icon.isNull()) {
      EXPECT_EQ(icon.size(), QSize(1, 1));
      EXPECT_EQ(icon.pixel(0, 0), 0xFF0000FFu);
    }
  }
  QImage icon;
  EXPECT_EQ(Decoder::decodeInProcess(QStringLiteral("/nonexistent/decoder"), png, 1000, icon), Decoder::kUnavailable);
  EXPECT_FALSE(Decoder::isRefusal(Decoder::kUnavailable));
  EXPECT_FALSE(Decoder::isRefusal(Decoder::kTimedOut));  // a loaded machine, not the picture
  // A decoder this process cannot wait for (SIGCHLD ignored: the system reaps it) says
  // nothing of the picture, however it ended, and is not killed by a pid it no longer owns.
  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGCHLD, &ignore, &before), 0);
  const QString refuses = DecoderScript("answer-unwaited", kReady + "cat > /dev/null; exit 3");
  EXPECT_EQ(Decoder::decodeInProcess(refuses, png, 5000, icon), Decoder::kUnavailable);
  ::sigaction(SIGCHLD, &before, nullptr);
}

// A decoder that needs 1.5 s of processor time, sharing its one processor with a busy thread:
// the wall time it waits for the processor is not counted, and it answers at about twice its
// 2 s limit (killed at the limit, it said nothing of the picture and was tried again later).
TEST(AMIconDecoder, TheTimeADecoderWaitsForAProcessorIsNotCountedToItsWallTime) {
  cpu_set_t before;
  ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
  int processor = 0;
  while (!CPU_ISSET(processor, &before)) ++processor;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(processor, &one);
  std::atomic<bool> spin{true};
  std::thread busy([&] {
    ::sched_setaffinity(0, sizeof one, &one);
    while (spin.load(std::memory_order_relaxed)) {
    }
  });
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);  // the decoder starts on it too
  const std::string header1x1 = "printf 'VIC1\\001\\0\\0\\0\\001\\0\\0\\0'";
  const QString program = DecoderScript(
      "needs-150-ticks", kReady + "cat > /dev/null\nwhile read -r pid name state ppid group session tty pgrp flags minor cminor major "
                         "cmajor user system rest < /proc/$$/stat && [ $((user + system)) -lt 150 ]; do :; done\n" +
                             header1x1 + "; printf '\\377\\0\\0\\377'");
  QImage icon;
  const auto started = std::chrono::steady_clock::now();
  const Decoder::t_Outcome outcome = Decoder::decodeInProcess(program, IconTest::SolidPng(16), 2000, icon);
  const auto took = std::chrono::steady_clock::now() - started;
  ::sched_setaffinity(0, sizeof before, &before);
  spin = false;
  busy.join();
  EXPECT_EQ(outcome, Decoder::kTaken) << Decoder::describe(outcome);
  EXPECT_GT(took, std::chrono::milliseconds(2000)) << "it had the processor alone: nothing was shown";
}

// The kernel bounds the decoder, and it holds nothing of this process but its socket.
TEST(AMIconDecoder, RunsUnderItsLimitsWithOnlyItsStandardStreams) {
  const std::string report = VelmTest::TestRoot() + "/icon-decoder-report";
  QFile::remove(QString::fromStdString(report));
  const QString program = DecoderScript("report",
                                 "exec /usr/bin/python3 -c 'import os\n"
                                 "fds = sorted(int(f) for f in os.listdir(\"/proc/self/fd\"))\n"
                                 "open(\"" + report + "\", \"w\").write(repr(fds[:3]) + \"\\n\" + repr(len(fds)) + \"\\n\" +"
                                 " open(\"/proc/self/limits\").read())'");
  // A descriptor of this process without close-on-exec, as a library might leave one.
  const int leaked = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 3);
  QImage icon;
  EXPECT_EQ(Decoder::decodeInProcess(program, IconTest::SolidPng(16), 5000, icon), Decoder::kUnavailable);
  ::close(leaked);
  const std::string text = VelmTest::ReadFile(report);
  // Its three streams and the listing's own descriptor.
  EXPECT_EQ(text.substr(0, text.find("Limit")), "[0, 1, 2]\n4\n") << text;
  const auto limit = [&text](const std::string& name) {
    const size_t at = text.find(name);
    if (at == std::string::npos) return std::string();
    const std::string line = text.substr(at + name.size(), text.find('\n', at) - at - name.size());
    return line.substr(line.find_first_not_of(' '), line.find(' ', line.find_first_not_of(' ')) - line.find_first_not_of(' '));
  };
  EXPECT_EQ(limit("Max cpu time"), std::to_string(Decoder::kProcessorSeconds)) << text;
  EXPECT_EQ(limit("Max core file size"), "0") << text;
  EXPECT_EQ(limit("Max open files"), std::to_string(Decoder::kOpenFiles)) << text;
#ifndef VELM_ICON_DECODER_SANITIZED
  EXPECT_EQ(limit("Max address space"), std::to_string(Decoder::kAddressSpaceBytes)) << text;
#endif
}

// A verdict comes only from what judged the picture: the program's own statuses once it said
// it was ready (its memory limit met among them) and the kernel's processor-time limit
// (SIGXCPU at the soft limit, SIGKILL at the hard one). A crash, a signal none of its limits
// sent (a terminal's, a session's end, a kill) and an end before it was ready (a program that
// cannot run) say nothing of it: the picture is tried again.
TEST(AMIconDecoder, OnlyThePictureAndItsLimitsJudgeItNotASignalFromOutsideNorADecoderThatCannotRun) {
  const std::string read = "cat > /dev/null; ";
  const std::string spin = "while :; do :; done";
  const struct {
    const char* what;
    std::string script;
    int wallMs;
    Decoder::t_Outcome outcome;
    bool verdict;
  } cases[] = {
      {"crashed on the picture", kReady + read + "kill -SEGV $$", 5000, Decoder::kFailed, false},
      {"aborted on the picture", kReady + read + "kill -ABRT $$", 5000, Decoder::kFailed, false},
      {"another exit status", kReady + read + "exit 9", 5000, Decoder::kFailed, false},
      {"its memory limit met", kReady + read + "exit 6", 5000, Decoder::kTooMuchMemory, true},
      {"its processor-time limit met", kReady + read + spin, 10000, Decoder::kTooMuchTime, true},
      {"its hard processor-time limit met", kReady + read + "trap '' XCPU; " + spin, 10000, Decoder::kTooMuchTime, true},
      {"Ctrl+C at a terminal", kReady + read + "kill -INT $$", 5000, Decoder::kInterrupted, false},
      {"its terminal closed", kReady + read + "kill -HUP $$", 5000, Decoder::kInterrupted, false},
      {"the session's end", kReady + read + "kill -TERM $$", 5000, Decoder::kInterrupted, false},
      {"killed by someone", kReady + read + "kill -KILL $$", 5000, Decoder::kInterrupted, false},
      {"a thread it could not start", kReady + read + "exit 7", 5000, Decoder::kUnavailable, false},
      {"crashed at its start", "kill -SEGV $$", 5000, Decoder::kUnavailable, false},
      {"refused before it was ready", read + "exit 3", 5000, Decoder::kUnavailable, false},
      {"its memory limit met before it was ready", "exit 6", 5000, Decoder::kUnavailable, false},
      {"its processor-time limit met before it was ready", spin, 10000, Decoder::kUnavailable, false},
      {"its program could not be run", "exit 127", 5000, Decoder::kUnavailable, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString program = DecoderScript("end-" + std::to_string(++n), c.script);
    QImage icon;
    const Decoder::t_Outcome outcome = Decoder::decodeInProcess(program, IconTest::SolidPng(16), c.wallMs, icon);
    EXPECT_EQ(outcome, c.outcome) << Decoder::describe(outcome);
    EXPECT_EQ(Decoder::isRefusal(outcome), c.verdict);
    EXPECT_TRUE(icon.isNull());
  }
}

// A read of a decoder's answer that fails with gReceiveError from the call numbered gFailFrom
// on (once, with gFailOnce); the system's read otherwise.
std::atomic<int> gReceiveError{0}, gFailFrom{0}, gReceiveCalls{0};
std::atomic<bool> gFailOnce{false};

ssize_t FailingReceive(int socket, void* buffer, size_t size, int flags) {
  const int call = ++gReceiveCalls;
  if (const int err = gReceiveError.load(); err != 0 && call >= gFailFrom.load()) {
    if (gFailOnce.load()) gReceiveError = 0;
    errno = err;
    return -1;
  }
  return ::recv(socket, buffer, size, flags);
}

// Our read of the answer failing is no verdict on the picture, whenever it fails: the decoder
// is killed and reaped and the failure logged with its error. A read interrupted, or with
// nothing to read yet, is made again and the icon taken.
TEST(AMIconDecoder, AReadOfTheAnswerThatFailsOnOurSideIsNoVerdict) {
  const struct {
    const char* what;
    int err;
    int from;  // the first read that fails
    bool once;
    Decoder::t_Outcome outcome;
  } cases[] = {
      {"no memory for the first read", ENOMEM, 1, false, Decoder::kUnavailable},
      {"an I/O error once the first bytes are in", EIO, 2, false, Decoder::kUnavailable},
      {"interrupted", EINTR, 1, true, Decoder::kTaken},
      {"nothing to read yet", EAGAIN, 1, true, Decoder::kTaken},
  };
  struct Restore {
    ~Restore() { Decoder::setReceive(nullptr); }
  } restore;
  Decoder::setReceive(&FailingReceive);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    gReceiveCalls = 0;
    gFailFrom = c.from;
    gFailOnce = c.once;
    gReceiveError = c.err;
    QImage icon;
    const Decoder::t_Outcome outcome = Decoder::decodeInProcess(Decoder::program(), IconTest::SolidPng(16),
                                                                Decoder::kWallMs, icon);
    EXPECT_EQ(outcome, c.outcome) << Decoder::describe(outcome);
    EXPECT_FALSE(Decoder::isRefusal(outcome));
    EXPECT_EQ(icon.isNull(), c.outcome != Decoder::kTaken);
    EXPECT_GE(gReceiveCalls.load(), c.from) << "the failing read was reached";
    if (c.outcome != Decoder::kUnavailable) continue;
    const std::string said = log.All();
    const std::string tail = ": its exchange failed (errno " + std::to_string(c.err) + ").";
    const size_t at = said.find(tail);
    ASSERT_NE(at, std::string::npos) << said;
    const size_t start = said.rfind("Icon decoder ", at);
    ASSERT_NE(start, std::string::npos) << said;
    int pid = 0;
    ASSERT_EQ(std::sscanf(said.c_str() + start, "Icon decoder %d killed", &pid), 1) << said;
    errno = 0;
    EXPECT_EQ(::kill(pid, 0), -1) << "decoder " << pid << " is left";
    EXPECT_EQ(errno, ESRCH);
  }
}

// A PNG of 16 bits a channel and the most pixels taken, a few KB: decoded and made an icon
// on every processor of this machine, and where no thread can be started at all (the
// decoder shares no work among threads, which its address-space limit would refuse).
TEST(AMIconDecoder, TakesA16BitPictureOfTheMostPixelsOnEveryProcessorAndWithNoThreadToStart) {
  const QByteArray png = DeepIcons::DeepPng(1024);
  ASSERT_LT(png.size(), 64 << 10);
  const QString threadless = DecoderScript(
      "threadless", "exec '" VELM_NO_THREADS_EXEC "' '" + Decoder::program().toStdString() + "'");
  const std::string processors = std::to_string(QThread::idealThreadCount());
  const struct {
    std::string what;
    QString program;
  } cases[] = {
      {"on the " + processors + " processors of this machine", Decoder::program()},
      {"with no thread to start", threadless},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QImage icon;
    const auto started = std::chrono::steady_clock::now();
    const Decoder::t_Outcome outcome = Decoder::decodeInProcess(c.program, png, Decoder::kWallMs, icon);
    std::printf("a 16-bit PNG of 1,024 x 1,024 %s: %s after %lld ms\n", c.what.c_str(), Decoder::describe(outcome),
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - started)
                                           .count()));
    ASSERT_EQ(outcome, Decoder::kTaken) << Decoder::describe(outcome);
    ASSERT_EQ(icon.size(), QSize(64, 64));
    // The gradient's first pixel, 0x1234 0x5678 0x9abc, opaque: the mean of the pixels it
    // covers barely moves from it.
    const QRgb corner = icon.pixel(0, 0);
    EXPECT_NEAR(qRed(corner), 0x12, 1);
    EXPECT_NEAR(qGreen(corner), 0x56, 1);
    EXPECT_NEAR(qBlue(corner), 0x9a, 1);
    EXPECT_EQ(qAlpha(corner), 0xff);
  }
  // An ordinary PNG of as many pixels, where no thread can be started: every pixel its colour.
  QImage icon;
  ASSERT_EQ(Decoder::decodeInProcess(threadless, IconTest::SolidPng(1024), Decoder::kWallMs, icon), Decoder::kTaken);
  ASSERT_EQ(icon.size(), QSize(64, 64));
  for (int y = 0; y < icon.height(); ++y)
    for (int x = 0; x < icon.width(); ++x) ASSERT_EQ(icon.pixel(x, y), qRgb(200, 30, 30)) << x << ", " << y;
}

// The decoder sits in a process group of its own, so that no signal to this process's group
// or from its terminal reaches it (in this process's session, which the scheduler shares
// among its processes); the kernel kills it when the thread that
// started it ends; and an alarm set before its program ran ends it a little past the longest
// wall time it is given, whatever becomes of this process.
TEST(AMIconDecoder, SitsInAProcessGroupOfItsOwnAndEndsWithThisProcess) {
  const std::string report = VelmTest::TestRoot() + "/icon-decoder-ties";
  QFile::remove(QString::fromStdString(report));
  const QString program = DecoderScript("ties",
                                        "exec /usr/bin/python3 -c 'import ctypes, os, signal\n"
                                        "death = ctypes.c_int(0)\n"
                                        "ctypes.CDLL(None).prctl(2, ctypes.byref(death), 0, 0, 0)\n"
                                        "open(\"" + report + "\", \"w\").write(\" \".join(str(n) for n in "
                                        "[os.getpid(), os.getpgid(0), os.getsid(0), death.value, signal.alarm(0)]))'");
  QImage icon;
  EXPECT_EQ(Decoder::decodeInProcess(program, IconTest::SolidPng(16), Decoder::kWallMs, icon), Decoder::kUnavailable);
  std::istringstream ties(VelmTest::ReadFile(report));
  long pid = 0, group = 0, session = 0, deathSignal = 0, alarmSeconds = 0;
  ASSERT_TRUE(ties >> pid >> group >> session >> deathSignal >> alarmSeconds) << ties.str();
  EXPECT_EQ(group, pid) << "a process group of its own";
  EXPECT_NE(group, static_cast<long>(::getpgrp()));
  EXPECT_EQ(session, static_cast<long>(::getsid(0)));
  EXPECT_EQ(deathSignal, SIGKILL);
  // Six times its wall time at most, and its slack; a second or two went by before it was read.
  const long alarmBound = 6 * Decoder::kWallMs / 1000 + Decoder::kAlarmSlackSeconds;
  EXPECT_LE(alarmSeconds, alarmBound);
  EXPECT_GE(alarmSeconds, alarmBound - 10);
}

// Shutdown kills the decoders under way, completes those waiting, and refuses what comes
// after; the queue is bounded.
TEST(AMIconDecoder, ShutdownEndsTheDecodersUnderWayAndCompletesEveryPicture) {
  const std::string marks = VelmTest::TestRoot() + "/icon-decoder-started";
  QDir(QString::fromStdString(marks)).removeRecursively();
  ASSERT_TRUE(VelmTest::MakeDirs(marks));
  Decoder::setProgram(DecoderScript("held", "touch " + marks + "/$$; exec sleep 60"));
  Decoder decoder;
  std::atomic<int> stopped{0};
  std::atomic<int> other{0};
  const auto done = [&](Decoder::t_Outcome outcome, const QImage&) {
    ++(outcome == Decoder::kStopped ? stopped : other);
  };
  const int queued = Decoder::kDecodersAtOnce + Decoder::kMaxWaiting;
  for (int i = 0; i < Decoder::kDecodersAtOnce; ++i) decoder.decode(IconTest::SolidPng(16), done);
  QStringList started;
  ASSERT_TRUE(WaitForDecoder([&] {
    started = QDir(QString::fromStdString(marks)).entryList(QDir::Files);
    return started.size() == Decoder::kDecodersAtOnce;
  }));
  for (int i = 0; i < Decoder::kMaxWaiting; ++i) decoder.decode(IconTest::SolidPng(16), done);
  EXPECT_EQ(decoder.pending(), queued);
  EXPECT_EQ(other.load(), 0);
  std::atomic<int> busy{0};
  decoder.decode(IconTest::SolidPng(16), [&](Decoder::t_Outcome outcome, const QImage&) {
    if (outcome == Decoder::kBusy) ++busy;
  });
  EXPECT_EQ(busy.load(), 1) << "one more than the queue holds";

  EXPECT_EQ(decoder.shutdown(), 0);
  EXPECT_EQ(stopped.load(), queued);
  EXPECT_EQ(other.load(), 0) << "a decoder under way ended otherwise";
  for (const QString& pid : started) {
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/") + pid)) << "decoder " << pid.toStdString() << " lives on";
  }
  decoder.decode(IconTest::SolidPng(16), done);
  EXPECT_EQ(stopped.load(), queued + 1);
  Decoder::setProgram(QStringLiteral(VELM_APPMGR_BUNDLE "/Contents/MacOS/VelmIconDecoder"));
}

}  // namespace
