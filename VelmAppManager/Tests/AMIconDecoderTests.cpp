// The icon decoder: the program's verdict on each kind of picture, crafted ones included, at
// no cost to this process; the checks of its answer; the limits and descriptors it runs with;
// a decoder killed, one that never answers, and a shutdown that ends those under way.
#include <gtest/gtest.h>

#include <signal.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSet>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <functional>
#include <thread>
#include <vector>

#include "AMIconDecoder.h"
#include "CraftedIcons.h"
#include "HeapMeter.h"
#include "IconTestSupport.h"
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
  const std::vector<Decoder::t_Outcome> crashedOrSlow = {Decoder::kFailed, Decoder::kTimedOut};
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
      {"a 16 x 16 PNG with 400 text chunks of 8 MB each", CraftedIcons::TextChunksPng(), crashedOrSlow, {0, 0}},
      {"a 1 x 1 PNG whose data runs on with 4 GB of zeros", CraftedIcons::RunningOnPng(), crashedOrSlow, {0, 0}},
      {"a progressive JPEG of one scan repeated to 4 MiB", CraftedIcons::ManyScansJpeg(), crashedOrSlow, {0, 0}},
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
  const char* const header1x1 = "printf 'VIC1\\001\\0\\0\\0\\001\\0\\0\\0'";
  const struct {
    const char* what;
    std::string script;
    Decoder::t_Outcome outcome;
  } cases[] = {
      {"one opaque blue pixel", std::string(header1x1) + "; printf '\\377\\0\\0\\377'", Decoder::kTaken},
      {"a pixel short", std::string(header1x1) + "; printf '\\377\\0\\0'", Decoder::kBadReply},
      {"a byte more", std::string(header1x1) + "; printf '\\377\\0\\0\\377\\0'", Decoder::kBadReply},
      {"wider than a row's icon", "printf 'VIC1\\101\\0\\0\\0\\001\\0\\0\\0'; head -c 260 /dev/zero", Decoder::kBadReply},
      {"no pixels at all", "printf 'VIC1\\0\\0\\0\\0\\001\\0\\0\\0'", Decoder::kBadReply},
      {"another header", "printf 'PNG1\\001\\0\\0\\0\\001\\0\\0\\0\\377\\0\\0\\377'", Decoder::kBadReply},
      {"a colour above its alpha", std::string(header1x1) + "; printf '\\0\\0\\377\\020'", Decoder::kBadReply},
      {"far too much", "head -c 1000000 /dev/zero", Decoder::kBadReply},
      {"nothing", "exit 0", Decoder::kBadReply},
      {"a refusal that says something", "printf 'x'; exit 3", Decoder::kBadReply},
      {"a refusal of pixels", "cat > /dev/null; exit 3", Decoder::kTooManyPixels},
      {"another exit status", "exit 9", Decoder::kFailed},
      {"killed", "kill -9 $$", Decoder::kFailed},
      {"crashed", "kill -SEGV $$", Decoder::kFailed},
      {"never answers", "exec sleep 60", Decoder::kTimedOut},
      {"answers and never ends", std::string(header1x1) + "; printf '\\377\\0\\0\\377'; exec sleep 60 >&-",
       Decoder::kTimedOut},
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
  const QString refuses = DecoderScript("answer-unwaited", "cat > /dev/null; exit 3");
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
      "needs-150-ticks", "cat > /dev/null\nwhile read -r pid name state ppid group session tty pgrp flags minor cminor major "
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
  EXPECT_EQ(Decoder::decodeInProcess(program, IconTest::SolidPng(16), 5000, icon), Decoder::kBadReply);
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
