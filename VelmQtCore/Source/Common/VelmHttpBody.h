#pragma once
// Reply bodies kept in memory. A body whose length is known before its first byte is
// reserved once. A large reservation starts on a 2 MiB boundary and its whole 2 MiB pages
// are advised for transparent huge pages, so that filling it faults once per 2 MiB instead
// of once per 4 KiB. Where the kernel refuses the advice, the reservation is an ordinary
// one. Either way the body is a plain QByteArray: callers share it without a copy, and it
// grows (by reallocation) past its reservation like any other.
//
// Threads: Reserve may run on any thread. TestOptions is read without a lock; tests set it
// while no request runs.
#include <QByteArray>

namespace VelmHttpBody {

constexpr qsizetype kHugePageBytes = qsizetype(2) << 20;
// Reservations from this size on are aligned and advised. The C library maps blocks this
// large on their own, so the advice goes with the body; a smaller block may come from its
// heap, where the advice would outlive the body.
constexpr qsizetype kDefaultHugeMinimum = qsizetype(32) << 20;

// An empty, non-null byte array with room for capacity (> 0) bytes. Throws std::bad_alloc.
QByteArray Reserve(qsizetype capacity);

// When a reservation is aligned and advised.
struct Options {
  qsizetype hugeMinimum = kDefaultHugeMinimum;
  bool refuseAdvice = false;  // the advice fails, as on a kernel without huge pages
};
// The settings Reserve uses; tests change them.
Options& TestOptions();

}  // namespace VelmHttpBody
