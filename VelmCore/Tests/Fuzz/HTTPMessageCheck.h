#pragma once
// The property the HTTP message fuzz target checks, shared with the unit test that replays
// its corpus. The first byte chooses a request (even) or a response (odd); the rest is what
// a peer sent. Whatever reads must give its body, record and parameters without harm, and
// a message read back from its own written form keeps its method, path, parameters and
// response code. Write refuses (1006, nothing written) only a request whose start line its
// escapes made longer than the reader takes.
//
// The message is read against a body budget, and what it costs is measured through the
// sanitizers' allocation hooks (in a build without them nothing is measured): at every
// allocation while it is read and its fields are made, the heap held since the start must
// stay within what is taken from the budget at that moment and kAllowance (memory kept after
// its charge went back fails, however high the charge was before), and the budget must be
// whole again once the message is gone. Reading must be linear work in the input: at most kAllocationsPerByte allocations
// and kAllocatedPerByte bytes allocated for each byte, beyond a constant (and the charge: a
// body's buffer is its announced length); the fuzz target also bounds the thread's time for
// the whole check (VELM_HTTP_MESSAGE_TIME_BOUND).
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "Base/CBaseStream.h"
#include "Base/CBaseStreamMemory.h"
#include "VelmCore/CBaseResponse.h"
#include "VelmCore/HTTPMessage.h"

extern "C" {
// The sanitizers' allocator interface; null without a sanitizer.
__attribute__((weak)) int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                                    void (*onFree)(const volatile void*));
__attribute__((weak)) size_t __sanitizer_get_allocated_size(const volatile void* pointer);
}

namespace VelmHTTPMessageCheck {

// What the heap does on this thread while a meter runs.
struct Figures {
  bool measured = false;    // false without the allocation hooks
  int64_t peakHeap = 0;     // bytes held at most, beyond those at the start
  uint64_t peakCharge = 0;  // bytes taken from the budget at most
  // The most the heap held beyond the budget's charge at one moment: checked at every
  // allocation, against the charge at that moment (0 when it never passed it).
  int64_t heldBeyondCharge = 0;
  uint64_t allocations = 0;
  uint64_t allocatedBytes = 0;
};

// The heap that may be held beyond the charge: the head's free bytes, the header lines
// (bounded: the line and the strings made of it), and a message's own objects.
constexpr int64_t kAllowance = int64_t{512} << 10;
constexpr uint64_t kAllocationsPerByte = 4;
constexpr uint64_t kAllocatedPerByte = 64;
constexpr uint64_t kWorkConstant = uint64_t{4} << 20;

class HeapMeter;
inline thread_local HeapMeter* tMeter = nullptr;

// Measures the allocations of this thread while it lives; budget: the charge sampled at each.
class HeapMeter {
 public:
  explicit HeapMeter(const CHTTPBodyBudget* budget) : fBudget(budget), fOuter(tMeter) {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks != nullptr &&
                                  __sanitizer_get_allocated_size != nullptr &&
                                  __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    fFigures.measured = installed;
    tMeter = this;
  }
  ~HeapMeter() { tMeter = fOuter; }
  HeapMeter(const HeapMeter&) = delete;
  HeapMeter& operator=(const HeapMeter&) = delete;
  const Figures& Get() const { return fFigures; }

 private:
  // The charge now (0 without a budget).
  uint64_t SampleCharge() {
    if (fBudget == nullptr) return 0;
    const uint64_t charge = fBudget->GetInUse();
    fFigures.peakCharge = std::max(fFigures.peakCharge, charge);
    return charge;
  }
  // Every running meter of the thread counts.
  static void OnMalloc(const volatile void*, size_t size) {
    for (HeapMeter* meter = tMeter; meter != nullptr; meter = meter->fOuter) {
      const auto charge = static_cast<int64_t>(meter->SampleCharge());
      meter->fLive += static_cast<int64_t>(size);
      meter->fFigures.peakHeap = std::max(meter->fFigures.peakHeap, meter->fLive);
      meter->fFigures.heldBeyondCharge = std::max(meter->fFigures.heldBeyondCharge, meter->fLive - charge);
      ++meter->fFigures.allocations;
      meter->fFigures.allocatedBytes += size;
    }
  }
  static void OnFree(const volatile void* pointer) {
    if (tMeter == nullptr) return;
    const int64_t size = static_cast<int64_t>(__sanitizer_get_allocated_size(pointer));
    for (HeapMeter* meter = tMeter; meter != nullptr; meter = meter->fOuter) {
      meter->SampleCharge();
      meter->fLive -= size;
    }
  }

  const CHTTPBodyBudget* fBudget;
  HeapMeter* fOuter;
  int64_t fLive = 0;
  Figures fFigures;
};

// True when figures measured for an input of size bytes keep to the bounds above.
inline bool WithinBounds(const Figures& read, size_t size) {
  if (!read.measured) return true;
  const bool heap = read.heldBeyondCharge <= kAllowance;
  // A body's buffer is its announced length, charged: it is no work until its bytes arrive.
  const bool work = read.allocations <= kAllocationsPerByte * size + kWorkConstant / 64 &&
                    read.allocatedBytes <= kAllocatedPerByte * size + kWorkConstant + read.peakCharge;
  if (!heap || !work)
    std::fprintf(stderr,
                 "HTTP message of %zu bytes: %lld bytes held beyond the charge at once (peak heap %lld, peak "
                 "charge %llu); %llu allocations, %llu bytes allocated\n",
                 size, static_cast<long long>(read.heldBeyondCharge), static_cast<long long>(read.peakHeap),
                 static_cast<unsigned long long>(read.peakCharge),
                 static_cast<unsigned long long>(read.allocations),
                 static_cast<unsigned long long>(read.allocatedBytes));
  return heap && work;
}

#ifdef VELM_HTTP_MESSAGE_TIME_BOUND
// The thread's time, generous: far beyond what linear work takes in a sanitized build.
inline double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
constexpr double kSecondsPerKiB = 0.01;
constexpr double kSecondsConstant = 1.0;
#endif

// kNotWritten: read, and refused by Write as too long to read back.
enum Outcome { kRefused = 0, kAccepted = 1, kBroken = -1, kNotWritten = 2 };

inline CoreRef<CBaseStreamMemory> StreamOver(CFDataRef data) {
  CoreRef<CBaseStreamMemory> stream = CoreRef<CBaseStreamMemory>::Adopt(new CBaseStreamMemory(data));
  if (stream->Open() != kVelmNoErr) return CoreRef<CBaseStreamMemory>();
  return stream;
}

inline bool TouchParameters(const CHTTPMessage& message) {
  CFDictionaryRef params = message.GetParams();
  const CFIndex count = CFDictionaryGetCount(params);
  std::vector<const void*> names(static_cast<size_t>(count));
  CFDictionaryGetKeysAndValues(params, names.data(), nullptr);
  for (const void* raw : names) {
    CFStringRef name = static_cast<CFStringRef>(raw);
    CFRef<CFNumberRef> number = CFRef<CFNumberRef>::Adopt(message.GetParamNumberCopy(name));
    CFRef<CFArrayRef> values = CFRef<CFArrayRef>::Adopt(message.GetParamAsArrayCopy(name));
    if (!values || CFArrayGetCount(values) == 0) return false;  // a stored parameter has a value
    (void)message.GetParamInt(name);
    (void)message.GetParamDouble(name);
  }
  return true;
}

inline bool Same(CFTypeRef a, CFTypeRef b) { return a == b || (a != nullptr && b != nullptr && CFEqual(a, b)); }

inline Outcome CheckMessage(const uint8_t* bytes, size_t size, const std::shared_ptr<CHTTPBodyBudget>& budget,
                            Figures& read) {
  const HTTPMessageType type = (bytes[0] & 1) != 0 ? kHTTPMessageResponse : kHTTPMessageRequest;
  CFRef<CFDataRef> input = CFRef<CFDataRef>::Adopt(CFDataCreate(nullptr, bytes + 1, static_cast<CFIndex>(size - 1)));
  CoreRef<CBaseStreamMemory> source = StreamOver(input);
  if (!source) return kBroken;
  CoreRef<CHTTPMessage> message = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(type));
  message->SetBodyBudget(budget);
  VelmErrorStatus status = kVelmNoErr;
  {
    HeapMeter meter(budget.get());
    status = message->Read(source.get());
    if (status == kVelmNoErr) {
      CFDictionaryRef content = message->GetResponse();
      if (content != nullptr && CFGetTypeID(content) != CFDictionaryGetTypeID()) return kBroken;
      if (CBaseResponse* record = message->GetBaseResponse()) (void)record->GetResult();
    }
    read = meter.Get();
  }
  if (status != kVelmNoErr) return kRefused;
  if (!TouchParameters(*message.get())) return kBroken;
  CFStringRef verb = nullptr, object = nullptr;
  message->GetVerbAndObject(verb, object);

  CoreRef<CBaseStreamMemory> written = CoreRef<CBaseStreamMemory>::Adopt(new CBaseStreamMemory());
  if (written->Open() != kVelmNoErr) return kBroken;
  const VelmErrorStatus writeStatus = message->Write(written.get());
  if (writeStatus == kVelmErrCorruptData) {
    // Each byte read writes back as at most three (an escaped byte of a value), and the
    // start line gains at most " HTTP/1.1": a shorter input cannot make a line too long.
    const bool couldBeTooLong = type == kHTTPMessageRequest && 3 * (size - 1) + 9 >= CBaseStream::kMaxLineLength;
    return couldBeTooLong && CFDataGetLength(written->GetData()) == 0 ? kNotWritten : kBroken;
  }
  if (writeStatus != kVelmNoErr) return kBroken;
  CoreRef<CBaseStreamMemory> back = StreamOver(written->GetData());
  CoreRef<CHTTPMessage> again = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(type));
  if (!back || again->Read(back.get()) != kVelmNoErr) return kBroken;
  if (type == kHTTPMessageResponse) return again->GetResponseCode() == message->GetResponseCode() ? kAccepted : kBroken;
  return Same(again->GetMethod(), message->GetMethod()) && Same(again->GetUri(), message->GetUri()) &&
                 Same(again->GetParams(), message->GetParams())
             ? kAccepted
             : kBroken;
}

// figures: when not null, what reading the message cost.
inline Outcome Check(const uint8_t* bytes, size_t size, Figures* figures = nullptr) {
  if (size == 0) return kRefused;
#ifdef VELM_HTTP_MESSAGE_TIME_BOUND
  const double start = ThreadSeconds();
#endif
  auto budget = std::make_shared<CHTTPBodyBudget>(uint64_t{1} << 40);
  Figures read;
  const Outcome outcome = CheckMessage(bytes, size, budget, read);
  if (figures != nullptr) *figures = read;
  // All that the message took is back once it is gone.
  if (budget->GetInUse() != 0) return kBroken;
  if (!WithinBounds(read, size)) return kBroken;
#ifdef VELM_HTTP_MESSAGE_TIME_BOUND
  const double seconds = ThreadSeconds() - start;
  if (seconds > kSecondsConstant + kSecondsPerKiB * static_cast<double>(size) / 1024) {
    std::fprintf(stderr, "HTTP message of %zu bytes: %.3f s\n", size, seconds);
    return kBroken;
  }
#endif
  return outcome;
}

}  // namespace VelmHTTPMessageCheck
