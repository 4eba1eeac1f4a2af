/*
 * Turns the data-home path from LinuxFolders into a new Core Foundation directory URL.
 */
#include "LinuxSandboxFolders.h"

#include <string>

#include "LinuxFolders.h"

namespace LinuxSandboxFolders {

CFURLRef CreateUserAppSupportOutsideSandbox() {
  const std::string path = LinuxFolders::DataHome();
  // By the Create rule the caller releases the URL; the path's size, not a terminator, bounds it,
  // and true marks a directory.
  return CFURLCreateFromFileSystemRepresentation(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(path.data()),
                                                 static_cast<CFIndex>(path.size()), true);
}

}  // namespace LinuxSandboxFolders
