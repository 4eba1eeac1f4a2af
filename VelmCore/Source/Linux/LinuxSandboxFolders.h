#pragma once
// Folders as a process outside the application sandbox sees them, for files that sandboxed
// and unsandboxed processes hand to each other.
#include <CoreFoundation/CoreFoundation.h>

namespace LinuxSandboxFolders {

// The user's application-support folder (the folder kind 0 outside the sandbox) as a new
// directory URL.
CFURLRef CreateUserAppSupportOutsideSandbox();

}  // namespace LinuxSandboxFolders
