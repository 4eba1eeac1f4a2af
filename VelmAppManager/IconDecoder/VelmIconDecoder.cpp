// VelmIconDecoder: makes a row's icon of a service's picture, in a process of its own that
// the application starts with kernel limits on its address space, processor seconds and
// open files (AMIconDecoder). It reads the picture on its standard input (at most
// kMaxInputBytes), takes PNG and JPEG alone, known by their signature, and writes on its
// standard output only the icon's pixels: the 12 bytes of the header ("VIC1", then width and
// height as 32-bit little-endian numbers, each 1 to 64), then width x height pixels of
// premultiplied ARGB32, 4 bytes each, little-endian. Any other answer is its exit status:
// 2 not PNG or JPEG, 3 more pixels announced than allowed, 4 no image, 5 a longer input.
// It reads nothing else (no file, no argument, no setting).
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr qint64 kMaxInputBytes = 4 << 20;       // the longest icon the application downloads
constexpr qint64 kMaxPixels = 1024 * 1024;       // the most a picture may announce
constexpr int kSide = 64;                         // a row's icon, either way
constexpr int kAllocationLimitMB = 16;           // Qt's own bound on one image's allocation

enum : int { kTaken = 0, kNotPngOrJpeg = 2, kTooManyPixels = 3, kNoImage = 4, kTooLong = 5 };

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

}  // namespace

int main() {
  QByteArray bytes;
  if (!ReadAll(bytes)) return kTooLong;
  const char* format = Format(bytes);
  if (!format) return kNotPngOrJpeg;
  QImageReader::setAllocationLimit(kAllocationLimitMB);
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return kNoImage;
  QImageReader reader(&buffer, format);
  reader.setAutoDetectImageFormat(false);
  reader.setDecideFormatFromContent(false);
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) return kNoImage;
  if (qint64(size.width()) * size.height() > kMaxPixels) return kTooManyPixels;
  const QSize target = size.scaled(kSide, kSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
  if (target.width() < size.width() || target.height() < size.height()) reader.setScaledSize(target);
  QImage image = reader.read();
  if (image.isNull()) return kNoImage;
  if (image.width() > kSide || image.height() > kSide)
    image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (image.isNull() || image.width() > kSide || image.height() > kSide) return kNoImage;
  char header[12] = {'V', 'I', 'C', '1'};
  Little(header + 4, static_cast<uint32_t>(image.width()));
  Little(header + 8, static_cast<uint32_t>(image.height()));
  QByteArray pixels;
  pixels.reserve(qsizetype(image.width()) * image.height() * 4);
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      char pixel[4];
      Little(pixel, line[x]);
      pixels.append(pixel, 4);
    }
  }
  return WriteAll(header, sizeof header) && WriteAll(pixels.constData(), static_cast<size_t>(pixels.size())) ? kTaken
                                                                                                           : kNoImage;
}
