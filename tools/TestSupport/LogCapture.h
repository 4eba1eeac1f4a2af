#pragma once
// Test helper for suites that link VelmCore18: a client logger, installed for the life of
// the object, that keeps every line it receives as UTF-8.
#include <mutex>
#include <string>
#include <vector>

#include "Base/CBaseLogger.h"
#include "VelmCore/VelmLog.h"

class LogCapture {
 public:
  LogCapture() : fLogger(VelmLoggerCreate()) {
    VelmLoggerProcs procs{&LogCapture::OnLog, nullptr, nullptr};
    VelmLoggerSetProcs(fLogger, &procs, this);
    VelmLogAddLogger(fLogger);
  }
  ~LogCapture() {
    VelmLogRemoveLogger(fLogger);
    VelmLoggerRelease(fLogger);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> Lines() const {
    std::lock_guard<std::mutex> lock(fMutex);
    return fLines;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(fMutex);
    fLines.clear();
  }
  // Every line so far, joined.
  std::string All() const {
    std::string all;
    for (const std::string& line : Lines()) all += line;
    return all;
  }

  static std::string UTF8(CFStringRef text) {
    const CFIndex length = CFStringGetLength(text);
    std::u16string chars(static_cast<size_t>(length), u'\0');
    CFStringGetCharacters(text, CFRangeMake(0, length), reinterpret_cast<UniChar*>(chars.data()));
    std::string out;
    for (size_t i = 0; i < chars.size(); ++i) {
      char32_t c = chars[i];
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < chars.size()) c = 0x10000 + ((c - 0xD800) << 10) + (chars[++i] - 0xDC00);
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    return out;
  }

 private:
  static void OnLog(void* refcon, CFStringRef line) {
    auto* self = static_cast<LogCapture*>(refcon);
    std::lock_guard<std::mutex> lock(self->fMutex);
    self->fLines.push_back(UTF8(line));
  }

  CBaseLogger* fLogger;
  mutable std::mutex fMutex;
  std::vector<std::string> fLines;
};

// The time stamp and source of a default-style line, as a regular expression.
inline std::string StampPattern(const std::string& source) {
  return "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{1,2}:[0-5][0-9]:[0-5][0-9] " + source + " - ";
}
