// VelmIconDecoder: makes a row's icon of a service's picture, in a process of its own that
// the application starts with kernel limits on its address space, processor seconds and
// open files (AMIconDecoder). It first checks that it can do its work (it maps what the
// largest picture within its bounds needs, and decodes small pictures of each kind it takes)
// and says so with the 4 bytes "VIR1" on its standard output; only then does it read the
// picture on its standard input (at most kMaxInputBytes). It takes PNG and JPEG alone, known
// by their signature, and writes after "VIR1" only the icon's pixels: the 12 bytes of the
// header ("VIC1", then width and height as 32-bit little-endian numbers, each 1 to 64), then
// width x height pixels of premultiplied ARGB32, 4 bytes each, little-endian. Any other answer
// is its exit status: 2 not PNG or JPEG, 3 more pixels announced than allowed, 4 no image,
// 5 a longer input, 6 an allocation failed under its memory limit, 7 it could not do its work
// (before "VIR1": its check failed; after it: a thread could not be started, or its answer
// could not be written), which says nothing of the picture.
// It runs on one thread: it shrinks and converts the picture itself, a band of rows at a
// time, so that Qt never shares the work among threads of its pool (whose threads a machine
// of many processors would start beyond the address-space limit, and then wait for ever).
// It reads nothing else (no file, no argument, no setting).
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <new>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr qint64 kMaxInputBytes = 4 << 20;  // the longest icon the application downloads
constexpr qint64 kMaxPixels = 1024 * 1024;  // the most a picture may announce
constexpr int kSide = 64;                    // a row's icon, either way
constexpr int kAllocationLimitMB = 16;      // Qt's own bound on one image's allocation
// What the largest picture within those bounds needs: an image at Qt's bound, and as much
// again for the input and the decoders' buffers.
constexpr size_t kWorkingBytes = size_t(2 * kAllocationLimitMB) << 20;
// Qt converts an image of fewer than 2 x 65,536 pixels on the calling thread.
constexpr int kBandPixels = 65536;

enum : int {
  kTaken = 0,
  kNotPngOrJpeg = 2,
  kTooManyPixels = 3,
  kNoImage = 4,
  kTooLong = 5,
  kTooMuchMemory = 6,
  kUnable = 7,
};

bool ReadAll(QByteArray& bytes) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (bytes.size() + got > kMaxInputBytes) return false;
    bytes.append(buffer, static_cast<qsizetype>(got));
  }
}

bool WriteAll(const char* data, size_t size) {
  while (size > 0) {
    const ssize_t wrote = ::write(STDOUT_FILENO, data, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    data += wrote;
    size -= static_cast<size_t>(wrote);
  }
  return true;
}

void Little(char* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(value >> (8 * i));
}

const char* Format(const QByteArray& bytes) {
  if (bytes.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8))) return "png";
  if (bytes.startsWith(QByteArray("\xff\xd8\xff", 3))) return "jpeg";
  return nullptr;
}

// An allocation that fails under the address-space limit ends the process with its status.
void OnNoMemory() { ::_exit(kTooMuchMemory); }

// A thread Qt could not start would leave its caller waiting for ever: the process ends at once.
void OnQtMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
  if (message.startsWith(QLatin1String("QThread::start: Thread creation error"))) ::_exit(kUnable);
}

// The size of a row's icon of a picture of size: the picture's own when it fits.
QSize IconSize(const QSize& size) {
  if (size.width() <= kSide && size.height() <= kSide) return size;
  return size.scaled(kSide, kSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// The picture as premultiplied ARGB32 of target (no larger than it either way), each pixel the
// mean of those of the picture it covers, converted a band of at most kBandPixels at a time.
QImage Shrunk(const QImage& image, const QSize& target) {
  const int width = image.width();
  const int height = image.height();
  const int across = target.width();
  if (across < 1 || target.height() < 1 || across > width || target.height() > height) return QImage();
  std::vector<int> column(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) column[static_cast<size_t>(x)] = static_cast<int>(qint64(x) * across / width);
  std::vector<uint64_t> sums(static_cast<size_t>(across) * target.height() * 4, 0);
  std::vector<uint32_t> counts(static_cast<size_t>(across) * target.height(), 0);
  const int band = std::max(1, kBandPixels / width);
  for (int top = 0; top < height; top += band) {
    const QImage rows =
        image.copy(0, top, width, std::min(band, height - top)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (rows.isNull()) return QImage();
    for (int y = 0; y < rows.height(); ++y) {
      const size_t first = static_cast<size_t>(qint64(top + y) * target.height() / height) * across;
      const auto* line = reinterpret_cast<const uint32_t*>(rows.constScanLine(y));
      for (int x = 0; x < width; ++x) {
        const size_t at = first + static_cast<size_t>(column[static_cast<size_t>(x)]);
        const uint32_t pixel = line[x];
        for (int channel = 0; channel < 4; ++channel) sums[at * 4 + channel] += (pixel >> (8 * channel)) & 0xff;
        ++counts[at];
      }
    }
  }
  QImage icon(target, QImage::Format_ARGB32_Premultiplied);
  if (icon.isNull()) return QImage();
  for (int y = 0; y < icon.height(); ++y) {
    auto* line = reinterpret_cast<uint32_t*>(icon.scanLine(y));
    for (int x = 0; x < icon.width(); ++x) {
      const size_t at = static_cast<size_t>(y) * across + x;
      const uint64_t count = counts[at];
      uint32_t pixel = 0;
      // Each channel rounded alike: no colour exceeds its alpha, as in every pixel summed.
      for (int channel = 0; channel < 4; ++channel)
        pixel |= static_cast<uint32_t>((sums[at * 4 + channel] + count / 2) / count) << (8 * channel);
      line[x] = pixel;
    }
  }
  return icon;
}

// The icon of a picture of the format: kTaken, or why not.
int Decode(QByteArray& bytes, const char* format, QImage& icon) {
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return kNoImage;
  QImageReader reader(&buffer, format);
  reader.setAutoDetectImageFormat(false);
  reader.setDecideFormatFromContent(false);
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) return kNoImage;
  if (qint64(size.width()) * size.height() > kMaxPixels) return kTooManyPixels;
  // JPEG's decoder shrinks while it decodes, to at most twice the icon either way (or an
  // eighth of the picture): a fraction of the processor time, and a small image.
  if (qstrcmp(format, "jpeg") == 0 && IconSize(size) != size) reader.setScaledSize(IconSize(size));
  const QImage image = reader.read();
  if (image.isNull()) return kNoImage;
  icon = Shrunk(image, IconSize(image.size()));
  return icon.isNull() ? kNoImage : kTaken;
}

// Whether this process can do its work: it can map what the largest picture needs, and
// decodes small pictures of each kind it takes.
bool CanRun() {
  void* room = ::mmap(nullptr, kWorkingBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room == MAP_FAILED) return false;
  ::munmap(room, kWorkingBytes);
  QImage sample(8, 8, QImage::Format_ARGB32);
  sample.fill(Qt::darkBlue);
  for (const char* format : {"png", "jpeg"}) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !sample.save(&buffer, format)) return false;
    QImage icon;
    if (Decode(bytes, format, icon) != kTaken || icon.size() != sample.size()) return false;
  }
  return true;
}

}  // namespace

int main() {
  std::set_new_handler(OnNoMemory);
  qInstallMessageHandler(OnQtMessage);
  QImageReader::setAllocationLimit(kAllocationLimitMB);
  if (!CanRun() || !WriteAll("VIR1", 4)) return kUnable;
  QByteArray bytes;
  if (!ReadAll(bytes)) return kTooLong;
  const char* format = Format(bytes);
  if (!format) return kNotPngOrJpeg;
  QImage icon;
  if (const int status = Decode(bytes, format, icon); status != kTaken) return status;
  char header[12] = {'V', 'I', 'C', '1'};
  Little(header + 4, static_cast<uint32_t>(icon.width()));
  Little(header + 8, static_cast<uint32_t>(icon.height()));
  QByteArray pixels;
  pixels.reserve(qsizetype(icon.width()) * icon.height() * 4);
  for (int y = 0; y < icon.height(); ++y) {
    const auto* line = reinterpret_cast<const uint32_t*>(icon.constScanLine(y));
    for (int x = 0; x < icon.width(); ++x) {
      char pixel[4];
      Little(pixel, line[x]);
      pixels.append(pixel, 4);
    }
  }
  return WriteAll(header, sizeof header) && WriteAll(pixels.constData(), static_cast<size_t>(pixels.size())) ? kTaken
                                                                                                           : kUnable;
}
