// The HTTP message fuzz target's memory oracle: the heap held is checked against the budget's
// charge at every allocation, so memory kept after its charge went back fails it, however
// high the charge was before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "HTTPMessageCheck.h"

namespace http_message_check_tests {
namespace {

constexpr size_t kBlock = size_t{2} << 20;
constexpr UInt64 kKeptCharge = 712;

// One piece of work under a meter: take the block's charge, allocate the block, give back
// all of the charge but kKeptCharge (before or after freeing the block), then allocate a
// little more.
struct Probe {
  const char* name;
  bool freeBeforeGivingBack;
  bool keepBlock;
  bool withinBounds;
};

VelmHTTPMessageCheck::Figures Measure(const Probe& probe) {
  auto budget = std::make_shared<CHTTPBodyBudget>(UInt64{1} << 40);
  VelmHTTPMessageCheck::Figures figures;
  void* block = nullptr;
  {
    VelmHTTPMessageCheck::HeapMeter meter(budget.get());
    EXPECT_TRUE(budget->Take(kBlock));
    block = std::malloc(kBlock);
    static_cast<volatile char*>(block)[0] = 1;
    if (probe.freeBeforeGivingBack) {
      std::free(block);
      block = nullptr;
    }
    budget->Give(kBlock - kKeptCharge);
    void* later = std::malloc(64);
    static_cast<volatile char*>(later)[0] = 1;
    std::free(later);
    if (!probe.keepBlock && block != nullptr) {
      std::free(block);
      block = nullptr;
    }
    figures = meter.Get();
  }
  std::free(block);
  budget->Give(kKeptCharge);
  return figures;
}

TEST(HTTPMessageCheck, MemoryKeptAfterItsChargeWentBackFailsTheOracle) {
  const Probe probes[] = {
      {"the block freed before its charge goes back", true, false, true},
      // The review's probe: 2 MiB held on a 712-byte charge. Peak heap against peak charge
      // passes it; the charge at the moment of the next allocation does not.
      {"the block kept after its charge went back", false, true, false},
      {"the block freed only after an allocation made once its charge went back", false, false, false},
  };
  for (const Probe& probe : probes) {
    SCOPED_TRACE(probe.name);
    const VelmHTTPMessageCheck::Figures figures = Measure(probe);
    if (!figures.measured) GTEST_SKIP() << "No allocation hooks in this build (sanitizer builds have them)";
    // What the figures give peak against peak, which holds in every case.
    EXPECT_LE(figures.peakHeap, static_cast<int64_t>(figures.peakCharge) + VelmHTTPMessageCheck::kAllowance);
    EXPECT_EQ(VelmHTTPMessageCheck::WithinBounds(figures, 1), probe.withinBounds);
    if (!probe.withinBounds) {
      EXPECT_GE(figures.heldBeyondCharge, static_cast<int64_t>(kBlock - kKeptCharge));
    }
  }
}

}  // namespace
}  // namespace http_message_check_tests
