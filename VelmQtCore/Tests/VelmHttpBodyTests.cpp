// Reply body reservations: large ones start on a 2 MiB page, every one is reserved once,
// grows past its reservation, and is shared without a copy.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "HttpBodyTestSupport.h"

namespace {

using VelmHttpBody::kDefaultHugeMinimum;
using VelmHttpBody::kHugePageBytes;

// Whether this kernel takes the huge-page advice at all (not when built without it).
bool KernelTakesHugePageAdvice() {
  const size_t length = 2 * kHugePageBytes;
  void* block = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return false;
  const bool taken = madvise(block, length, MADV_HUGEPAGE) == 0;
  munmap(block, length);
  return taken;
}

// Appends bytes of a 61-byte pattern to body up to size, in pieces of an odd length.
void Fill(QByteArray& body, std::string& expected, qsizetype size) {
  static const std::string pattern = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXY";
  constexpr qsizetype kPiece = 1024 * 1024 + 13;
  static const std::string run = [] {
    std::string r;
    while (static_cast<qsizetype>(r.size()) < kPiece + 61) r += pattern;
    return r;
  }();
  while (body.size() < size) {
    const char* piece = run.data() + expected.size() % pattern.size();
    const qsizetype length = std::min(kPiece, size - body.size());
    body.append(piece, length);
    expected.append(piece, static_cast<size_t>(length));
  }
}

struct ReserveCase {
  const char* name;
  qsizetype hugeMinimum;
  qsizetype capacity;
  bool refuseAdvice;
  bool aligned;  // starts on a 2 MiB page
};

TEST(VelmHttpBody, ReservedOnceThenGrowsPastIt) {
  const bool advised = KernelTakesHugePageAdvice();
  // Past the default minimum, tests lower it to bodies of a few MiB.
  constexpr qsizetype kLowered = 2 * kHugePageBytes;
  const ReserveCase cases[] = {
      {"small", kDefaultHugeMinimum, 1000, false, false},
      {"the default minimum", kDefaultHugeMinimum, kDefaultHugeMinimum, false, advised},
      {"below the minimum", kLowered, kLowered - 1, false, false},
      {"over it, not whole pages", kLowered, kLowered + kHugePageBytes + 77, false, advised},
      {"advice refused", kLowered, kLowered + 77, true, false},
  };
  for (const ReserveCase& c : cases) {
    SCOPED_TRACE(c.name);
    VelmHttpBody::Options options;
    options.hugeMinimum = c.hugeMinimum;
    options.refuseAdvice = c.refuseAdvice;
    ScopedBodyOptions scoped(options);
    QByteArray body = VelmHttpBody::Reserve(c.capacity);
    ASSERT_FALSE(body.isNull());
    EXPECT_TRUE(body.isEmpty());
    EXPECT_EQ(*body.constData(), '\0');
    ASSERT_GE(body.capacity(), c.capacity);
    const char* const start = body.constData();
    if (c.aligned) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(start) % kHugePageBytes, 0u);
    }

    // Filling the reservation does not move it; a copy shares it.
    std::string expected;
    Fill(body, expected, c.capacity);
    EXPECT_EQ(body.constData(), start);
    QByteArray shared = body;
    EXPECT_EQ(shared.constData(), start);

    // Past the reservation the body grows; the copy keeps what it had.
    Fill(body, expected, c.capacity + 3 * 1024 * 1024);
    ASSERT_EQ(body.size(), static_cast<qsizetype>(expected.size()));
    EXPECT_TRUE(body == QByteArray::fromRawData(expected.data(), body.size()));
    EXPECT_EQ(body.constData()[body.size()], '\0');
    ASSERT_EQ(shared.size(), c.capacity);
    EXPECT_TRUE(shared == QByteArray::fromRawData(expected.data(), c.capacity));
    body = QByteArray();
    EXPECT_TRUE(shared == QByteArray::fromRawData(expected.data(), c.capacity));
  }
}

}  // namespace
