#pragma once
// Crash capture of the crash-report client: fatal signals and uncaught exceptions write one
// pending report file (temporary name, then rename) into the reports folder, with the
// signal, the time, a backtrace and the last exception thrown on the crashing thread.
// Everything that runs in a signal handler here is async-signal-safe.
#include <string>
#include <typeinfo>
#include <vector>

#include "CrashClientTypes.h"

// Installs the handlers once per process, writing into folder (created when missing).
// Later calls only change the folder. False when the folder cannot be made.
bool CrashClientCaptureInstall(const std::string& folder);
bool CrashClientCaptureInstalled();
// Records a throw of that type with the throw site's backtrace, on the calling thread.
// Does nothing until the handlers are installed.
void CrashClientCaptureRecordThrow(const std::type_info* type);
// Writes a report for signal number sig now, as the handler would (used by tests and the
// test crash before the process ends).
void CrashClientCaptureWriteReport(int sig);

// Pending reports in folder, oldest first; unreadable files are skipped.
std::vector<CrashClientReport> CrashClientCaptureReadPending(const std::string& folder);
// Parses one report file's text; false when it is not a report.
bool CrashClientCaptureParse(const std::string& text, const std::string& reportId, CrashClientReport& out);
