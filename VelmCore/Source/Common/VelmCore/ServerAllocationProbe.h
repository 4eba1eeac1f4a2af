#pragma once
// Test only: the steps of the local server at which a test can make an allocation fail. A probe that a test sets is called at each step and may throw
// std::bad_alloc, standing for an allocation failure there.
#include <CoreFoundation/CoreFoundation.h>

namespace ServerAllocationProbe {

enum class Step {
  kAccept,       // a pass of the accept loop
  kAdmit,        // a client is being admitted
  kResolve,      // a round of the socket tables
  kClaimAnswer,  // a listener has been claimed; its answer is being made
  kQueue,        // a message is being queued for a listener
  kPush,         // a message is being pushed to a listener
  kBroadcast,    // a message is being handed to the broadcaster
};

// The listener's name (its connection's identifier), or null where there is none (and for
// the accept loop's steps).
using Probe = void (*)(Step step, CFStringRef name);

void Set(Probe probe);
// Calls the probe, when one is set.
void At(Step step, CFStringRef name);

}  // namespace ServerAllocationProbe
