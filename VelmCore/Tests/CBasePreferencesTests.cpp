/*
 * Checks that CBasePreferences keeps app values per identifier and writes them on Synchronize to a
 * plist file under XDG_CONFIG_HOME. It also checks that objects sharing an identifier see each
 * other's values, that a null value removes a key, and that nothing is stored until an identifier
 * is set.
 */
#include "Base/CBasePreferences.h"

#include <CoreFoundation/CFRef.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "TestRoot.h"

namespace {

std::string PreferencesFile(const char* identifier) {
  // Path the tests expect for an identifier's store:
  // $XDG_CONFIG_HOME/Velm/Preferences/<identifier>.plist.
  return std::string(std::getenv("XDG_CONFIG_HOME")) + "/Velm/Preferences/" + identifier + ".plist";
}

TEST(CBasePreferences, ValuesReachTheStoreOfTheIdentifier) {
  CBasePreferences prefs;
  EXPECT_EQ(prefs.SetLocation(nullptr, CFSTR("com.velm.presets-test")), 0);
  prefs.SetAppValue(CFSTR("answer"), CFSTR("yes"));
  auto value = CFRef<CFPropertyListRef>::Adopt(prefs.CopyAppValue(CFSTR("answer")));
  ASSERT_TRUE(value);
  EXPECT_TRUE(CFEqual(value.get(), CFSTR("yes")));
  // Synchronize writes the store to its file, so the value can be found there as XML.
  EXPECT_TRUE(prefs.Synchronize());
  EXPECT_NE(VelmTest::ReadFile(PreferencesFile("com.velm.presets-test")).find("<string>yes</string>"),
            std::string::npos);

  // Another object of the same identifier sees the value; null removes it.
  CBasePreferences again;
  again.SetLocation(nullptr, CFSTR("com.velm.presets-test"));
  auto seen = CFRef<CFPropertyListRef>::Adopt(again.CopyAppValue(CFSTR("answer")));
  EXPECT_TRUE(seen && CFEqual(seen.get(), CFSTR("yes")));
  again.SetAppValue(CFSTR("answer"), nullptr);
  // After removal CopyAppValue returns null.
  EXPECT_EQ(again.CopyAppValue(CFSTR("answer")), nullptr);
  EXPECT_TRUE(again.Synchronize());
}

TEST(CBasePreferences, WithoutIdentifierNothingIsStored) {
  CBasePreferences prefs;
  prefs.SetAppValue(CFSTR("k"), CFSTR("v"));
  EXPECT_EQ(prefs.CopyAppValue(CFSTR("k")), nullptr);
  // Synchronize reports failure when no identifier has been set.
  EXPECT_FALSE(prefs.Synchronize());
  // A new identifier replaces the old one.
  prefs.SetLocation(nullptr, CFSTR("com.velm.first"));
  prefs.SetLocation(nullptr, CFSTR("com.velm.second"));
  prefs.SetAppValue(CFSTR("k"), CFSTR("v"));
  EXPECT_TRUE(prefs.Synchronize());
  EXPECT_NE(VelmTest::ReadFile(PreferencesFile("com.velm.second")).find("<key>k</key>"), std::string::npos);
  // The replaced identifier's file is expected to read as empty because nothing was written there.
  EXPECT_EQ(VelmTest::ReadFile(PreferencesFile("com.velm.first")), "");
}

}  // namespace
