/*
 * Implements the flat log interface by forwarding each call to the shared CBaseLogMgr instance.
 * VelmLogEvent and VelmLogError build the text "Event (code) on line L of file" and check the
 * style's level against the manager's threshold before building it. The format-based calls pass
 * their va_list straight to LogV. VelmLogUTF8 formats into one static 1 MiB buffer under a mutex,
 * so concurrent callers take turns and never format into the buffer at the same time. The
 * debug-assert flag is a process-wide atomic that can be read and set from any thread.
 */
#include "VelmLog.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <CoreFoundation/CFRef.h>

#include "Base/CBaseLogMgr.h"
#include "VelmErrorStatus.h"

namespace {

// Size of the buffer VelmLogUTF8 formats into; one byte is kept for vsnprintf's terminator, so at
// most 1,048,575 bytes of text reach the log.
constexpr size_t kUTF8BufferSize = 1048576;

// Starts on; only VelmLogSetDebugAssert changes it, and being atomic it needs no lock.
std::atomic<bool> sDebugAssert{true};

// Only the level differs from the default style, so the newline and the time stamp and source stay
// on.
VelmLogStyle StyleWithLevel(int level) {
  VelmLogStyle style = VelmLogGetDefaultLogStyle();
  style.fLevel = level;
  return style;
}

// Returns a pointer just past the last '/', so "a/b/c.cpp" gives "c.cpp"; a name without a slash
// is returned whole, and null gives "".
const char* BaseName(const char* file) {
  if (!file) return "";
  const char* slash = strrchr(file, '/');
  return slash ? slash + 1 : file;
}

// "Event (code) on line L of name" as a string owned by the caller.
CFStringRef CreateEventText(int code, const char* file, int line) {
  // Longer text is truncated by snprintf.
  char text[1024];
  const int length = snprintf(text, sizeof text, "Event (%d) on line %d of %s", code, line, BaseName(file));
  // snprintf returns the length it wanted to write, or a negative value on an encoding error.
  if (length < 0) return nullptr;
  // When the text was truncated the returned length exceeds what was written, so the byte count is
  // capped at 1023, the buffer less its terminator.
  const size_t used = std::min(static_cast<size_t>(length), sizeof text - 1);
  // CFStringCreateWithBytes gives null for bytes that are not valid UTF-8, which the caller treats
  // as nothing to log.
  return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text), static_cast<CFIndex>(used),
                                 kCFStringEncodingUTF8, false);
}

void LogEventText(const VelmLogStyle& style, CFStringRef source, int code, const char* file, int line) {
  // The level is tested first, so a message above the threshold costs no formatting or allocation.
  if (style.fLevel > CBaseLogMgr::kThreshold) return;
  // Adopt holds the reference that CreateEventText hands over, so it is released when text goes
  // out of scope.
  const auto text = CFRef<CFStringRef>::Adopt(CreateEventText(code, file, line));
  if (!text) return;
  // Events carry no error number.
  CBaseLogMgr::GetSharedInstance().LogNoArgs(&style, source, 0, text);
}

// Length of text cut to at most limit bytes without splitting a UTF-8 sequence.
size_t CutAtCharacter(const char* text, size_t length, size_t limit) {
  // Text that already fits is returned unchanged.
  if (length <= limit) return length;
  size_t cut = limit;
  // Step back over continuation bytes to the lead byte of the last sequence, and drop
  // that sequence when it does not fit whole.
  size_t lead = cut;
  while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) --lead;
  // When lead reaches 0 every byte before the cut is a continuation byte, so there is no lead byte
  // to test and the cut stays at limit.
  if (lead > 0) {
    const auto first = static_cast<unsigned char>(text[lead - 1]);
    const size_t need = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    // Example: limit 5 over "abc" followed by E2 82 AC: lead stops at 4, first is E2, so 3 bytes
    // are needed but only 2 fit, and the cut moves back to 3, leaving "abc".
    if (cut - (lead - 1) < need) cut = lead - 1;
  }
  return cut;
}

}  // namespace

// Zero-filled first, so the thread tag and the indentation are off; only the newline and the time
// stamp and source are on, at level 4.
VelmLogStyle VelmLogGetDefaultLogStyle(void) {
  VelmLogStyle style{};
  style.fNewline = 1;
  style.fTimeAndSource = 1;
  style.fLevel = kVelmLogLevelDefault;
  return style;
}

// No source is passed for events.
void VelmLogEvent(int code, const char* file, int line) {
  LogEventText(VelmLogGetDefaultLogStyle(), nullptr, code, file, line);
}

void VelmLogError(CFStringRef source, int code, const char* file, int line) {
  LogEventText(StyleWithLevel(kVelmLogLevelError), source, code, file, line);
}

void VelmLog(CFStringRef format, ...) {
  va_list arguments;
  va_start(arguments, format);
  CBaseLogMgr::GetSharedInstance().LogV(nullptr, nullptr, 0, format, arguments);
  va_end(arguments);
}

void VelmLogNoArgs(CFStringRef message) { CBaseLogMgr::GetSharedInstance().LogNoArgs(nullptr, nullptr, 0, message); }

void VelmLogWithStyle(VelmLogStyle* style, CFStringRef format, ...) {
  va_list arguments;
  va_start(arguments, format);
  CBaseLogMgr::GetSharedInstance().LogV(style, nullptr, 0, format, arguments);
  va_end(arguments);
}

// The style lives on this stack frame, so its address is valid only for the LogV call.
void VelmLogWithParams(int level, CFStringRef source, int errorNumber, CFStringRef format, ...) {
  const VelmLogStyle style = StyleWithLevel(level);
  va_list arguments;
  va_start(arguments, format);
  CBaseLogMgr::GetSharedInstance().LogV(&style, source, errorNumber, format, arguments);
  va_end(arguments);
}

void VelmLogUTF8(const char* format, ...) {
  // A null format is ignored without logging anything.
  if (!format) return;
  // Function-local statics are set up once, and that setup is thread-safe; the lock then makes
  // every caller take turns with the one buffer.
  static std::mutex sBufferMutex;
  static char sBuffer[kUTF8BufferSize];
  std::lock_guard<std::mutex> lock(sBufferMutex);
  va_list arguments;
  va_start(arguments, format);
  // vsnprintf returns the length of the untruncated text, which can be larger than the buffer.
  const int length = vsnprintf(sBuffer, sizeof sBuffer, format, arguments);
  va_end(arguments);
  if (length < 0) return;
  // The text is capped to the buffer and backed off any UTF-8 sequence the cap split, so
  // truncation alone never makes CFStringCreateWithBytes reject the text.
  const size_t used = CutAtCharacter(sBuffer, static_cast<size_t>(length), sizeof sBuffer - 1);
  const auto text = CFRef<CFStringRef>::Adopt(CFStringCreateWithBytes(
      nullptr, reinterpret_cast<const UInt8*>(sBuffer), static_cast<CFIndex>(used), kCFStringEncodingUTF8, false));
  // Still null when the formatted text itself holds invalid UTF-8; such a line is dropped.
  if (!text) return;
  CBaseLogMgr::GetSharedInstance().LogNoArgs(nullptr, nullptr, 0, text);
}

void VelmLogAddLogger(CBaseLogger* logger) { CBaseLogMgr::GetSharedInstance().AddLogger(logger); }

void VelmLogRemoveLogger(CBaseLogger* logger) { CBaseLogMgr::GetSharedInstance().RemoveLogger(logger); }

void VelmLogRemoveAllLoggers(void) { CBaseLogMgr::GetSharedInstance().RemoveAllLoggers(); }

void VelmLogAddFileLogger(CFURLRef url) { CBaseLogMgr::GetSharedInstance().AddFileLogger(url); }

int VelmLogGetLogFilePathCopy(CFStringRef subfolder, CFStringRef fileName, CFURLRef* out) {
  // A null out is reported through VELM_TRAIL as a bad parameter; any other status comes from the
  // manager.
  if (out == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  return CBaseLogMgr::GetSharedInstance().GetLogFilePathCopy(subfolder, fileName, *out);
}

void VelmLogSetSource(CFStringRef source) { CBaseLogMgr::GetSharedInstance().SetSource(source); }

CFStringRef VelmLogCopyPeerText(CFStringRef text) { return CBaseLogMgr::CopyEscapedPeerText(text); }

CFStringRef VelmLogCopyPeerBytes(const void* bytes, size_t length) {
  // Null bytes give null; a non-null pointer with length 0 is escaped as empty text.
  if (bytes == nullptr) return nullptr;
  const std::string escaped = CBaseLogMgr::EscapePeerText(std::string_view(static_cast<const char*>(bytes), length));
  return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(escaped.data()),
                                 static_cast<CFIndex>(escaped.size()), kCFStringEncodingUTF8, false);
}

// Any non-zero flag counts as on.
void VelmLogSetDebugAssert(int flag) { sDebugAssert.store(flag != 0); }

int VelmLogGetDebugAssert(void) { return sDebugAssert.load() ? 1 : 0; }
