// Raw dumps of processing images and their text printouts.
//
// A dump is the rectangle's samples (planar: channel by channel; interleaved: row runs as
// they lie in the buffer) followed by the footer of three rectangles P (processing), W
// (written) and O (original), twelve int32 values in the machine's (little-endian) order.
// Its name carries the type and the memory region's width, height and channels. A dump is
// written under a temporary name beside it and renamed into place, so a name holds a whole
// dump or what it held before; a link at the name is replaced, never followed. Reading
// checks every size the name and the footer claim against the file before allocating.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "VelmCore/VelmErrorStatus.h"
#include "VelmGenImage.h"
#include "VelmGenImageRegion.h"

namespace {

// Dump names and paths are kept below this many bytes.
constexpr size_t kMaxPathBytes = 2048;
constexpr size_t kFooterBytes = 12 * sizeof(int32_t);

// The file name of a dump of image with base, or an empty string when it would not fit.
std::string DumpName(const VelmGenImage& image, const char* base, bool planar, bool withPosition) {
  char typeName[11] = {};
  VelmDataTypeEncode(image.DataType(), typeName, 10);
  const zRect region = image.buffer ? image.buffer->memRoi.Normalized() : zRect();
  const char* layout = planar ? "pla" : "rgb";
  char name[kMaxPathBytes];
  const int n = withPosition ? snprintf(name, sizeof name, "%s_T%d_L%d_%s_%s_%dx%dx%d.raw", base, region.top,
                                        region.left, layout, typeName, region.Width(), region.Height(),
                                        image.Channels())
                             : snprintf(name, sizeof name, "%s_%s_%s_%dx%dx%d.raw", base, layout, typeName,
                                        region.Width(), region.Height(), image.Channels());
  return n > 0 && static_cast<size_t>(n) < sizeof name ? std::string(name, static_cast<size_t>(n)) : std::string();
}

// A file created under a fresh temporary name beside path and renamed onto path by Commit;
// dropped when not committed.
class WholeFileWriter {
 public:
  explicit WholeFileWriter(std::string path) : fPath(std::move(path)) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100 && fFile == nullptr; ++attempt) {
      fTemporary = fPath + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
      const int fd = ::open(fTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0) {
        if (errno != EEXIST) break;
        continue;
      }
      fFile = fdopen(fd, "wb");
      if (fFile == nullptr) {
        ::close(fd);
        ::unlink(fTemporary.c_str());
        break;
      }
    }
  }
  ~WholeFileWriter() {
    if (fFile != nullptr) {
      fclose(fFile);
      ::unlink(fTemporary.c_str());
    }
  }
  WholeFileWriter(const WholeFileWriter&) = delete;
  WholeFileWriter& operator=(const WholeFileWriter&) = delete;

  FILE* File() const { return fFile; }
  // Closes the file and renames it into place; false (and nothing at the name) on failure.
  bool Commit() {
    const bool written = fflush(fFile) == 0 && !ferror(fFile);
    const bool closed = fclose(fFile) == 0;
    fFile = nullptr;
    if (written && closed && ::rename(fTemporary.c_str(), fPath.c_str()) == 0) return true;
    ::unlink(fTemporary.c_str());
    return false;
  }

 private:
  std::string fPath;
  std::string fTemporary;
  FILE* fFile = nullptr;
};

// A FILE* closed on every path.
struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};
using FileHolder = std::unique_ptr<FILE, FileCloser>;

// The decimal number at the start of text: leading blanks and a sign allowed, no digits 0,
// beyond the int range saturated.
int ParseNumber(const char* text) {
  const long value = strtol(text, nullptr, 10);
  return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

// The text after the last separator before the cut, and the cut moved there; false when
// there is none.
bool CutAtLast(std::string& text, char separator, std::string& after) {
  const size_t at = text.rfind(separator);
  if (at == std::string::npos) return false;
  after = text.substr(at + 1);
  text.resize(at);
  return true;
}

// The processing rectangle of a footer: the processing region, unless the written rectangle
// is neither it nor the memory region.
zRect FooterProcessingRect(const VelmGenImage& image, const zRect& written) {
  const zRect roi = image.buffer ? image.buffer->roi.Normalized() : zRect();
  const zRect memRoi = image.buffer ? image.buffer->memRoi.Normalized() : zRect();
  return written == memRoi || written == roi ? roi : written;
}

template <typename Visit>
void ForEachChannelRow(const VelmGenImage& image, Visit&& visit) {
  const zRect region = VelmMemoryRegion(image);
  for (int channel = 0; channel < image.Channels(); ++channel)
    for (int row = region.top; row < region.bottom; ++row) visit(channel, row, region);
}

}  // namespace

// ---------------------------------------------------------------- writing

FILE* VelmGenImage::open_file_for_writing(const char* base, bool planar, bool withPosition) const {
  if (base == nullptr) return nullptr;
  const std::string name = DumpName(*this, base, planar, withPosition);
  if (name.empty()) return nullptr;
  // A fresh file renamed onto the name at once: a link there is replaced, not followed.
  WholeFileWriter writer(name);
  if (writer.File() == nullptr || !writer.Commit()) return nullptr;
  return fopen(name.c_str(), "r+be");
}

int VelmGenImage::write(const char* file, zRect rect, bool planar, bool withPosition) const {
  return WriteDump(file, rect.Normalized(), planar, withPosition);
}

int VelmGenImage::write(const char* folder, const char* name, zRect rect, bool planar, bool withPosition) const {
  if (name == nullptr || strchr(name, '/') != nullptr || strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
    return kVelmErrWriteFailed;
  const std::string base = std::string(folder ? folder : "") + name;
  if (base.size() >= kMaxPathBytes) return kVelmErrWriteFailed;
  return write(base.c_str(), rect, planar, withPosition);
}

int VelmGenImage::write_as_planar(const char* base, zRect rect, bool withPosition) const {
  return WriteDump(base, rect, true, withPosition);
}

int VelmGenImage::write_as_rgb(const char* base, zRect rect, bool withPosition) const {
  return WriteDump(base, rect, false, withPosition);
}

int VelmGenImage::WriteDump(const char* base, zRect rect, bool planar, bool withPosition) const {
  if (base == nullptr) return kVelmErrWriteFailed;
  const zRect region = VelmMemoryRegion(*this);
  const zRect written = rect.IsEmpty() ? region : rect;
  // Only samples of the memory region can be written.
  if (HasMemory() && !written.EnclosedBy(region)) return kVelmErrWriteFailed;
  const std::string name = DumpName(*this, base, planar, withPosition);
  if (name.empty()) return kVelmErrWriteFailed;
  WholeFileWriter writer(name);
  FILE* file = writer.File();
  if (file == nullptr) return kVelmErrWriteFailed;
  if (HasMemory() && !written.IsEmpty()) {
    const size_t sampleBytes = static_cast<size_t>(buffer->bytesPerSample);
    const size_t width = static_cast<size_t>(written.Width());
    if (planar) {
      std::vector<uint8_t> run(width * sampleBytes);
      for (int channel = 0; channel < buffer->channels; ++channel)
        for (int row = written.top; row < written.bottom; ++row) {
          const uint8_t* pixel = Address(row, written.left) + channel * sampleBytes;
          for (size_t i = 0; i < width; ++i, pixel += buffer->pixelBytes)
            memcpy(&run[i * sampleBytes], pixel, sampleBytes);
          if (fwrite(run.data(), 1, run.size(), file) != run.size()) return kVelmErrWriteFailed;
        }
    } else {
      const size_t runBytes = VelmRunBytes(*this, written);
      for (int row = written.top; row < written.bottom; ++row)
        if (fwrite(Address(row, written.left), 1, runBytes, file) != runBytes) return kVelmErrWriteFailed;
    }
  }
  write_footer(file, FooterProcessingRect(*this, written), written,
               buffer ? buffer->original.Normalized() : zRect());
  return writer.Commit() ? kVelmNoErr : kVelmErrWriteFailed;
}

int VelmGenImage::write_footer(FILE* file, zRect a, zRect b, zRect c) {
  const int32_t values[12] = {a.top, a.left, a.bottom, a.right, b.top, b.left,
                              b.bottom, b.right, c.top, c.left, c.bottom, c.right};
  fwrite(values, sizeof values, 1, file);
  return kVelmNoErr;
}

// ---------------------------------------------------------------- reading

int VelmGenImage::read_dimensions_and_type(const char* file, VelmDataType& type, int& width, int& height,
                                           int& channels, bool& planar) {
  type = kVelmDataTypeNone;
  width = height = channels = 0;
  planar = false;
  if (file == nullptr) return kVelmErrBadParameter;
  try {
    std::string text = file;
    std::string part;
    if (!CutAtLast(text, '.', part)) return kVelmErrBadParameter;
    if (!CutAtLast(text, 'x', part)) return kVelmErrBadParameter;
    channels = ParseNumber(part.c_str());
    if (!CutAtLast(text, 'x', part)) return kVelmErrBadParameter;
    height = ParseNumber(part.c_str());
    if (!CutAtLast(text, '_', part)) return kVelmErrBadParameter;
    width = ParseNumber(part.c_str());
    if (!CutAtLast(text, '_', part)) return kVelmErrBadParameter;
    type = VelmDataTypeDecode(part.c_str());
    if (type == kVelmDataTypeNone) return kVelmErrBadParameter;
    if (!CutAtLast(text, '_', part) || (part != "pla" && part != "rgb")) return kVelmErrBadParameter;
    planar = part == "pla";
  } catch (const std::bad_alloc&) {
    type = kVelmDataTypeNone;
    width = height = channels = 0;
    return kVelmErrOutOfMemory;
  }
  return kVelmNoErr;
}

int VelmGenImage::read_footer(FILE* file, unsigned long offset, zRect& a, zRect& b, zRect& c) {
  if (file == nullptr || offset > static_cast<unsigned long>(LONG_MAX) ||
      fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0)
    return kVelmErrReadFailed;
  for (zRect* rect : {&a, &b, &c}) {
    int32_t edges[4];
    for (int32_t& edge : edges)
      if (fread(&edge, sizeof edge, 1, file) != 1) return kVelmErrReadFailed;
    rect->top = edges[0];
    rect->left = edges[1];
    rect->bottom = edges[2];
    rect->right = edges[3];
  }
  return kVelmNoErr;
}

int VelmGenImage::read(const char* file) {
  VelmDataType type = kVelmDataTypeNone;
  int width = 0, height = 0, channels = 0;
  bool planar = false;
  if (file == nullptr || strlen(file) >= kMaxPathBytes ||
      read_dimensions_and_type(file, type, width, height, channels, planar) != kVelmNoErr)
    return kVelmErrReadFailed;
  if (width < 1 || height < 1 || channels < 1) return kVelmErrReadFailed;
  int64_t sampleBytes = 0;
  if (__builtin_mul_overflow(static_cast<int64_t>(width), static_cast<int64_t>(height), &sampleBytes) ||
      __builtin_mul_overflow(sampleBytes, static_cast<int64_t>(channels) * VelmDataTypeSizeOf(type), &sampleBytes))
    return kVelmErrReadFailed;
  zRect processing, written, original;
  {
    FileHolder in(fopen(file, "rbe"));
    struct stat info;
    if (!in || fstat(fileno(in.get()), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size != sampleBytes + static_cast<int64_t>(kFooterBytes))
      return kVelmErrReadFailed;
    if (read_footer(in.get(), static_cast<unsigned long>(sampleBytes), processing, written, original) != kVelmNoErr)
      return kVelmErrReadFailed;
  }
  const int64_t marginY = static_cast<int64_t>(processing.top) - written.top;
  const int64_t marginX = static_cast<int64_t>(processing.left) - written.left;
  // The memory region is then the written rectangle, whose samples the file holds: a
  // processing rectangle turned inside out would make it larger than the file.
  if (processing.bottom <= processing.top || processing.right <= processing.left ||
      marginY != static_cast<int64_t>(written.bottom) - processing.bottom ||
      marginX != static_cast<int64_t>(written.right) - processing.right || marginY < 0 || marginX < 0 ||
      marginY > INT_MAX || marginX > INT_MAX)
    return kVelmErrReadFailed;
  if (static_cast<int64_t>(written.right) - written.left != width ||
      static_cast<int64_t>(written.bottom) - written.top != height)
    return kVelmErrReadFailed;
  if (alloc(type, channels, processing.Normalized(), original.Normalized(), static_cast<int>(marginX),
            static_cast<int>(marginY)) != kVelmNoErr)
    return kVelmErrReadFailed;
  const int status = planar ? read_as_planar(file, *this) : read_as_rgb(file, *this);
  return status == kVelmNoErr ? kVelmNoErr : kVelmErrReadFailed;
}

int VelmGenImage::read_as_planar(const char* file, VelmGenImage& destination) {
  FileHolder in(file ? fopen(file, "rbe") : nullptr);
  if (!in) return kVelmErrReadFailed;
  if (!destination.HasMemory()) return kVelmNoErr;
  int status = kVelmNoErr;
  const size_t sampleBytes = static_cast<size_t>(destination.buffer->bytesPerSample);
  const size_t pixelBytes = static_cast<size_t>(destination.buffer->pixelBytes);
  std::vector<uint8_t> run;
  try {
    run.resize(static_cast<size_t>(VelmMemoryRegion(destination).Width()) * sampleBytes);
  } catch (const std::bad_alloc&) {
    return kVelmErrReadFailed;
  }
  ForEachChannelRow(destination, [&](int channel, int row, const zRect& region) {
    const size_t width = static_cast<size_t>(region.Width());
    const size_t got = fread(run.data(), sampleBytes, width, in.get());
    if (got < width) status = kVelmErrReadFailed;
    uint8_t* pixel = destination.Address(row, region.left) + channel * sampleBytes;
    for (size_t i = 0; i < got; ++i, pixel += pixelBytes) memcpy(pixel, &run[i * sampleBytes], sampleBytes);
  });
  return status;
}

int VelmGenImage::read_as_rgb(const char* file, VelmGenImage& destination) {
  FileHolder in(file ? fopen(file, "rbe") : nullptr);
  if (!in) return kVelmErrReadFailed;
  const zRect region = VelmMemoryRegion(destination);
  if (region.IsEmpty()) return kVelmNoErr;
  const size_t runBytes = VelmRunBytes(destination, region);
  for (int row = region.top; row < region.bottom; ++row)
    if (fread(destination.Address(row, region.left), 1, runBytes, in.get()) != runBytes) return kVelmErrWriteFailed;
  return kVelmNoErr;
}

// ---------------------------------------------------------------- printouts

void VelmGenImage::Report(FILE* out, char* title) const {
  FILE* f = out ? out : stream ? stream : stdout;
  if (title != nullptr) fputs(title, f);
  if (buffer != nullptr) buffer->report(f);
}

int VelmGenImage::peek(const char* file, const char* title, int firstRow, int firstColumn, int channel,
                       int columnCount, int rowCount) const {
  FileHolder opened(file ? fopen(file, "ae") : nullptr);
  if (file != nullptr && !opened) return kVelmNoErr;
  FILE* f = file ? opened.get() : stdout;
  const int channels = Channels();
  const int shown = buffer == nullptr ? -1 : std::min(std::max(channel, 0), channels - 1);
  if (title != nullptr) fprintf(f, "%s\n", title);
  const zRect roi = buffer ? buffer->roi : zRect();
  fprintf(f, "%d x %d x %d  (w x h x c)     channel %d\n", std::max(roi.Width(), 0), std::max(roi.Height(), 0),
          channels, shown);
  const VelmDataType type = DataType();
  if (!VelmDataTypeIsValid(type)) return kVelmNoErr;
  fprintf(f, "\n             ");
  if (rowCount <= 0) {
    fprintf(f, "\n\n\n\n");
    return kVelmNoErr;
  }
  for (int i = 0; i < columnCount; ++i) fprintf(f, "%6lld      ", static_cast<long long>(firstColumn) + i);
  fprintf(f, "\n");
  for (int i = 0; i < columnCount; ++i) fprintf(f, "_____________");
  fprintf(f, "\n");
  const zRect region = VelmMemoryRegion(*this);
  for (int line = 0; line < rowCount; ++line) {
    const int64_t row = static_cast<int64_t>(firstRow) + line;
    fprintf(f, "%6lld    | ", static_cast<long long>(row));
    for (int i = 0; i < columnCount; ++i) {
      const int64_t column = static_cast<int64_t>(firstColumn) + i;
      if (shown < 0 || row < region.top || row >= region.bottom || column < region.left || column >= region.right) {
        fprintf(f, "%8s    ", "");
        continue;
      }
      const uint8_t* sample = Address(static_cast<int>(row), static_cast<int>(column)) + static_cast<size_t>(shown) * buffer->bytesPerSample;
      VelmVisitDataType(type, [&](auto* kind) {
        using T = std::remove_pointer_t<decltype(kind)>;
        T value;
        memcpy(&value, sample, sizeof value);
        if constexpr (std::is_floating_point_v<T>)
          fprintf(f, "%8.4f    ", static_cast<double>(value));
        else
          fprintf(f, "%8d    ", static_cast<int>(value));
      });
    }
    fprintf(f, "\n");
  }
  fprintf(f, "\n\n");
  return kVelmNoErr;
}
