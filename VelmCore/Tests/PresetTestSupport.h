#pragma once
// Test helpers of the preset suites: a minimal preset class and its factory, and texts
// printable in assertions.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <deque>
#include <string>
#include <vector>

#include "VelmCore/VelmPreset.h"
#include "VelmCore/VelmPresetFactory.h"
#include "VelmCore/VelmString.h"
#include "VelmCore/VelmUtilsStrings.h"

namespace PresetTest {

// A module preset with one key of its own, "level", read after the shared keys.
class LevelPreset : public VelmPreset {
 public:
  void initWithPresetData(CFMutableDictionaryRef dict) override {
    VelmPreset::initWithPresetData(dict);
    level = VelmDictionary(static_cast<CFDictionaryRef>(dict)).getIntValue(CFSTR("level"), -1);
  }
  void deletePreset() override { delete this; }
  int level = -1;
};

class LevelFactory : public VelmPresetFactory {
 public:
  VelmPreset* createPreset() override {
    ++made;
    return refuse ? nullptr : new LevelPreset();
  }
  bool refuse = false;
  int made = 0;
};

inline std::string Text(const VelmString& s) { return VelmUtilsCFStringToStdString(s.toCFString()); }

inline std::vector<std::string> Texts(const std::deque<VelmString>& list) {
  std::vector<std::string> out;
  for (const VelmString& s : list) out.push_back(Text(s));
  return out;
}

// A new mutable dictionary (one reference, held).
inline CFRef<CFMutableDictionaryRef> NewDictionary() {
  return CFRef<CFMutableDictionaryRef>::Adopt(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
}

inline void SetInt(CFMutableDictionaryRef dict, CFStringRef key, int value) {
  auto number = CFRef<CFNumberRef>::Adopt(CFNumberCreate(nullptr, kCFNumberIntType, &value));
  CFDictionarySetValue(dict, key, number.get());
}

}  // namespace PresetTest
