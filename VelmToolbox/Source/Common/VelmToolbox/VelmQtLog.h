#pragma once
// Header-level logging helper for Qt code. A LogParams record says how much to log and
// where (Qt debug output, a core stream, or the core log); Log builds a message from a
// head and any number of arguments only when the record's filter lets it through.
//
// Nothing here is exported: every library that uses it compiles its own copy. The helper
// keeps no state; one record may serve several threads while nobody changes it.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <QDateTime>
#include <QMessageLogger>
#include <QString>

#include <functional>
#include <type_traits>
#include <utility>

#include "VelmCore/VelmLog.h"
#include "VelmQtPath.h"
#include "VelmCore/VelmStream.h"

namespace VelmQtLog {

struct LogParams;

// "<low 32 bits of the epoch milliseconds> " and, with a category, " <category> ".
inline QString stdTraceHeader(const LogParams& params);
// True when the record's level is at least the message level.
inline bool stdDoOutput(int level, const LogParams& params);

struct LogParams {
  enum : unsigned { kOutputCore = 1, kOutputQtDebug = 2 };

  // A message is written when its level is at most this (with stdDoOutput).
  int level = 0;
  // kOutputCore: the stream when set, else the core log; kOutputQtDebug: Qt's debug output.
  unsigned flags = kOutputCore;
  QString category;
  // For the record's owner; the helper never reads it.
  VelmQtPath path;
  // Borrowed: never retained or released by the record.
  __VelmStream* stream = nullptr;
  // Both are always set; an owner may replace them, never with an empty callable.
  std::function<QString(const LogParams&)> traceHeader = stdTraceHeader;
  std::function<bool(int, const LogParams&)> doOutput = stdDoOutput;
};

inline QString stdTraceHeader(const LogParams& params) {
  QString header = QString::number(static_cast<quint32>(QDateTime::currentMSecsSinceEpoch())) + QLatin1Char(' ');
  if (!params.category.isEmpty()) header += QLatin1Char(' ') + params.category + QLatin1Char(' ');
  return header;
}

inline bool stdDoOutput(int level, const LogParams& params) { return params.level >= level; }

// Text of one argument. Further types can join through an overload found by
// argument-dependent lookup.
inline QString argText(const char* text) { return text == nullptr ? QString() : QString::fromUtf8(text); }
inline QString argText(const QString& text) { return text; }
template <typename T>
  requires(std::is_integral_v<T> || std::is_enum_v<T>)
inline QString argText(T value) {
  return QStringLiteral("%1").arg(static_cast<qlonglong>(value), 0, 10, QLatin1Char(' '));
}

// The texts of all arguments joined in order, with no separator.
template <typename First, typename... Rest>
QString concatQStrings(const First& first, const Rest&... rest) {
  QString text = argText(first);
  ((text += argText(rest)), ...);
  return text;
}
inline QString concatQStrings() { return QString(); }

// Writes one message to the destinations of params.flags: Qt debug output (with the trace
// header) first, then the stream or the core log (the message alone).
inline void output(const LogParams& params, const QString& message) {
  if ((params.flags & LogParams::kOutputQtDebug) != 0) {
    const QString line = params.traceHeader(params) + message;
    QMessageLogger(nullptr, 0, nullptr, "default").debug("%s", qPrintable(line));
  }
  if ((params.flags & LogParams::kOutputCore) != 0) {
    if (params.stream != nullptr) {
      const QByteArray bytes = message.toUtf8();
      (void)VelmStreamWrite(params.stream, bytes.constData(), bytes.size());
    } else {
      const CFRef<CFStringRef> text = CFRef<CFStringRef>::Adopt(CFStringCreateWithCharacters(
          nullptr, reinterpret_cast<const UniChar*>(message.utf16()), static_cast<CFIndex>(message.size())));
      if (text) VelmLogNoArgs(text);
    }
  }
}

// Builds head + the arguments' texts and writes it, only when params.doOutput(level) says so.
template <typename... Args>
void Log(int level, const LogParams& params, const QString& head, const Args&... args) {
  if (!params.doOutput(level, params)) return;
  QString message = head;
  if constexpr (sizeof...(Args) > 0) message += concatQStrings(args...);
  output(params, message);
}

}  // namespace VelmQtLog
