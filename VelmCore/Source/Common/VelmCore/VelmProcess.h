#pragma once
// The process family of the flat interface: facts about the running process and its
// machine, launching applications, running code on the main thread, watching for the
// end of a process, loading code at run time and stack dumps.
//
// Running code on the main thread: procedures wait in a queue kept by the core. An upper
// layer installs a wake hook that asks its event loop to call VelmProcessDrainMainThread
// on the main thread; a program without one calls VelmProcessDrainMainThread itself.
#include <CoreFoundation/CoreFoundation.h>

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "VelmCoreExport.h"
#include "VelmErrorStatus.h"
#include "VelmThread.h"

typedef void (*VelmMainThreadProc)(void* context, CFDictionaryRef parameters);
typedef void (*VelmTerminationProc)(void* context);
// Called on any thread when a procedure was queued; it must make the main thread call
// VelmProcessDrainMainThread soon.
typedef void (*VelmMainThreadWakeHook)(void* refcon);

// Flags of VelmProcessLaunchApplication2.
enum : UInt32 {
  kVelmLaunchAsync = 0x1,           // return without waiting for the launch to finish
  kVelmLaunchDontActivate = 0x200,  // start in the background, hidden
  kVelmLaunchAsyncOption = 0x10000,
  kVelmLaunchNewInstance = 0x80000  // start another instance even when one runs
};

VELM_EXTERN_C_BEGIN

// Start-up and threads.
VELM_EXPORT VelmErrorStatus VelmProcessInit(void);
VELM_EXPORT uint32_t VelmProcessGetMainThreadID(void);
VELM_EXPORT void VelmProcessSetGPUThreadID(uint32_t id);
VELM_EXPORT uint32_t VelmProcessGetGPUThreadID(void);
VELM_EXPORT bool VelmProcessGetIsGPUThread(void);
VELM_EXPORT void VelmProcessSetVelmFilterThreadID(uint32_t id);
VELM_EXPORT uint32_t VelmProcessGetVelmFilterThreadID(void);
VELM_EXPORT bool VelmProcessGetIsVelmFilterThread(void);

// Main thread. The runner takes over the caller's reference on parameters.
VELM_EXPORT VelmErrorStatus VelmProcessRunOnMainThread(VelmMainThreadProc procedure, void* context,
                                                       CFDictionaryRef parameters);
// With wait set the call returns after the procedure has run; called on the main thread
// it runs the procedure at once.
VELM_EXPORT VelmErrorStatus VelmProcessRunOnMainThread2(VelmMainThreadProc procedure, void* context,
                                                        CFDictionaryRef parameters, bool wait);
// Installs the wake hook (null removes it).
VELM_EXPORT void VelmProcessSetMainThreadWakeHook(VelmMainThreadWakeHook hook, void* refcon);
// Runs the procedures waiting at entry, in order. Call on the main thread.
VELM_EXPORT void VelmProcessDrainMainThread(void);
// Calls procedure(context) once the process has ended, on the core's watcher thread. A pid
// with no running process never fires.
VELM_EXPORT void VelmProcessWatchProcessTermination(pid_t pid, VelmTerminationProc procedure, void* context);

// Process and machine facts.
VELM_EXPORT pid_t VelmProcessGetPID(void);
// When a running process started, in clock ticks after this boot: with its pid it names that
// process, as a pid alone, given again to a later process, does not. 0 when no process of
// that pid runs (one ended but not yet reaped included) or it cannot be told.
VELM_EXPORT uint64_t VelmProcessGetStartTime(pid_t pid);
// Eight lowercase hex digits of this boot's id, the same in every process until the machine
// restarts; "" when unknown. Kept once read.
VELM_EXPORT const char* VelmProcessGetBootTag(void);
VELM_EXPORT CFURLRef VelmProcessCreateCurrentProcessPath(void);
VELM_EXPORT CFMutableArrayRef VelmProcessGetCmdLineCopy(void);
VELM_EXPORT pid_t VelmProcessGetPIDWithAppID(CFStringRef bundleIdentifier);
VELM_EXPORT CFSetRef VelmProcessGetPIDSCopy(void);
VELM_EXPORT int VelmProcessKill(pid_t pid);
VELM_EXPORT int VelmProcessGetNumProcessors(void);
VELM_EXPORT int VelmProcessGetNumPhysicalProcessors(void);
VELM_EXPORT UInt64 VelmProcessGetAvailableMem(void);
VELM_EXPORT UInt64 VelmProcessGetActualPhysicalMem(void);
VELM_EXPORT UInt64 VelmProcessGetPhysicalMem(void);
VELM_EXPORT CFStringRef VelmProcessGetCopyHWMachineModel(void);
VELM_EXPORT bool VelmProcessGetSandboxed(void);
VELM_EXPORT CFStringRef VelmProcessGetUserName(void);

// The main bundle's version strings (borrowed, kept once read).
VELM_EXPORT CFStringRef VelmProcessGetAppVersion(void);
VELM_EXPORT UInt32 VelmProcessGetAppVersionBCD(void);
VELM_EXPORT SInt32 VelmProcessGetBuildNumber(void);
VELM_EXPORT CFStringRef VelmProcessGetBuildString(void);
VELM_EXPORT CFStringRef VelmProcessGetBranchName(void);

// Launching. items mixes strings (arguments) and URLs (documents).
VELM_EXPORT VelmErrorStatus VelmProcessLaunchApplication(CFURLRef application, CFArrayRef items);
VELM_EXPORT VelmErrorStatus VelmProcessLaunchApplication2(CFURLRef application, CFArrayRef items, UInt32 flags,
                                                          pid_t* pid);

// Run-time code loading.
VELM_EXPORT VelmErrorStatus VelmProcessLoadFramework(CFURLRef url, CFBundleRef* bundle);
VELM_EXPORT VelmErrorStatus VelmProcessGetFunctionPointForName(CFBundleRef bundle, CFStringRef name, void** function);
VELM_EXPORT VelmErrorStatus VelmProcessLoadDylib(CFURLRef url, void** handle);
VELM_EXPORT VelmErrorStatus VelmProcessUnloadDylib(void* handle);
VELM_EXPORT VelmErrorStatus VelmProcessGetDylibFunctionPointForName(void* handle, CFStringRef name, void** function);
VELM_EXPORT VelmErrorStatus VelmProcessOpenFrameworkAgain(CFStringRef bundleIdentifier, void** handle);

// Memory.
VELM_EXPORT void* VelmProcessAllocateVirtualMemory(size_t size);
VELM_EXPORT int VelmProcessFreeVirtualMemory(void* address, size_t size);

// Diagnostics.
VELM_EXPORT void VelmProcessDumpStack(const char* label, int maximumFrames);

VELM_EXTERN_C_END
