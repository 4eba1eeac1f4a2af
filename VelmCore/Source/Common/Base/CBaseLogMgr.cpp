#include "CBaseLogMgr.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <typeinfo>
#include <utility>

#include <CoreFoundation/CFRef.h>

#include "CBaseCoreFile.h"
#include "CBaseLoggerFile.h"
#include "CBaseMutex.h"
#include "LogFormatUTF8.h"
#include "StMutexLocker.h"
#include "VelmCore/VelmDir.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmThread.h"

namespace {

void AppendASCII(std::u16string& out, const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) out.push_back(static_cast<unsigned char>(text[i]));
}

void AppendString(std::u16string& out, CFStringRef text) {
  const CFIndex length = text ? CFStringGetLength(text) : 0;
  if (length <= 0) return;
  const size_t start = out.size();
  out.resize(start + static_cast<size_t>(length));
  CFStringGetCharacters(text, CFRangeMake(0, length), reinterpret_cast<UniChar*>(out.data() + start));
}

// " Error Number = N" into buffer; its length.
size_t FormatErrorSuffix(char (&buffer)[40], int errorNumber) {
  const int length = snprintf(buffer, sizeof buffer, " Error Number = %d", errorNumber);
  return length > 0 ? static_cast<size_t>(length) : 0;
}

}  // namespace

namespace {

// The length of the UTF-8 character at the start of text (1 to 4), or 0 when it is not one
// (a stray or missing continuation byte, an overlong form, a surrogate, beyond U+10FFFF);
// *code its code point.
size_t UTF8CharacterAt(std::string_view text, char32_t* code) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(0);
  size_t length = 0;
  char32_t value = 0, least = 0;
  if (first < 0x80) {
    *code = first;
    return 1;
  } else if (first >= 0xC2 && first <= 0xDF) {
    length = 2, value = first & 0x1F, least = 0x80;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3, value = first & 0x0F, least = 0x800;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4, value = first & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *code = value;
  return length;
}

// Characters that end or rearrange a line where a log is read (a terminal, an editor): C0
// and C1 controls, DEL, the line and paragraph separators, the bidirectional marks
// (U+061C, U+200E, U+200F), embeddings, overrides and isolates.
bool IsControl(char32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x061C || code == 0x200E || code == 0x200F ||
         (code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

void AppendHexByte(std::string& out, unsigned char byte) {
  static const char kDigits[] = "0123456789ABCDEF";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0xF];
}

}  // namespace

std::string CBaseLogMgr::EscapePeerText(std::string_view text, size_t maxBytes) {
  std::string out;
  out.reserve(std::min(text.size(), maxBytes) + 16);
  size_t at = 0;
  while (at < text.size()) {
    char32_t code = 0;
    const size_t length = UTF8CharacterAt(text.substr(at), &code);
    // A character is taken whole or not at all.
    if (at + std::max<size_t>(length, 1) > maxBytes) break;
    if (length == 0) {
      AppendHexByte(out, static_cast<unsigned char>(text[at]));
      ++at;
      continue;
    }
    if (code == '\\') {
      out += "\\\\";
    } else if (IsControl(code)) {
      for (size_t i = 0; i < length; ++i) AppendHexByte(out, static_cast<unsigned char>(text[at + i]));
    } else {
      out.append(text.data() + at, length);
    }
    at += length;
  }
  if (at < text.size()) out += "\u2026";
  return out;
}

CFStringRef CBaseLogMgr::CopyEscapedPeerText(CFStringRef text, size_t maxBytes) {
  if (text == nullptr) return nullptr;
  // A character takes at least one byte: no more than one past the cap is looked at.
  const CFIndex length = std::min<CFIndex>(CFStringGetLength(text), static_cast<CFIndex>(maxBytes) + 1);
  CFIndex bytes = 0;
  CFStringGetBytes(text, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false, nullptr, 0, &bytes);
  std::string utf8(static_cast<size_t>(bytes), '\0');
  CFStringGetBytes(text, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false,
                   reinterpret_cast<UInt8*>(utf8.data()), bytes, &bytes);
  utf8.resize(static_cast<size_t>(bytes));
  std::string escaped = EscapePeerText(utf8, maxBytes);
  if (length < CFStringGetLength(text) && escaped.size() >= 3 && escaped.compare(escaped.size() - 3, 3, "\u2026") != 0)
    escaped += "\u2026";
  return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(escaped.data()),
                                 static_cast<CFIndex>(escaped.size()), kCFStringEncodingUTF8, false);
}

CBaseLogMgr& CBaseLogMgr::GetSharedInstance() {
  static CBaseLogMgr* const sInstance = new CBaseLogMgr();
  return *sInstance;
}

CBaseLogMgr::CBaseLogMgr()
    : fLoggers(std::make_shared<const LoggerList>()), fMutex(CoreRef<__VelmMutex>::Adopt(VelmMutexCreate())) {}

CBaseLogMgr::~CBaseLogMgr() = default;

void CBaseLogMgr::SetSource(CFStringRef source) {
  StMutexLocker locker(fMutex.get());
  fSource = CFRef<CFStringRef>(source);
}

bool CBaseLogMgr::AddLogger(CBaseLogger* logger) {
  if (!logger) return false;
  StMutexLocker locker(fMutex.get());
  if (logger->Startup() != 0) return false;
  // Only the file logger itself is written to directly: a subclass may give Log another
  // meaning.
  CBaseLoggerFile* file =
      typeid(*logger) == typeid(CBaseLoggerFile) ? static_cast<CBaseLoggerFile*>(logger) : nullptr;
  auto list = std::make_shared<LoggerList>(*fLoggers);
  list->entries.push_back(Installed{CoreRef<CBaseLogger>(logger), file});
  list->onlyFiles = list->onlyFiles && file != nullptr;
  SetLoggers(std::move(list));  // the old list holds the same loggers
  return true;
}

void CBaseLogMgr::RemoveLogger(CBaseLogger* logger) {
  StMutexLocker locker(fMutex.get());
  const std::vector<Installed>& entries = fLoggers->entries;
  const auto found = std::find_if(entries.begin(), entries.end(),
                                  [&](const Installed& held) { return held.logger.get() == logger; });
  if (found == entries.end()) return;
  // Keeps the logger alive through its Shutdown even when the list held the last reference.
  CoreRef<CBaseLogger> removed = found->logger;
  auto list = std::make_shared<LoggerList>();
  list->entries.reserve(entries.size() - 1);
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (it == found) continue;
    list->entries.push_back(*it);
    list->onlyFiles = list->onlyFiles && it->file != nullptr;
  }
  SetLoggers(std::move(list));
  removed->Shutdown();
}

void CBaseLogMgr::RemoveAllLoggers() {
  std::shared_ptr<const LoggerList> removed;  // released after the mutex
  StMutexLocker locker(fMutex.get());
  removed = SetLoggers(std::make_shared<const LoggerList>());
}

std::shared_ptr<const CBaseLogMgr::LoggerList> CBaseLogMgr::SetLoggers(std::shared_ptr<const LoggerList> list) {
  fOnlyFiles.store(list->onlyFiles, std::memory_order_release);
  std::shared_ptr<const LoggerList> old = std::exchange(fLoggers, std::move(list));
  // A line being handed out on this thread goes on with the loggers it started with.
  if (fDepth > 0) fRetired.push_back(std::move(old));
  return old;
}

CBaseLogMgr::LineScope::LineScope(CBaseLogMgr& manager, std::unique_ptr<LineBuffers>& nested)
    : fManager(manager),
      fBuffers(++manager.fDepth == 1 ? manager.fBuffers : *(nested = std::make_unique<LineBuffers>())) {}

CBaseLogMgr::LineScope::~LineScope() {
  if (--fManager.fDepth == 0) fManager.fRetired.clear();
}

void CBaseLogMgr::Log(const VelmLogStyle* style, CFStringRef source, int errorNumber, CFStringRef format, ...) {
  va_list arguments;
  va_start(arguments, format);
  LogV(style, source, errorNumber, format, arguments);
  va_end(arguments);
}

void CBaseLogMgr::LogV(const VelmLogStyle* style, CFStringRef source, int errorNumber, CFStringRef format,
                       va_list arguments) {
  const VelmLogStyle effective = style ? *style : VelmLogGetDefaultLogStyle();
  if (effective.fLevel > kThreshold || !format) return;
  // File loggers want UTF-8 only: a plain format goes there without a string between,
  // formatted before the lock is taken (the text depends on the arguments only).
  char early[kEarlyMessageSize];
  const size_t earlyLength = fOnlyFiles.load(std::memory_order_acquire)
                                 ? LogFormatUTF8(early, sizeof early, format, arguments)
                                 : kLogFormatNotPlain;

  StMutexLocker locker(fMutex.get());
  std::unique_ptr<LineBuffers> nested;
  LineScope scope(*this, nested);
  const LoggerList& loggers = *fLoggers;
  if (earlyLength != kLogFormatNotPlain && loggers.onlyFiles) {
    Emit(effective, source, errorNumber, nullptr, std::string_view(early, earlyLength), loggers, scope.Buffers());
    return;
  }
  // Other loggers take the line as a string; arguments was read through a copy above.
  auto message = CFRef<CFStringRef>::Adopt(CFStringCreateWithFormatAndArguments(nullptr, nullptr, format, arguments));
  if (!message) return;
  Emit(effective, source, errorNumber, message, {}, loggers, scope.Buffers());
}

void CBaseLogMgr::LogNoArgs(const VelmLogStyle* style, CFStringRef source, int errorNumber, CFStringRef message) {
  const VelmLogStyle effective = style ? *style : VelmLogGetDefaultLogStyle();
  if (effective.fLevel > kThreshold || !message) return;
  StMutexLocker locker(fMutex.get());
  std::unique_ptr<LineBuffers> nested;
  LineScope scope(*this, nested);
  Emit(effective, source, errorNumber, message, {}, *fLoggers, scope.Buffers());
}

void CBaseLogMgr::Emit(const VelmLogStyle& style, CFStringRef source, int errorNumber, CFStringRef message,
                       std::string_view messageUTF8, const LoggerList& loggers, LineBuffers& buffers) {
  BuildHead(style, source, buffers.head);
  const bool newline = style.fNewline != 0;
  // Both forms are finished before any logger runs.
  bool wantUTF8 = false;
  for (const Installed& entry : loggers.entries) wantUTF8 |= entry.file != nullptr;
  if (wantUTF8) {
    if (message) {
      buffers.message.clear();
      CBaseLoggerFile::AppendUTF8(buffers.message, message, buffers.scratch);
      messageUTF8 = buffers.message;
    }
    BuildUTF8(messageUTF8, errorNumber, newline, buffers);
  }
  auto line = CFRef<CFStringRef>::Adopt(loggers.onlyFiles ? nullptr
                                                          : CreateLine(buffers.head, message, errorNumber, newline));
  for (const Installed& entry : loggers.entries) {
    if (entry.file) {
      entry.file->LogUTF8(buffers.utf8.data(), buffers.utf8.size());
    } else if (line) {
      entry.logger->Log(line);
    }
  }
}

// "YYYY-MM-DD H:MM:SS " in local time. The time is rounded to whole seconds once and
// then split, so the seconds never read 60. The text is made again, and the zone's rules
// read again, when the second or the TZ variable changes.
void CBaseLogMgr::AppendTimeStamp(std::string& out) {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const time_t whole = now.tv_sec + (now.tv_nsec >= 500000000L ? 1 : 0);
  const char* zone = getenv("TZ");
  const bool sameZone = zone ? (fStampHadTZ && fStampTZ == zone) : !fStampHadTZ;
  if (!fStampValid || whole != fStampSecond || !sameZone) {
    tzset();
    tm local{};
    localtime_r(&whole, &local);
    const int length = snprintf(fStamp, sizeof fStamp, "%4d-%02d-%02d %d:%02d:%02d ", local.tm_year + 1900,
                                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    fStampLength = length > 0 ? std::min(static_cast<size_t>(length), sizeof fStamp - 1) : 0;
    fStampSecond = whole;
    fStampHadTZ = zone != nullptr;
    if (zone) fStampTZ.assign(zone);
    fStampValid = true;
  }
  out.append(fStamp, fStampLength);
}

int CBaseLogMgr::IndentOfCurrentThread(bool restartAfter100) {
  const uint32_t thread = VelmProcessGetCurrentThreadID();
  const auto found = fIndentMap.find(thread);
  if (found != fIndentMap.end()) return found->second;
  const int indent = fCurIndent;
  fIndentMap.emplace(thread, indent);
  fCurIndent = (restartAfter100 && indent >= 100) ? 1 : indent + 1;
  return indent;
}

void CBaseLogMgr::BuildHead(const VelmLogStyle& style, CFStringRef source, LineHead& head) {
  head.prefix.clear();
  head.stamped = false;
  head.source = nullptr;
  if (style.fIndent) {
    const int indent = IndentOfCurrentThread(style.fIndentRestart != 0);
    if (indent > 0) head.prefix.append(static_cast<size_t>(indent), ' ');
  }
  if (style.fThreadTag) {
    char tag[32];
    const int length = snprintf(tag, sizeof tag, "[%c%d] ", VelmProcessGetIsMainThread() ? 'm' : ' ',
                                static_cast<int>(VelmProcessGetCurrentThreadID()));
    if (length > 0) head.prefix.append(tag, static_cast<size_t>(length));
  }
  if (style.fTimeAndSource) {
    AppendTimeStamp(head.prefix);
    head.stamped = true;
    head.source = source ? source : fSource.get();  // null: "Velm"
  }
}

void CBaseLogMgr::BuildUTF8(std::string_view message, int errorNumber, bool newline, LineBuffers& buffers) {
  const LineHead& head = buffers.head;
  std::string& out = buffers.utf8;
  out.assign(head.prefix);
  if (head.stamped) {
    if (head.source) {
      CBaseLoggerFile::AppendUTF8(out, head.source, buffers.scratch);
    } else {
      out.append("Velm");
    }
    out.append(" - ");
  }
  out.append(message);
  if (errorNumber != 0) {
    char suffix[40];
    out.append(suffix, FormatErrorSuffix(suffix, errorNumber));
  }
  if (newline) out.push_back('\n');
}

CFStringRef CBaseLogMgr::CreateLine(const LineHead& head, CFStringRef message, int errorNumber, bool newline) {
  std::u16string line;
  AppendASCII(line, head.prefix.data(), head.prefix.size());
  if (head.stamped) {
    if (head.source) {
      AppendString(line, head.source);
    } else {
      line.append(u"Velm");
    }
    line.append(u" - ");
  }
  AppendString(line, message);
  if (errorNumber != 0) {
    char suffix[40];
    AppendASCII(line, suffix, FormatErrorSuffix(suffix, errorNumber));
  }
  if (newline) line.push_back(u'\n');
  return CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(line.data()),
                                      static_cast<CFIndex>(line.size()));
}

CFStringRef CBaseLogMgr::CreateMessage(const VelmLogStyle& style, CFStringRef source, int errorNumber,
                                       CFStringRef format, va_list arguments) {
  auto message = CFRef<CFStringRef>::Adopt(CFStringCreateWithFormatAndArguments(nullptr, nullptr, format, arguments));
  if (!message) return nullptr;
  return CreateMessageNoArgs(style, source, errorNumber, message);
}

CFStringRef CBaseLogMgr::CreateMessageNoArgs(const VelmLogStyle& style, CFStringRef source, int errorNumber,
                                             CFStringRef message) {
  LineHead head;
  BuildHead(style, source, head);
  return CreateLine(head, message, errorNumber, style.fNewline != 0);
}

void CBaseLogMgr::AddFileLogger(CFURLRef url) {
  CFRef<CFURLRef> path(url);
  auto logger = CoreRef<CBaseLoggerFile>::Adopt(new CBaseLoggerFile());
  if (!path) {
    {
      StMutexLocker locker(fMutex.get());
      if (!fLoggers->entries.empty()) return;
    }
    CFURLRef found = nullptr;
    const int status = GetLogFilePathCopy(nullptr, CFSTR("kestoLog.txt"), found);
    path = CFRef<CFURLRef>::Adopt(found);
    if (status != 0 || !path) {
      // No folder for the file: the lines go to standard error.
      std::fprintf(stderr, "No log file could be made (error %d); the log goes to standard error.\n", status);
      logger->WriteToStandardError();
      AddLogger(logger.get());
      return;
    }
  }
  logger->SetPath(path);
  if (AddLogger(logger.get())) return;
  // A file that cannot be opened: the lines go to standard error (the logger has said why).
  logger->WriteToStandardError();
  AddLogger(logger.get());
}

int CBaseLogMgr::GetLogFilePathCopy(CFStringRef subfolder, CFStringRef fileName, CFURLRef& out) {
  auto maker = CFRef<CFMutableStringRef>::Adopt(VelmDir::createSoftwareDirectoryName());
  CFURLRef found = nullptr;
  VELM_TRY(CBaseCoreFile::GetFolderPathCopy(nullptr, kVelmFolderTypeUserAppSupport, maker, &found));
  auto folder = CFRef<CFURLRef>::Adopt(found);
  if (!folder) return VELM_TRAIL(kVelmErrCannotOperate);
  if (subfolder) folder = CFRef<CFURLRef>::Adopt(CBaseCoreFile::CreatePathAppendingPartialPath(folder, subfolder));
  if (!folder) return VELM_TRAIL(kVelmErrBadParameter);
  VELM_TRY(CBaseCoreFile::CreateDirectory(folder));
  CFURLRef file = CFURLCreateCopyAppendingPathComponent(kCFAllocatorDefault, folder,
                                                        fileName ? fileName : CFSTR("kestoLog.txt"), false);
  if (file == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  out = file;
  return kVelmNoErr;
}
