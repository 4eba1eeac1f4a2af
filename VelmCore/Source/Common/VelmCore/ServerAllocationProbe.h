#pragma once
// Test only: the steps of the local server's listeners and broadcasts at which a test can
// make an allocation fail. A probe that a test sets is called at each step and may throw
// std::bad_alloc, standing for an allocation failure there.
#include <CoreFoundation/CoreFoundation.h>

namespace ServerAllocationProbe {

enum class Step {
  kClaimAnswer,  // a listener has been claimed; its answer is being made
  kQueue,        // a message is being queued for a listener
  kPush,         // a message is being pushed to a listener
  kBroadcast,    // a message is being handed to the broadcaster
};

// The listener's name (its connection's identifier), or null where there is none.
using Probe = void (*)(Step step, CFStringRef name);

void Set(Probe probe);
// Calls the probe, when one is set.
void At(Step step, CFStringRef name);

}  // namespace ServerAllocationProbe
