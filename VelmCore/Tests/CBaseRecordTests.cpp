/*
 * Checks CBaseRecord, a record of named CoreFoundation values kept in a dictionary, and
 * CBaseResponse, which adds named accessors over those fields. The typed setters and getters read
 * back what was set, while missing or non-number fields come back as zero or null. A record built
 * over a dictionary it does not own copies it before its first change. SetFields merges another
 * dictionary into the record, and an entry with the same key replaces the old value.
 */
#include "VelmCore/CBaseRecord.h"

#include <CoreFoundation/CFRef.h>
#include <gtest/gtest.h>

#include "VelmCore/CBaseResponse.h"

namespace {

// A fresh empty dictionary that retains its CF keys and values; Adopt takes over the create
// reference so the caller releases nothing.
CFRef<CFMutableDictionaryRef> Dictionary() {
  return CFRef<CFMutableDictionaryRef>::Adopt(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
}

TEST(CBaseRecord, TypedFieldsReadBackAndMissingFieldsAreZero) {
  CBaseRecord record;
  record.SetField(CFSTR("int"), -7);
  record.SetField(CFSTR("unsigned"), 4000000000u);
  record.SetField(CFSTR("double"), 2.25);
  record.SetField(CFSTR("text"), CFSTR("t"));
  // Five fields are set but the count below is four, so a null value stores no entry.
  record.SetField(CFSTR("null"), static_cast<CFTypeRef>(nullptr));
  EXPECT_EQ(record.GetFieldCount(), 4);
  EXPECT_EQ(record.GetFieldInt(CFSTR("int")), -7);
  EXPECT_DOUBLE_EQ(record.GetFieldDouble(CFSTR("double")), 2.25);
  SInt64 big = 0;
  // 4000000000 does not fit in a signed 32-bit integer, so it is read back as SInt64 to show
  // nothing was truncated.
  CFNumberGetValue(static_cast<CFNumberRef>(record.GetField(CFSTR("unsigned"))), kCFNumberSInt64Type, &big);
  EXPECT_EQ(big, 4000000000LL);
  EXPECT_EQ(record.GetFieldInt(CFSTR("missing")), 0);
  EXPECT_EQ(record.GetFieldDouble(CFSTR("missing")), 0.0);
  EXPECT_EQ(record.GetFieldInt(CFSTR("text")), 0);  // not a number
  EXPECT_EQ(record.GetField(CFSTR("missing")), nullptr);
}

TEST(CBaseRecord, ANonEditableRecordSharesItsDictionaryUntilChanged) {
  CFRef<CFMutableDictionaryRef> given = Dictionary();
  CFDictionarySetValue(given, CFSTR("a"), CFSTR("1"));
  CBaseRecord shared(given, false);
  EXPECT_EQ(shared.GetFields(), given.get());
  shared.SetField(CFSTR("b"), CFSTR("2"));
  EXPECT_NE(shared.GetFields(), given.get());
  EXPECT_EQ(CFDictionaryGetCount(given), 1);  // the giver's dictionary is untouched
  EXPECT_EQ(shared.GetFieldCount(), 2);

  // With true the record copies at construction, so even its first change leaves the giver's
  // dictionary at one entry.
  CBaseRecord copied(given, true);
  EXPECT_NE(copied.GetFields(), given.get());
  copied.SetField(CFSTR("c"), CFSTR("3"));
  EXPECT_EQ(CFDictionaryGetCount(given), 1);

  // A record given no dictionary still accepts fields.
  CBaseRecord empty(nullptr, false);
  empty.SetField(CFSTR("x"), 1);
  EXPECT_EQ(empty.GetFieldInt(CFSTR("x")), 1);
}

TEST(CBaseRecord, SetFieldsCopiesEveryEntry) {
  CFRef<CFMutableDictionaryRef> more = Dictionary();
  CFDictionarySetValue(more, CFSTR("a"), CFSTR("new"));
  CFDictionarySetValue(more, CFSTR("b"), kCFBooleanTrue);
  CBaseRecord record;
  record.SetField(CFSTR("a"), CFSTR("old"));
  record.SetField(CFSTR("c"), 3);
  // "a" is overwritten, "b" is added and "c" is kept, which gives three fields.
  record.SetFields(more);
  EXPECT_EQ(record.GetFieldCount(), 3);
  EXPECT_TRUE(CFEqual(record.GetField(CFSTR("a")), CFSTR("new")));
}

TEST(CBaseResponse, NamedFields) {
  CBaseResponse response;
  EXPECT_EQ(response.GetResult(), 0);
  EXPECT_EQ(response.GetConnectionID(), nullptr);
  response.SetResult(-6969);
  response.SetConnectionID(CFSTR("connection-id-2"));
  response.SetAPIVersion(3);
  EXPECT_EQ(response.GetResult(), -6969);
  EXPECT_TRUE(CFEqual(response.GetConnectionID(), CFSTR("connection-id-2")));
  EXPECT_EQ(response.GetAPIVersion(), 3);
  // kBaseResponseResult names the same field as the literal key "result".
  EXPECT_TRUE(CFEqual(response.GetField(CFSTR("result")), response.GetField(kBaseResponseResult)));
  EXPECT_NE(response.GetField(CFSTR("api-version")), nullptr);
  EXPECT_NE(response.GetField(CFSTR("connection-id")), nullptr);
}

}  // namespace
