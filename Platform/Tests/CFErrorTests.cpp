#include <gtest/gtest.h>

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <string>

namespace cf_error_tests {
namespace {

std::string Text(CFStringRef str) {
  char buffer[512] = {};
  if (str == nullptr || !CFStringGetCString(str, buffer, sizeof buffer, kCFStringEncodingUTF8)) return "<none>";
  return buffer;
}

// Returns an owned one-pair dictionary; callers pass it straight to CFErrorCreate or keep it in a
// table row.
CFRef<CFDictionaryRef> Info(CFStringRef key, CFTypeRef value) {
  const void* keys[] = {key};
  const void* values[] = {value};
  return CFRef<CFDictionaryRef>::Adopt(
      CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
}

}  // namespace

TEST(CFError, DescriptionsPreferTheLocalizedDescription) {
  struct Case {
    const char* name;
    CFStringRef domain;
    CFIndex code;
    CFRef<CFDictionaryRef> userInfo;
    const char* expected;
  };
  // The fallback sentence uses the domain's string value and the signed code, as in error -43. It
  // applies when the localized description is absent or is not a string.
  const Case cases[] = {
      {"no user info", kCFErrorDomainPOSIX, 2, nullptr, "The operation couldn't be completed. (NSPOSIXErrorDomain error 2.)"},
      {"negative code", CFSTR("com.example.domain"), -43, nullptr,
       "The operation couldn't be completed. (com.example.domain error -43.)"},
      {"localized description", kCFErrorDomainCocoa, 4, Info(kCFErrorLocalizedDescriptionKey, CFSTR("File missing.")),
       "File missing."},
      {"other keys only", kCFErrorDomainOSStatus, 7, Info(kCFErrorFilePathKey, CFSTR("/tmp/x")),
       "The operation couldn't be completed. (NSOSStatusErrorDomain error 7.)"},
      {"non-string description", kCFErrorDomainPOSIX, 1, Info(kCFErrorLocalizedDescriptionKey, kCFBooleanTrue),
       "The operation couldn't be completed. (NSPOSIXErrorDomain error 1.)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto error = CFRef<CFErrorRef>::Adopt(CFErrorCreate(nullptr, c.domain, c.code, c.userInfo));
    ASSERT_TRUE(error);
    auto description = CFRef<CFStringRef>::Adopt(CFErrorCopyDescription(error));
    EXPECT_EQ(Text(description), c.expected);
    EXPECT_EQ(CFErrorGetCode(error), c.code);
    // CFEqual is used so the check does not depend on the error keeping the same string object.
    EXPECT_TRUE(CFEqual(CFErrorGetDomain(error), c.domain));
    EXPECT_EQ(CFGetTypeID(error), CFErrorGetTypeID());
  }
}

TEST(CFError, UserInfoIsCopiedAndNeverNull) {
  auto info = CFRef<CFMutableDictionaryRef>::Adopt(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  CFDictionarySetValue(info, kCFErrorLocalizedFailureReasonKey, CFSTR("Disk full."));
  auto error = CFRef<CFErrorRef>::Adopt(CFErrorCreate(nullptr, kCFErrorDomainPOSIX, 28, info));
  // This change comes after creation, so the error's user info still has one entry.
  CFDictionarySetValue(info, kCFErrorLocalizedDescriptionKey, CFSTR("changed later"));
  auto copied = CFRef<CFDictionaryRef>::Adopt(CFErrorCopyUserInfo(error));
  EXPECT_EQ(CFDictionaryGetCount(copied), 1);
  auto reason = CFRef<CFStringRef>::Adopt(CFErrorCopyFailureReason(error));
  EXPECT_EQ(Text(reason), "Disk full.");

  auto bare = CFRef<CFErrorRef>::Adopt(CFErrorCreate(nullptr, kCFErrorDomainPOSIX, 1, nullptr));
  // Without user info, the error still returns an empty dictionary, but no failure reason.
  auto empty = CFRef<CFDictionaryRef>::Adopt(CFErrorCopyUserInfo(bare));
  ASSERT_TRUE(empty);
  EXPECT_EQ(CFDictionaryGetCount(empty), 0);
  EXPECT_EQ(CFErrorCopyFailureReason(bare), nullptr);
  // A null domain makes creation fail with null.
  EXPECT_EQ(CFErrorCreate(nullptr, nullptr, 1, nullptr), nullptr);
}

TEST(CFError, ObjectDescriptionNamesDomainAndCode) {
  auto error = CFRef<CFErrorRef>::Adopt(
      CFErrorCreate(nullptr, kCFErrorDomainPOSIX, 13, Info(kCFErrorLocalizedDescriptionKey, CFSTR("Permission denied"))));
  auto description = CFRef<CFStringRef>::Adopt(CFCopyDescription(error));
  const std::string shown = Text(description);
  // Each part is looked for as a substring, leaving the rest of the layout open.
  EXPECT_NE(shown.find("NSPOSIXErrorDomain"), std::string::npos) << shown;
  EXPECT_NE(shown.find("13"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Permission denied"), std::string::npos) << shown;
}

TEST(CFError, ConstantNames) {
  struct Case {
    CFStringRef constant;
    const char* text;
  };
  const Case cases[] = {
      {kCFErrorDomainPOSIX, "NSPOSIXErrorDomain"},
      {kCFErrorDomainOSStatus, "NSOSStatusErrorDomain"},
      {kCFErrorDomainCocoa, "NSCocoaErrorDomain"},
      {kCFErrorLocalizedDescriptionKey, "NSLocalizedDescription"},
      {kCFErrorLocalizedFailureReasonKey, "NSLocalizedFailureReason"},
      {kCFErrorDescriptionKey, "NSDescription"},
      {kCFErrorUnderlyingErrorKey, "NSUnderlyingError"},
      {kCFErrorFilePathKey, "NSFilePath"},
  };
  // Each constant must read as the listed string; the domain names also appear in the fallback
  // descriptions above.
  for (const Case& c : cases) EXPECT_EQ(Text(c.constant), c.text);
}
}  // namespace cf_error_tests
