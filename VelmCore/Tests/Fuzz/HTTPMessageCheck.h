#pragma once
// The property the HTTP message fuzz target checks, shared with the unit test that replays
// its corpus. The first byte chooses a request (even) or a response (odd); the rest is what
// a peer sent. Whatever reads must give its body, record and parameters without harm, and
// a message read back from its own written form keeps its method, path, parameters and
// response code. Write refuses (1006, nothing written) only a request whose start line its
// escapes made longer than the reader takes.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <vector>

#include "Base/CBaseStream.h"
#include "Base/CBaseStreamMemory.h"
#include "VelmCore/CBaseResponse.h"
#include "VelmCore/HTTPMessage.h"

namespace VelmHTTPMessageCheck {

// kNotWritten: read, and refused by Write as too long to read back.
enum Outcome { kRefused = 0, kAccepted = 1, kBroken = -1, kNotWritten = 2 };

inline CoreRef<CBaseStreamMemory> StreamOver(CFDataRef data) {
  CoreRef<CBaseStreamMemory> stream = CoreRef<CBaseStreamMemory>::Adopt(new CBaseStreamMemory(data));
  if (stream->Open() != kVelmNoErr) return CoreRef<CBaseStreamMemory>();
  return stream;
}

inline bool TouchParameters(const CHTTPMessage& message) {
  CFDictionaryRef params = message.GetParams();
  const CFIndex count = CFDictionaryGetCount(params);
  std::vector<const void*> names(static_cast<size_t>(count));
  CFDictionaryGetKeysAndValues(params, names.data(), nullptr);
  for (const void* raw : names) {
    CFStringRef name = static_cast<CFStringRef>(raw);
    CFRef<CFNumberRef> number = CFRef<CFNumberRef>::Adopt(message.GetParamNumberCopy(name));
    CFRef<CFArrayRef> values = CFRef<CFArrayRef>::Adopt(message.GetParamAsArrayCopy(name));
    if (!values || CFArrayGetCount(values) == 0) return false;  // a stored parameter has a value
    (void)message.GetParamInt(name);
    (void)message.GetParamDouble(name);
  }
  return true;
}

inline bool Same(CFTypeRef a, CFTypeRef b) { return a == b || (a != nullptr && b != nullptr && CFEqual(a, b)); }

inline Outcome Check(const uint8_t* bytes, size_t size) {
  if (size == 0) return kRefused;
  const HTTPMessageType type = (bytes[0] & 1) != 0 ? kHTTPMessageResponse : kHTTPMessageRequest;
  CFRef<CFDataRef> input = CFRef<CFDataRef>::Adopt(CFDataCreate(nullptr, bytes + 1, static_cast<CFIndex>(size - 1)));
  CoreRef<CBaseStreamMemory> source = StreamOver(input);
  if (!source) return kBroken;
  CoreRef<CHTTPMessage> message = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(type));
  if (message->Read(source.get()) != kVelmNoErr) return kRefused;

  CFDictionaryRef content = message->GetResponse();
  if (content != nullptr && CFGetTypeID(content) != CFDictionaryGetTypeID()) return kBroken;
  if (CBaseResponse* record = message->GetBaseResponse()) (void)record->GetResult();
  if (!TouchParameters(*message.get())) return kBroken;
  CFStringRef verb = nullptr, object = nullptr;
  message->GetVerbAndObject(verb, object);

  CoreRef<CBaseStreamMemory> written = CoreRef<CBaseStreamMemory>::Adopt(new CBaseStreamMemory());
  if (written->Open() != kVelmNoErr) return kBroken;
  const VelmErrorStatus status = message->Write(written.get());
  if (status == kVelmErrCorruptData) {
    // Each byte read writes back as at most three (an escaped byte of a value), and the
    // start line gains at most " HTTP/1.1": a shorter input cannot make a line too long.
    const bool couldBeTooLong = type == kHTTPMessageRequest && 3 * (size - 1) + 9 >= CBaseStream::kMaxLineLength;
    return couldBeTooLong && CFDataGetLength(written->GetData()) == 0 ? kNotWritten : kBroken;
  }
  if (status != kVelmNoErr) return kBroken;
  CoreRef<CBaseStreamMemory> back = StreamOver(written->GetData());
  CoreRef<CHTTPMessage> again = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(type));
  if (!back || again->Read(back.get()) != kVelmNoErr) return kBroken;
  if (type == kHTTPMessageResponse) return again->GetResponseCode() == message->GetResponseCode() ? kAccepted : kBroken;
  return Same(again->GetMethod(), message->GetMethod()) && Same(again->GetUri(), message->GetUri()) &&
                 Same(again->GetParams(), message->GetParams())
             ? kAccepted
             : kBroken;
}

}  // namespace VelmHTTPMessageCheck
