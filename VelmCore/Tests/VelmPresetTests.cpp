/*
 * Tests the VelmPreset base class through the LevelPreset test subclass. Accessors keep a preset's
 * shared values in its own dictionary. Reading a dictionary merges into the current values: a
 * nested presetCommonData dictionary wins over top-level keys, while the subclass reads its own
 * keys from the whole dictionary. addModuleData stores the preset's dictionary in a target under
 * presetCommonData, which lets raw XML data round trip. The last tests pin the codes returned for
 * unusable data and for the base's image step.
 */
#include "VelmCore/VelmPreset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "LogCapture.h"
#include "PresetTestSupport.h"
#include "VelmCore/VelmUtilsPropertyList.h"

namespace velm_preset_tests {
namespace {

using PresetTest::LevelPreset;
using PresetTest::NewDictionary;
using PresetTest::SetInt;
using PresetTest::Text;

TEST(VelmPreset, NewPresetReadsTheDefaults) {
  LevelPreset preset;
  EXPECT_EQ(Text(preset.name()), "");
  EXPECT_EQ(Text(preset.author()), "");
  EXPECT_EQ(Text(preset.description()), "");
  EXPECT_FALSE(preset.isFactoryPreset());
  EXPECT_FALSE(preset.freePreset());
  EXPECT_EQ(preset.customSortOrder(), 0);
  EXPECT_EQ(preset.properties(), 0);
  ASSERT_NE(preset.presetData(), nullptr);
  EXPECT_EQ(CFDictionaryGetCount(preset.presetData()), 0);
}

TEST(VelmPreset, AccessorsWriteTheSharedKeys) {
  LevelPreset preset;
  preset.setName(VelmString("Warm"));
  preset.setAuthor(VelmString("Ann"));
  preset.setDescription(VelmString("soft"));
  preset.setFactoryPreset(true);
  preset.setCustomSortOrder(-3);
  preset.setFreePreset(true);
  preset.setProperties(0x11);
  // Each setter lands under a fixed key; booleans are stored as the shared true and false
  // constants.
  CFDictionaryRef data = preset.presetData();
  EXPECT_TRUE(CFEqual(CFDictionaryGetValue(data, CFSTR("presetName")), CFSTR("Warm")));
  EXPECT_TRUE(CFEqual(CFDictionaryGetValue(data, CFSTR("author")), CFSTR("Ann")));
  EXPECT_TRUE(CFEqual(CFDictionaryGetValue(data, CFSTR("description")), CFSTR("soft")));
  EXPECT_EQ(CFDictionaryGetValue(data, CFSTR("isFactoryPreset")), kCFBooleanTrue);
  EXPECT_EQ(CFDictionaryGetValue(data, CFSTR("free")), kCFBooleanTrue);
  EXPECT_EQ(Text(preset.name()), "Warm");
  EXPECT_TRUE(preset.isFactoryPreset());
  EXPECT_EQ(preset.customSortOrder(), -3);
  EXPECT_EQ(preset.properties(), 0x11);
}

TEST(VelmPreset, NestedCommonDataWinsOverTopLevelKeys) {
  auto dict = NewDictionary();
  auto common = NewDictionary();
  CFDictionarySetValue(common, CFSTR("presetName"), CFSTR("A"));
  SetInt(common, CFSTR("sortOrder"), 4);
  CFDictionarySetValue(dict, CFSTR("presetCommonData"), common.get());
  CFDictionarySetValue(dict, CFSTR("presetName"), CFSTR("B"));
  SetInt(dict, CFSTR("level"), 9);
  LevelPreset preset;
  // Both dictionaries hold presetName, and the nested "A" is expected to win over the top-level
  // "B".
  preset.initWithPresetData(dict);
  EXPECT_EQ(Text(preset.name()), "A");
  EXPECT_EQ(preset.customSortOrder(), 4);
  EXPECT_EQ(preset.level, 9) << "the module reads its own keys from the whole dictionary";
}

TEST(VelmPreset, ReadingMergesAndNeverResets) {
  LevelPreset preset;
  preset.setFactoryPreset(true);
  preset.setCustomSortOrder(7);
  preset.setProperties(3);
  preset.setAuthor(VelmString("kept"));

  auto dict = NewDictionary();
  CFDictionarySetValue(dict, CFSTR("isFactoryPreset"), kCFBooleanFalse);
  SetInt(dict, CFSTR("sortOrder"), 0);
  SetInt(dict, CFSTR("properties"), 0);
  CFDictionarySetValue(dict, CFSTR("free"), kCFBooleanTrue);
  SetInt(dict, CFSTR("description"), 5);  // not a string: ignored
  // Reading only adds: false flags and zero numbers leave the values already set, and a "free" of
  // true turns the flag on.
  preset.initWithPresetData(dict);

  EXPECT_TRUE(preset.isFactoryPreset());
  EXPECT_EQ(preset.customSortOrder(), 7);
  EXPECT_EQ(preset.properties(), 3);
  EXPECT_EQ(Text(preset.author()), "kept");
  // The description holds a number, not a string, so it is ignored and the default empty text
  // stays.
  EXPECT_EQ(Text(preset.description()), "");
  EXPECT_TRUE(preset.freePreset());
}

TEST(VelmPreset, AddModuleDataSharesTheOwnDictionary) {
  LevelPreset preset;
  auto target = NewDictionary();
  preset.addModuleData(target);
  ASSERT_EQ(CFDictionaryGetCount(target), 1);
  // The same dictionary object is stored, not a copy, so the test compares pointers.
  EXPECT_EQ(CFDictionaryGetValue(target, CFSTR("presetCommonData")), preset.presetData());
  preset.setName(VelmString("later"));
  auto common = static_cast<CFDictionaryRef>(CFDictionaryGetValue(target, CFSTR("presetCommonData")));
  // Because the dictionary is shared, a change made after the call shows up in the target.
  EXPECT_TRUE(CFEqual(CFDictionaryGetValue(common, CFSTR("presetName")), CFSTR("later")));

  // Adding a dictionary to itself is refused, so no key is added.
  preset.addModuleData(preset.presetData());  // would be a cycle
  EXPECT_FALSE(CFDictionaryContainsKey(preset.presetData(), CFSTR("presetCommonData")));
}

TEST(VelmPreset, AddModuleDataRoundTripsThroughRawData) {
  LevelPreset original;
  original.setName(VelmString("Round"));
  original.setCustomSortOrder(12);
  auto stored = NewDictionary();
  SetInt(stored, CFSTR("level"), 2);
  original.addModuleData(stored);
  // Serialises the target, which holds "level" at the top and the preset's own values under
  // presetCommonData.
  auto xml = CFRef<CFDataRef>::Adopt(VelmUtilsCreateXMLData(nullptr, stored));
  ASSERT_TRUE(xml);

  LevelPreset copy;
  // Zero means success, and the nested values are read back into the new preset.
  EXPECT_EQ(copy.initWithPresetRawData(xml), 0);
  EXPECT_EQ(Text(copy.name()), "Round");
  EXPECT_EQ(copy.customSortOrder(), 12);
  EXPECT_EQ(copy.level, 2) << "the module's override runs";
}

TEST(VelmPreset, UnusableRawDataAnswers1002AndChangesNothing) {
  // One is not a property list at all; the other parses but has an array, not a dictionary, at its
  // root.
  const char* cases[] = {"not a property list", "<plist version=\"1.0\"><array><string>x</string></array></plist>"};
  for (const char* text : cases) {
    LogCapture log;
    LevelPreset preset;
    preset.setName(VelmString("same"));
    auto data = CFRef<CFDataRef>::Adopt(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text), static_cast<CFIndex>(std::strlen(text))));
    // 1002 is the code the test expects, and the name and the subclass's default level of -1 stay
    // untouched.
    EXPECT_EQ(preset.initWithPresetRawData(data), 1002) << text;
    EXPECT_EQ(Text(preset.name()), "same");
    EXPECT_EQ(preset.level, -1);
    EXPECT_NE(log.All().find("Event (1002)"), std::string::npos) << log.All();
  }
  LevelPreset preset;
  // Null data gives the same code.
  EXPECT_EQ(preset.initWithPresetRawData(nullptr), 1002);
}

TEST(VelmPreset, BaseAppliesNothing) {
  LevelPreset preset;
  // The base step returns 1025 for the test subclass.
  EXPECT_EQ(preset.applyToImage(nullptr, nullptr, 0, nullptr, nullptr, _VelmRect{0, 0, 1, 1}, 0), 1025);
  // Base initialisation adds no keys to the preset's dictionary.
  preset.initializePresetData();
  EXPECT_EQ(CFDictionaryGetCount(preset.presetData()), 0);
}

}  // namespace
}  // namespace velm_preset_tests
