// Figures by hand: the peak resident memory of one installer download through the download
// manager, written to a file as it arrives (as the install manager downloads installers),
// against the same download held whole in memory (as every other body is), with and without
// a Content-Length and with and without a catalogue size (the body limit the install
// manager sets from mac_size, or its ceiling when there is none). The body comes from the
// local test server on 127.0.0.1.
//
//     InstallerDownloadFigures [--mib N]... [--whole]
//
// Sizes default to 1024 MiB; --whole adds the in-memory download of each case. One line
// per case: MiB, length announced, mac_size given, where the body went, peak resident MiB
// (VmHWM, reset before each download), growth of the peak over the resident size before
// it, seconds, and the body's MD5 check.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "AMDownloadMgr.h"
#include "AMDownloadRec.h"
#include "AMInstallMgr.h"
#include "ResidentMemory.h"
#include "TestHttpServer.h"
#include "VelmHttp.h"

namespace {

constexpr char kPattern[] = "0123456789abcdef";  // what the test server repeats

QString PatternMd5(qint64 size) {
  QCryptographicHash md5(QCryptographicHash::Md5);
  const QByteArray block = QByteArray(kPattern).repeated(1 << 16);
  qint64 left = size;
  while (left > 0) {
    const qint64 piece = std::min<qint64>(left, block.size());
    md5.addData(QByteArrayView(block.constData(), piece));
    left -= piece;
  }
  return QString::fromLatin1(md5.result().toHex());
}

struct Done {
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::vector<qint64> sizes;
  bool whole = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--mib") == 0 && i + 1 < argc) {
      sizes.push_back(QByteArray(argv[++i]).toLongLong() << 20);
    } else if (std::strcmp(argv[i], "--whole") == 0) {
      whole = true;
    } else {
      std::fprintf(stderr, "usage: %s [--mib N]... [--whole]\n", argv[0]);
      return 2;
    }
  }
  if (sizes.empty()) sizes.push_back(qint64(1024) << 20);

  VelmHttp::startup();
  VelmTest::HttpTestServer server;
  if (!server.Start()) {
    std::fprintf(stderr, "the test server did not start\n");
    return 1;
  }
  AMDownloadMgr::intialize();
  AMDownloadMgr* manager = AMDownloadMgr::sharedInstance();
  QTemporaryDir folder;
  if (!folder.isValid()) return 1;

  std::printf("%8s %7s %9s %7s %10s %11s %8s %s\n", "MiB", "length", "mac_size", "into", "peak MiB", "growth MiB",
              "seconds", "md5");
  for (const qint64 size : sizes) {
    const QString md5 = PatternMd5(size);
    for (const bool length : {true, false}) {
      VelmTest::HttpReply reply;
      reply.bodySize = size;
      reply.contentLength = length;
      const std::string path = length ? "/announced" : "/unannounced";
      if (!server.SetRoute("GET", path, reply)) return 1;
      for (const bool macSize : {true, false}) {
        for (const bool toFile : {true, false}) {
          if (!toFile && !whole) continue;
          VelmAppMgrAPI::t_Product record;
          record.downloads.macSize = macSize ? size : 0;
          Done done;
          auto rec = CoreRef<AMDownloadRec>::Adopt(new AMDownloadRec(
              QString::fromStdString(server.Url(path)), [&done](AMDownloadRec*) {
                std::lock_guard<std::mutex> lock(done.mutex);
                done.done = true;
                done.changed.notify_all();
              }));
          rec->maxBytes = AMInstallMgr::maxInstallerBytes(record);
          const QString file = folder.filePath(QStringLiteral("Installer.zip"));
          QFile::remove(file);
          if (toFile) rec->filePath = file;

          VelmTest::ResetPeak();
          const long before = VelmTest::PeakKiB();
          const auto start = std::chrono::steady_clock::now();
          manager->queue(rec.get());
          {
            std::unique_lock<std::mutex> lock(done.mutex);
            done.changed.wait(lock, [&] { return done.done; });
          }
          const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
          const long peak = VelmTest::PeakKiB();
          QString got;
          if (toFile) {
            got = rec->fileSaved ? rec->fileMd5 : QString();
          } else if (rec->httpCode == 200) {
            got = QString::fromLatin1(QCryptographicHash::hash(rec->bytes, QCryptographicHash::Md5).toHex());
          }
          std::printf("%8lld %7s %9s %7s %10.0f %11.0f %8.1f %s (error %d)\n", static_cast<long long>(size >> 20),
                      length ? "yes" : "no", macSize ? "yes" : "no", toFile ? "file" : "memory", peak / 1024.0,
                      (peak - before) / 1024.0, seconds, got == md5 ? "ok" : "WRONG", rec->error);
          std::fflush(stdout);
          rec->bytes = QByteArray();
          QFile::remove(file);
        }
      }
    }
  }
  manager->shutdown();
  server.Stop();
  return 0;
}
