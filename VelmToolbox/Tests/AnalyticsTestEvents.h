#pragma once
// Analytics tests: the events a local test server received, decoded from the client's
// protobuf batches, and a file URL for a folder.
#include <CoreFoundation/CFRef.h>

#include <map>
#include <string>
#include <vector>

#include "CrashClient/CrashClient.h"
#include "CrashClient/CrashClientReport.pb-c.h"
#include "TestHttpServer.h"

namespace VelmToolboxTest {

struct SentEvent {
  std::string name;
  std::map<std::string, std::string> properties;
};

// Every event POSTed to the server's "/events" so far, in order, after the client's
// transport has finished; "System" events are left out unless asked for.
inline std::vector<SentEvent> SentEvents(VelmTest::HttpTestServer& server, bool withSystem = false) {
  std::vector<SentEvent> events;
  if (!CrashClient::shared().flush(20000)) return events;
  for (const VelmTest::HttpRecordedRequest& request : server.Requests()) {
    if (request.path != "/events") continue;
    VelmCrashClient__EventBatch* batch = velm_crash_client__event_batch__unpack(
        nullptr, request.body.size(), reinterpret_cast<const uint8_t*>(request.body.data()));
    if (batch == nullptr) continue;
    for (size_t i = 0; i < batch->n_events; ++i) {
      SentEvent event{batch->events[i]->name, {}};
      for (size_t p = 0; p < batch->events[i]->n_properties; ++p) {
        event.properties[batch->events[i]->properties[p]->key] = batch->events[i]->properties[p]->value;
      }
      if (withSystem || event.name != "System") events.push_back(std::move(event));
    }
    velm_crash_client__event_batch__free_unpacked(batch, nullptr);
  }
  return events;
}

inline CFRef<CFURLRef> FolderUrl(const std::string& path) {
  const CFRef<CFStringRef> text =
      CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8));
  return CFRef<CFURLRef>::Adopt(CFURLCreateWithFileSystemPath(nullptr, text, kCFURLPOSIXPathStyle, true));
}

// A CFDictionary of text keys and values.
inline CFRef<CFDictionaryRef> TextDictionary(const std::map<std::string, std::string>& entries) {
  CFRef<CFMutableDictionaryRef> dictionary = CFRef<CFMutableDictionaryRef>::Adopt(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  for (const auto& [key, value] : entries) {
    const CFRef<CFStringRef> k =
        CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, key.c_str(), kCFStringEncodingUTF8));
    const CFRef<CFStringRef> v =
        CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, value.c_str(), kCFStringEncodingUTF8));
    CFDictionarySetValue(dictionary, k.get(), v.get());
  }
  return CFRef<CFDictionaryRef>(dictionary.get());
}

}  // namespace VelmToolboxTest
