#pragma once
// IPC property-list files in a product's user support folder:
// - "ServerData.plist" publishes the TCP port ("listen_port") and process id ("pid") of the
//   product's running local server;
// - "CmdLineArgs.plist" hands a property list to a product; reading it deletes it. It lies
//   where a process outside the sandbox finds the product's support folder, so sandboxed
//   and unsandboxed processes meet there.
// Both are XML property lists written whole, readable by the user only (0600). product is
// the product's registry name (for example kVelmProductAppManager); the current version is
// used. The readers hand out what the file records: a recorded process may have ended.
#include <CoreFoundation/CoreFoundation.h>

#include "VelmCoreExport.h"
#include "VelmErrorStatus.h"

VELM_EXTERN_C_BEGIN

// Records port & 0xFFFF and this process's id.
VELM_EXPORT VelmErrorStatus VelmUtilsWriteServerData(CFStringRef product, UInt32 port);
// Both outputs 0 first; a file that does not parse leaves them 0 and answers 0.
VELM_EXPORT VelmErrorStatus VelmUtilsReadServerData(CFStringRef product, UInt16* port, UInt32* pid);
// Deletes "ServerData.plist"; the status of finding its path.
VELM_EXPORT VelmErrorStatus VelmUtilsDeleteServerData(CFStringRef product);
VELM_EXPORT VelmErrorStatus VelmUtilsWriteCmdLineArgs(CFStringRef product, CFPropertyListRef plist);
// Hands out the recorded property list (one reference) and deletes the file. A missing file
// answers the file layer's status; one that does not parse answers 0xFFFFFFFF and stays.
VELM_EXPORT VelmErrorStatus VelmUtilsReadCmdLineArgs(CFStringRef product, CFPropertyListRef* out);

VELM_EXTERN_C_END
