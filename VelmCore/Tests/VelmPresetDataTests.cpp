/*
 * Checks the two ways VelmPresetData holds a Core Foundation dictionary. A default-constructed
 * object owns its own dictionary, and its copy is a separate dictionary. One built on a caller's
 * mutable dictionary writes straight into it, and the value stays after the wrapper is gone. One
 * built on an immutable dictionary exposes no mutable dictionary: it can be read, but a write is
 * only logged as an event.
 */
#include "VelmCore/VelmPresetData.h"

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "PresetTestSupport.h"

namespace velm_preset_data_tests {
namespace {

using PresetTest::NewDictionary;
using PresetTest::Text;

TEST(VelmPresetData, OwnedDictionaryCarriesStrings) {
  VelmPresetData data;
  ASSERT_NE(data.getPresetData(), nullptr);
  EXPECT_EQ(Text(data.getVelmStringValue(CFSTR("k"), VelmString("fallback"))), "fallback");
  data.setVelmStringValue(CFSTR("k"), VelmString("value"));
  EXPECT_EQ(Text(data.getVelmStringValue(CFSTR("k"), VelmString("fallback"))), "value");
  data.setIntValue(CFSTR("n"), 3);
  // A key that holds a number, not a string, reads as the fallback, just like a missing key.
  EXPECT_EQ(Text(data.getVelmStringValue(CFSTR("n"), VelmString("not text"))), "not text");

  auto copy = CFRef<CFMutableDictionaryRef>::Adopt(data.copyPresetData());
  ASSERT_TRUE(copy);
  EXPECT_NE(copy.get(), data.getPresetData());
  EXPECT_TRUE(CFEqual(copy.get(), data.getPresetData()));
  CFDictionaryRemoveAllValues(copy);
  // Two entries, "k" and "n", remain in the original after the copy is emptied.
  EXPECT_EQ(CFDictionaryGetCount(data.getPresetData()), 2) << "the copy is independent";
}

TEST(VelmPresetData, WrappersReadAndWriteInPlace) {
  auto dict = NewDictionary();
  {
    VelmPresetData writable(dict.get());
    EXPECT_EQ(writable.getPresetData(), dict.get());
    writable.setVelmStringValue(CFSTR("name"), VelmString("x"));
  }
  EXPECT_TRUE(CFEqual(CFDictionaryGetValue(dict, CFSTR("name")), CFSTR("x"))) << "kept after the wrapper ends";

  LogCapture log;
  // The cast selects the constructor for an immutable dictionary, which is expected to return null
  // from getPresetData and refuse writes.
  VelmPresetData readOnly(static_cast<CFDictionaryRef>(dict.get()));
  EXPECT_EQ(readOnly.getPresetData(), nullptr);
  EXPECT_EQ(Text(readOnly.getVelmStringValue(CFSTR("name"), VelmString(""))), "x");
  readOnly.setVelmStringValue(CFSTR("name"), VelmString("y"));
  EXPECT_TRUE(CFEqual(CFDictionaryGetValue(dict, CFSTR("name")), CFSTR("x")));
  EXPECT_NE(log.All().find("Event (1003)"), std::string::npos);
}

}  // namespace
}  // namespace velm_preset_data_tests
