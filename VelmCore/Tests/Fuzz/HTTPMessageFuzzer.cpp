// libFuzzer target for the HTTP message reader of the local message server: whatever reads
// must be harmless to use and read back the same from its own written form, or be refused
// by Write as too long to read back (HTTPMessageCheck.h).
#include <cstdlib>

#include "HTTPMessageCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (VelmHTTPMessageCheck::Check(bytes, size) == VelmHTTPMessageCheck::kBroken) std::abort();
  return 0;
}
