#pragma once
// Test only: the steps of the core at which a test can act. A probe that a test sets is called
// at every step with the name of what the step is for (null where there is none) and may throw
// std::bad_alloc, standing for an allocation failure there, or wait, holding the thread there.
// Without a probe a step costs one atomic load.
#include <CoreFoundation/CoreFoundation.h>

namespace TestProbe {

enum class Step {
  kWorkerStart,  // the thread pool's dispatcher is about to start a new worker's thread (a
                 // failure there: the system refused the thread)
  kLookUpStart,  // the thread that asks the password database for user ids is about to start
                 // (a failure there: the system refused the thread)
  // A message being read or made (name: the request's path, null for a response).
  kStartLine,   // its start line has been read
  kBodyBuffer,  // its body's buffer is about to be allocated
  kFields,      // its fields are being made from its body
  // The local server (name: a listener's connection identifier, or the path of a request).
  kRequestRead,  // a request's bytes are all in; its fields are to be made
  kAccept,       // a pass of the accept loop
  kAdmit,        // a client is being admitted
  kResolveStart,  // the job of the rounds of the socket tables has begun on its pool thread
  kResolve,      // a round of the socket tables
  kClaimLookup,  // a listener claim has looked up the connection its identifier names
  kClaimAttach,  // a listener claim has passed its check; its listener is to be attached
  kClaimAnswer,  // a listener has been claimed; its answer is being made
  kQueue,        // a message is being queued for a listener
  kPush,         // a message is being pushed to a listener
  kBroadcast,    // a message is being handed to the broadcaster
};

using Probe = void (*)(Step step, CFStringRef name);

// Sets the probe (null: none).
void Set(Probe probe);
// Calls the probe, when one is set.
void At(Step step, CFStringRef name);

}  // namespace TestProbe
