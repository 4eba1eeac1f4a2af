#pragma once
// The standard RGB profiles made with Little CMS when the library is built (Adobe RGB
// (1998), ProPhoto, ProPhoto 2.2; version 2.1 ICC), under the file names that colour
// start-up looks for in the profile folders. Constant data.
#include <stddef.h>

namespace GeneratedColorProfiles {

struct Profile {
  const char* fileName;
  const unsigned char* bytes;
  size_t size;
};

extern const Profile kProfiles[];
extern const size_t kProfileCount;

}  // namespace GeneratedColorProfiles
