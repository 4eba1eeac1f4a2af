// libFuzzer target for the HTTP message reader of the local message server. The first byte
// chooses a request (even) or a response (odd); the rest is what a peer sent. Whatever reads
// must give its body, record and parameters without harm, and a message read back from its
// own written form keeps its method, path, parameters and response code.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "VelmCore/CBaseResponse.h"
#include "Base/CBaseStreamMemory.h"
#include "VelmCore/HTTPMessage.h"

namespace {

CoreRef<CBaseStreamMemory> StreamOver(CFDataRef data) {
  CoreRef<CBaseStreamMemory> stream = CoreRef<CBaseStreamMemory>::Adopt(new CBaseStreamMemory(data));
  if (stream->Open() != kVelmNoErr) std::abort();
  return stream;
}

void TouchParameters(const CHTTPMessage& message) {
  CFDictionaryRef params = message.GetParams();
  const CFIndex count = CFDictionaryGetCount(params);
  std::vector<const void*> names(static_cast<size_t>(count));
  CFDictionaryGetKeysAndValues(params, names.data(), nullptr);
  for (const void* raw : names) {
    CFStringRef name = static_cast<CFStringRef>(raw);
    CFRef<CFNumberRef> number = CFRef<CFNumberRef>::Adopt(message.GetParamNumberCopy(name));
    CFRef<CFArrayRef> values = CFRef<CFArrayRef>::Adopt(message.GetParamAsArrayCopy(name));
    if (!values || CFArrayGetCount(values) == 0) std::abort();  // a stored parameter has a value
    (void)message.GetParamInt(name);
    (void)message.GetParamDouble(name);
  }
}

bool Same(CFTypeRef a, CFTypeRef b) { return a == b || (a != nullptr && b != nullptr && CFEqual(a, b)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size == 0) return 0;
  const HTTPMessageType type = (bytes[0] & 1) != 0 ? kHTTPMessageResponse : kHTTPMessageRequest;
  CFRef<CFDataRef> input = CFRef<CFDataRef>::Adopt(CFDataCreate(nullptr, bytes + 1, static_cast<CFIndex>(size - 1)));
  CoreRef<CHTTPMessage> message = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(type));
  if (message->Read(StreamOver(input).get()) != kVelmNoErr) return 0;

  CFDictionaryRef content = message->GetResponse();
  if (content != nullptr && CFGetTypeID(content) != CFDictionaryGetTypeID()) std::abort();
  if (CBaseResponse* record = message->GetBaseResponse()) (void)record->GetResult();
  TouchParameters(*message.get());
  CFStringRef verb = nullptr, object = nullptr;
  message->GetVerbAndObject(verb, object);

  CoreRef<CBaseStreamMemory> written = CoreRef<CBaseStreamMemory>::Adopt(new CBaseStreamMemory());
  if (written->Open() != kVelmNoErr || message->Write(written.get()) != kVelmNoErr) std::abort();
  CoreRef<CHTTPMessage> again = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(type));
  if (again->Read(StreamOver(written->GetData()).get()) != kVelmNoErr) std::abort();
  if (type == kHTTPMessageResponse) {
    if (again->GetResponseCode() != message->GetResponseCode()) std::abort();
  } else if (!Same(again->GetMethod(), message->GetMethod()) || !Same(again->GetUri(), message->GetUri()) ||
             !Same(again->GetParams(), message->GetParams())) {
    std::abort();
  }
  return 0;
}
