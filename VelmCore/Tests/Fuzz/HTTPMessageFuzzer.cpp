// libFuzzer target for the HTTP message reader of the local message server: whatever reads
// must be harmless to use and read back the same from its own written form, or be refused
// by Write as too long to read back, and cost no more than it is charged, in linear work
// and time (HTTPMessageCheck.h).
#include <cstdlib>

#define VELM_HTTP_MESSAGE_TIME_BOUND
#include "HTTPMessageCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (VelmHTTPMessageCheck::Check(bytes, size) == VelmHTTPMessageCheck::kBroken) std::abort();
  return 0;
}
