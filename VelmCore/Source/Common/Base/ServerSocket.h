#pragma once
// What the local message server needs of its clients' socket streams, in one place: the
// socket under a stream and its time limits in the units the socket takes.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

#include "Base/CBaseStreamSocket.h"

namespace ServerSocket {

// The socket under a socket stream; null for any other stream (the embedding code's).
inline CBaseSocket* SocketOf(CBaseStream* stream) {
  auto* socketStream = dynamic_cast<CBaseStreamSocket*>(stream);
  return socketStream != nullptr ? socketStream->GetSocket() : nullptr;
}

// Whole milliseconds of a positive limit in seconds, rounded up, at most INT32_MAX.
inline int MillisecondsOf(double seconds) {
  return static_cast<int>(std::min(std::ceil(seconds * 1000), double{INT32_MAX}));
}

// The time a limit of this many seconds from now ends.
inline std::chrono::steady_clock::time_point After(double seconds) {
  return std::chrono::steady_clock::now() +
         std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace ServerSocket
