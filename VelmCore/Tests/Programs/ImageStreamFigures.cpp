// What two small image streams that announce large images cost the reader, through
// VelmImageCreateFromStream, and how the reader ends when memory runs out.
//
//   VelmImageStreamFigures [lifted]
//     prints, for each stream, the status, the peak growth of the resident set and the
//     processor time of the read: the 6,428-byte stream of 400 empty raw records of a
//     5120 x 5120 image of 64-byte pixels, and the 1 MiB stream of 65,536 empty raw
//     records of a 16,777,216 x 256 image of 8-bit gray. With "lifted" the first is read
//     with the tile-byte limit lifted as well (what it cost without the limit; the second
//     is not: it would take 8 GiB), and the 4,124-byte stream of 256 empty raw records of
//     a 4096 x 4096 image of 64-byte pixels, within the default limit.
//   VelmImageStreamFigures address-limit <MiB>
//     reads a 1.1 MiB stream of the same image, each record one pixel of 0xff (every tile
//     then needs memory), with the tile-byte limit lifted under an address-space limit
//     (setrlimit RLIMIT_AS) of that many MiB, so that its tiles run out of memory; in a
//     build with the address or thread sanitizer the limit is that much beyond the address
//     space the process holds at the start (the sanitizer's shadow), and the sanitizer must
//     be told allocator_may_return_null=1. Prints "status N" and ends with 0 when the read ended
//     with an error status, 1 when it read.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "VelmCore/VelmImage.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELM_FIGURES_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VELM_FIGURES_SANITIZER 1
#endif
#endif

namespace {

void PutInt(std::vector<uint8_t>& out, int32_t value) {
  uint8_t bytes[4];
  memcpy(bytes, &value, 4);
  out.insert(out.end(), bytes, bytes + 4);
}

// A stream of the header and one empty raw record per 256-pixel tile, all zeros.
std::vector<uint8_t> EmptyRecords(int32_t width, int32_t height, int32_t depth, int32_t space, int32_t planes) {
  std::vector<uint8_t> out;
  for (int32_t field : {0, width, height, depth, space, 0, planes}) PutInt(out, field);
  const int32_t rows = (height + 255) / 256, cols = (width + 255) / 256;
  // Zeros: the reader takes the records in grid order, whatever their row and column say.
  out.resize(out.size() + static_cast<size_t>(rows) * static_cast<size_t>(cols) * 16, 0);
  return out;
}

// A stream of the header and one raw record per 256-pixel tile whose payload is one
// pixel of 0xff bytes: every tile differs from its neighbours' zeros and needs memory.
std::vector<uint8_t> OnePixelRecords(int32_t width, int32_t height, int32_t depth, int32_t space, int32_t planes) {
  std::vector<uint8_t> out;
  for (int32_t field : {0, width, height, depth, space, 0, planes}) PutInt(out, field);
  const int32_t rows = (height + 255) / 256, cols = (width + 255) / 256, pixel = depth / 8 * planes;
  for (int64_t i = 0; i < static_cast<int64_t>(rows) * cols; ++i) {
    for (int32_t field : {0, 0, 0, pixel}) PutInt(out, field);
    out.insert(out.end(), static_cast<size_t>(pixel), 0xff);
  }
  return out;
}

// The "Kb" figure of /proc/self/status's line name, in bytes; -1 when absent.
int64_t StatusBytes(const char* name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t length = strlen(name);
  while (std::getline(status, line)) {
    if (line.compare(0, length, name) == 0 && line.size() > length && line[length] == ':')
      return std::atoll(line.c_str() + length + 1) * 1024;
  }
  return -1;
}

double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

VelmErrorStatus Read(const std::vector<uint8_t>& bytes) {
  CFDataRef data = CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size()));
  __VelmStream* stream = VelmStreamCreateForData(data);
  CFRelease(data);
  VelmErrorStatus status = VelmStreamOpen(stream);
  __VelmImage* image = nullptr;
  if (status == kVelmNoErr) status = VelmImageCreateFromStream(stream, &image);
  if (image) VelmImageRelease(image);
  VelmStreamRelease(stream);
  return status;
}

void Figure(const char* name, const std::vector<uint8_t>& bytes) {
  // The peak of the resident set starts again from what is resident now.
  std::ofstream("/proc/self/clear_refs") << "5";
  const int64_t before = StatusBytes("VmRSS");
  const double start = ProcessorSeconds();
  const VelmErrorStatus status = Read(bytes);
  const double seconds = ProcessorSeconds() - start;
  const int64_t peak = StatusBytes("VmHWM");
  std::printf("%s (%zu bytes): status %d, peak growth %.1f MiB, processor time %.3f s\n", name, bytes.size(),
              static_cast<int>(status), static_cast<double>(peak - before) / (1 << 20), seconds);
  std::fflush(stdout);
}

int AddressLimit(int64_t mebibytes) {
  rlim_t bytes = static_cast<rlim_t>(mebibytes) << 20;
#ifdef VELM_FIGURES_SANITIZER
  bytes += static_cast<rlim_t>(StatusBytes("VmSize"));
#endif
  const std::vector<uint8_t> stream = OnePixelRecords(16777216, 256, 8, 1, 1);
  VelmImageSetStreamTileBytesLimit(INT64_MAX);
  const rlimit limit{bytes, bytes};
  if (setrlimit(RLIMIT_AS, &limit) != 0) {
    std::perror("setrlimit");
    return 2;
  }
  const VelmErrorStatus status = Read(stream);
  std::printf("status %d\n", static_cast<int>(status));
  std::fflush(stdout);
  return status != kVelmNoErr ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "address-limit") == 0) return AddressLimit(std::atoll(argv[2]));
  const bool lifted = argc == 2 && strcmp(argv[1], "lifted") == 0;
  if (argc > 1 && !lifted) {
    std::fprintf(stderr, "usage: %s [lifted] | address-limit <MiB>\n", argv[0]);
    return 2;
  }
  const std::vector<uint8_t> wide = EmptyRecords(5120, 5120, 32, 2, 16);
  const std::vector<uint8_t> long1 = EmptyRecords(16777216, 256, 8, 1, 1);
  std::printf("tile-byte limit %lld bytes\n", static_cast<long long>(VelmImageGetStreamTileBytesLimit()));
  Figure("400 empty raw records, 5120 x 5120 x 64-byte pixels", wide);
  Figure("65,536 empty raw records, 16777216 x 256 8-bit gray", long1);
  Figure("256 empty raw records, 4096 x 4096 x 64-byte pixels", EmptyRecords(4096, 4096, 32, 2, 16));
  if (lifted) {
    VelmImageSetStreamTileBytesLimit(INT64_MAX);
    std::printf("tile-byte limit lifted\n");
    Figure("400 empty raw records, 5120 x 5120 x 64-byte pixels", wide);
  }
  return 0;
}
