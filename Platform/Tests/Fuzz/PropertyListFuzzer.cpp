// libFuzzer target for the property-list readers. Any input must either parse or fail
// with an error; whatever parses must write in both forms, and a written form must read
// back and write again to the same bytes.
//
// Each input is also read against a memory budget, as the local message server reads its
// bodies: the heap the read holds at its peak may pass what it charged by a fixed allowance
// only, a budget of half that charge refuses it, and the read's processor time stays
// linear in the input's length. A custom mutator shares objects and lengthens strings in
// binary lists (PropertyListMutator.h), so that work per reference to a shared object shows.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/PropertyListBinaryReader.h>
#include <CoreFoundation/PropertyListXMLReader.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "HeapMeter.h"
#include "PropertyListMutator.h"

namespace {

// What a read may hold above its charge: the reader itself, its holders and an error's text.
constexpr int64_t kHeapAllowance = 32 << 10;
// Far above what a linear read takes here (sanitizers included, on a machine short of
// memory), far below what a read whose work grows with the square of the input's length
// takes at a few hundred KiB, and within libFuzzer's time limit at the longest input.
constexpr double kSecondsPerKiB = 0.004;
constexpr double kSecondsAtAll = 1.0;
// Inputs up to this long are also read through the public entry.
constexpr size_t kPublicReadBytes = 64 << 10;

using VelmTest::CountingBudget;

// This thread's processor time in user mode (the kernel's, reclaiming memory for others
// included, is not the read's work).
double ThreadSeconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) * 1e-6;
}

CFRef<CFTypeRef> ReadWith(const uint8_t* bytes, size_t size, CFOptionFlags options, CountingBudget* budget,
                          std::string* error) {
  if (size >= 6 && std::memcmp(bytes, "bplist", 6) == 0)
    return CFRef<CFTypeRef>::Adopt(cf::PropertyListBinaryReader::Read(bytes, size, options, error, budget));
  return CFRef<CFTypeRef>::Adopt(cf::PropertyListXMLReader::Read(bytes, size, options, error, budget));
}

[[noreturn]] void Finding(const char* what, long long measured, long long bound) {
  std::fprintf(stderr, "PropertyListFuzzer: %s: %lld, more than %lld\n", what, measured, bound);
  std::abort();
}

// The budgeted reads' checks; answers what the first read made (or NULL, with the reason in
// *why), and the processor time it took in *seconds.
CFRef<CFTypeRef> ReadWithinBudget(const uint8_t* bytes, size_t size, CFOptionFlags options, std::string* why,
                                  double* seconds) {
  CountingBudget budget;
  CFRef<CFTypeRef> list;
  {
    const VelmTest::HeapPeak peak;
    const double start = ThreadSeconds();
    list = ReadWith(bytes, size, options, &budget, why);
    *seconds = ThreadSeconds() - start;
    const auto bound = static_cast<int64_t>(budget.taken_) + kHeapAllowance;
    if (peak.Bytes() > bound) Finding("heap held while reading", peak.Bytes(), bound);
  }
  if (!list || budget.taken_ < 2) return list;
  CountingBudget half(budget.taken_ / 2);
  std::string error;
  error.reserve(1024);
  const VelmTest::HeapPeak peak;
  if (ReadWith(bytes, size, options, &half, &error)) Finding("read within half its charge", static_cast<long long>(budget.taken_),
                                                            static_cast<long long>(half.taken_));
  if (error.find("takes more memory than it may") == std::string::npos) Finding("refusal without its reason", 0, 0);
  const auto bound = static_cast<int64_t>(half.taken_) + kHeapAllowance;
  if (peak.Bytes() > bound) Finding("heap held while reading within half the charge", peak.Bytes(), bound);
  return list;
}

CFRef<CFDataRef> Write(CFPropertyListRef plist, CFPropertyListFormat format) {
  return CFRef<CFDataRef>::Adopt(CFPropertyListCreateData(nullptr, plist, format, 0, nullptr));
}

bool SameBytes(CFDataRef a, CFDataRef b) {
  return CFDataGetLength(a) == CFDataGetLength(b) &&
         std::memcmp(CFDataGetBytePtr(a), CFDataGetBytePtr(b), static_cast<size_t>(CFDataGetLength(a))) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size > (1u << 20)) return 0;
  const CFOptionFlags options = size % 3;  // immutable, mutable containers, or containers and leaves
  double seconds = 0;
  std::string why;
  why.reserve(1024);
  CFRef<CFTypeRef> plist = ReadWithinBudget(bytes, size, options, &why, &seconds);
  const double limit = kSecondsAtAll + kSecondsPerKiB * static_cast<double>(size) / 1024;
  if (seconds > limit) Finding("microseconds of processor time (user) to read", static_cast<long long>(seconds * 1e6),
                               static_cast<long long>(limit * 1e6));
  if (!plist && why.empty()) std::abort();  // a failure always says why
  // The public entry reads as the budgeted one does (for short inputs: the long ones' time
  // goes to the checks above and below).
  if (size <= kPublicReadBytes) {
    CFRef<CFDataRef> data = CFRef<CFDataRef>::Adopt(
        CFDataCreateWithBytesNoCopy(nullptr, bytes, static_cast<CFIndex>(size), kCFAllocatorNull));
    CFErrorRef error = nullptr;
    CFRef<CFTypeRef> usual =
        CFRef<CFTypeRef>::Adopt(CFPropertyListCreateWithData(nullptr, data, options, nullptr, &error));
    const CFRef<CFErrorRef> heldError = CFRef<CFErrorRef>::Adopt(error);
    if (static_cast<bool>(usual) == (error != nullptr)) std::abort();  // a failure always says why
    if (static_cast<bool>(usual) != static_cast<bool>(plist)) std::abort();
  }
  if (!plist) return 0;
  for (CFPropertyListFormat format : {kCFPropertyListXMLFormat_v1_0, kCFPropertyListBinaryFormat_v1_0}) {
    CFRef<CFDataRef> first = Write(plist, format);
    if (!first) std::abort();
    CFRef<CFTypeRef> again = CFRef<CFTypeRef>::Adopt(
        CFPropertyListCreateWithData(nullptr, first, kCFPropertyListImmutable, nullptr, nullptr));
    if (!again) std::abort();
    CFRef<CFDataRef> second = Write(again, format);
    if (!second || !SameBytes(first, second)) std::abort();
  }
  return 0;
}

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

// One mutation in four takes a binary list apart and shares or lengthens its objects; the
// others (and inputs that do not take apart) are libFuzzer's own.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  if (seed % 4 == 0) {
    const size_t mutated = VelmFuzz::MutateBinaryList(data, size, maxSize, seed);
    if (mutated != 0) return mutated;
  }
  return LLVMFuzzerMutate(data, size, maxSize);
}
