// libFuzzer target for the image stream reader: any input reads into an image or gets a
// status and no image, within the tile-byte limit, its memory and linear work and time;
// whatever reads must save and read back to the same pixels (ImageStreamCheck.h).
#include <cstdlib>

#define VELM_IMAGE_STREAM_TIME_BOUND
#include "ImageStreamCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (VelmImageStreamCheck::Check(bytes, size) == VelmImageStreamCheck::kBroken) std::abort();
  return 0;
}
