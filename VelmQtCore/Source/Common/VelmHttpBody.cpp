#include "VelmHttpBody.h"

#include <sys/mman.h>

#include <cstdint>
#include <limits>
#include <new>
#include <type_traits>

namespace VelmHttpBody {

namespace {

using DataPointer = QByteArray::DataPointer;
using Data = QTypedArrayData<char>;
static_assert(std::is_same_v<DataPointer, QArrayDataPointer<char>>);

// Room for capacity bytes whose first byte sits on a 2 MiB boundary, its whole 2 MiB pages
// advised for huge pages. Qt allocates the block (so Qt frees and reallocates it); the bytes
// before the boundary are the array's free space at its beginning, never touched. Null when
// the advice fails.
QByteArray ReserveAligned(qsizetype capacity, const Options& options) {
  auto [header, start] = Data::allocate(capacity + kHugePageBytes);
  if (header == nullptr) throw std::bad_alloc();
  const auto boundary = (reinterpret_cast<uintptr_t>(start) + kHugePageBytes - 1) & ~uintptr_t(kHugePageBytes - 1);
  char* const aligned = start + (boundary - reinterpret_cast<uintptr_t>(start));
  DataPointer block(header, aligned, 0);  // frees the block from here on
  const size_t advised = static_cast<size_t>(capacity) & ~size_t(kHugePageBytes - 1);
  if (options.refuseAdvice || madvise(aligned, advised, MADV_HUGEPAGE) != 0) return QByteArray();
  *aligned = '\0';  // the terminator Qt keeps after the bytes
  block.setFlag(Data::CapacityReserved);  // as reserve() marks it
  return QByteArray(std::move(block));
}

}  // namespace

Options& TestOptions() {
  static Options options;
  return options;
}

QByteArray Reserve(qsizetype capacity) {
  const Options& options = TestOptions();
  if (capacity >= options.hugeMinimum && capacity >= kHugePageBytes &&
      capacity <= std::numeric_limits<qsizetype>::max() / 2) {
    QByteArray body = ReserveAligned(capacity, options);
    if (!body.isNull()) return body;
  }
  QByteArray body;
  body.reserve(capacity);
  return body;
}

}  // namespace VelmHttpBody
