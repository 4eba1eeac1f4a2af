/*
 * Tests the typed accessors over CF dictionaries and arrays: numbers stored with fixed CFNumber
 * types, CF objects stored without copying, geometry records stored as raw CFData bytes, integer
 * keys, dictionary equality, and callbacks that keep CBaseCore objects alive inside CF containers.
 * Each fixture test starts from a fresh dictionary made by VelmUtilsCFDictionaryCreateMutable2.
 * Values are often checked twice, through the matching getter and by inspecting what the
 * dictionary really holds. The getters shown fall back to zero, false or null when the dictionary,
 * the key or the stored kind does not fit.
 */
#include "VelmCore/VelmUtilsValues.h"

#include <CoreFoundation/CFRef.h>
#include <gtest/gtest.h>

#include <cstring>

#include "VelmCore/CBaseCore.h"

namespace {

class VelmUtilsValuesTest : public ::testing::Test {
 protected:
  // Rebuilt for every test, so no value carries over from one test into the next.
  CFRef<CFMutableDictionaryRef> dict = CFRef<CFMutableDictionaryRef>::Adopt(VelmUtilsCFDictionaryCreateMutable2());
};

// Assumes the stored value is a CFNumber, so it is used only on keys set through the number
// setters.
CFNumberType StoredType(CFDictionaryRef dict, CFStringRef key) {
  return CFNumberGetType(static_cast<CFNumberRef>(CFDictionaryGetValue(dict, key)));
}

TEST_F(VelmUtilsValuesTest, NumbersRoundTripWithTheirFixedTypes) {
  VelmUtilsCFDictionarySetValueBool(dict, CFSTR("bool"), true);
  VelmUtilsCFDictionarySetValueInt(dict, CFSTR("int"), -42);
  // 1 << 40 needs more than 32 bits, so the getter must read the full 64-bit value.
  VelmUtilsCFDictionarySetValueLongLong(dict, CFSTR("ll"), 1LL << 40);
  VelmUtilsCFDictionarySetValueFloat(dict, CFSTR("float"), 1.5f);
  VelmUtilsCFDictionarySetValueDouble(dict, CFSTR("double"), 0.1);
  int local = 0;
  // The pointer is stored as a number and must read back as the same address.
  VelmUtilsCFDictionarySetValuePointer(dict, CFSTR("ptr"), &local);

  EXPECT_TRUE(VelmUtilsCFDictionaryGetValueBool(dict, CFSTR("bool")));
  EXPECT_EQ(VelmUtilsCFDictionaryGetValueInt(dict, CFSTR("int")), -42);
  EXPECT_EQ(VelmUtilsCFDictionaryGetValueLongLong(dict, CFSTR("ll")), 1LL << 40);
  EXPECT_EQ(VelmUtilsCFDictionaryGetValueFloat(dict, CFSTR("float")), 1.5f);
  EXPECT_EQ(VelmUtilsCFDictionaryGetValueDouble(dict, CFSTR("double")), 0.1);
  EXPECT_EQ(VelmUtilsCFDictionaryGetValuePointer(dict, CFSTR("ptr")), &local);

  // Stored types are fixed per setter: bool as SInt32, long long and pointers as SInt64, float as
  // Float32, and double as Float64.
  EXPECT_EQ(StoredType(dict, CFSTR("bool")), kCFNumberSInt32Type);
  EXPECT_EQ(StoredType(dict, CFSTR("ll")), kCFNumberSInt64Type);
  EXPECT_EQ(StoredType(dict, CFSTR("float")), kCFNumberFloat32Type);
  EXPECT_EQ(StoredType(dict, CFSTR("double")), kCFNumberFloat64Type);
  EXPECT_EQ(StoredType(dict, CFSTR("ptr")), kCFNumberSInt64Type);

  // Setting an existing key replaces its value.
  VelmUtilsCFDictionarySetValueBool(dict, CFSTR("bool"), false);
  EXPECT_FALSE(VelmUtilsCFDictionaryGetValueBool(dict, CFSTR("bool")));
}

TEST_F(VelmUtilsValuesTest, AbsentKeysReadAsNeutralValues) {
  // Each getter tried here gives a neutral value for a missing key: false, 0, null or an all-zero
  // record.
  EXPECT_FALSE(VelmUtilsCFDictionaryGetValueBool(dict, CFSTR("none")));
  EXPECT_EQ(VelmUtilsCFDictionaryGetValueInt(dict, CFSTR("none")), 0);
  EXPECT_EQ(VelmUtilsCFDictionaryGetValueLongLong(dict, CFSTR("none")), 0);
  EXPECT_EQ(VelmUtilsCFDictionaryGetValueDouble(dict, CFSTR("none")), 0.0);
  EXPECT_EQ(VelmUtilsCFDictionaryGetValuePointer(dict, CFSTR("none")), nullptr);
  EXPECT_EQ(VelmUtilsCFDictionaryGetValueCFStringRef(dict, CFSTR("none")), nullptr);
  EXPECT_EQ(VelmUtilsCFDictionaryGetCFDictionary(dict, CFSTR("none")), nullptr);
  const _VelmRect r = VelmUtilsCFDictionaryGetValueVelmRect(dict, CFSTR("none"));
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.height, 0);
  // Null dictionaries and keys are ignored.
  VelmUtilsCFDictionarySetValueInt(nullptr, CFSTR("k"), 1);
  VelmUtilsCFDictionarySetValueInt(dict, nullptr, 1);
  EXPECT_EQ(VelmUtilsCFDictionaryGetValueInt(nullptr, CFSTR("k")), 0);
  // A count of 0 shows the null-key call stored nothing.
  EXPECT_EQ(CFDictionaryGetCount(dict), 0);
}

TEST_F(VelmUtilsValuesTest, ValuesOfAnotherKindReadAsNeutral) {
  VelmUtilsCFDictionarySetValueCFStringRef(dict, CFSTR("s"), CFSTR("7"));
  // A string holding digits is not parsed by the typed number getter, unlike
  // VelmUtilsCFValueGetInt further down, and the dictionary and record getters reject it too.
  EXPECT_EQ(VelmUtilsCFDictionaryGetValueInt(dict, CFSTR("s")), 0);
  EXPECT_EQ(VelmUtilsCFDictionaryGetCFDictionary(dict, CFSTR("s")), nullptr);
  EXPECT_EQ(VelmUtilsCFDictionaryGetValueVelmPoint(dict, CFSTR("s")).x, 0);
  // A CFBoolean, not only a number, reads as a bool.
  CFDictionarySetValue(dict, CFSTR("b"), kCFBooleanTrue);
  EXPECT_TRUE(VelmUtilsCFDictionaryGetValueBool(dict, CFSTR("b")));
}

TEST_F(VelmUtilsValuesTest, ObjectsAreRetainedAndBorrowed) {
  CFRef<CFStringRef> text = CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, "value", kCFStringEncodingUTF8));
  VelmUtilsCFDictionarySetValueCFStringRef(dict, CFSTR("s"), text);
  // The getter hands back the stored object itself, and the dictionary's own reference lifts the
  // retain count to at least 2.
  EXPECT_EQ(VelmUtilsCFDictionaryGetValueCFStringRef(dict, CFSTR("s")), text.get());
  EXPECT_GE(CFGetRetainCount(text), 2);

  const UInt8 bytes[] = {1, 2, 3};
  CFRef<CFDataRef> data = CFRef<CFDataRef>::Adopt(CFDataCreate(nullptr, bytes, 3));
  VelmUtilsCFDictionarySetValueCFDataRef(dict, CFSTR("d"), data);
  // CFData is stored as the same object, not as a copy.
  EXPECT_EQ(CFDictionaryGetValue(dict, CFSTR("d")), data.get());

  CFRef<CFMutableDictionaryRef> inner = CFRef<CFMutableDictionaryRef>::Adopt(VelmUtilsCFDictionaryCreateMutable2());
  VelmUtilsCFDictionarySetCFDictionary(dict, CFSTR("inner"), inner);
  EXPECT_EQ(VelmUtilsCFDictionaryGetCFDictionary(dict, CFSTR("inner")), inner.get());
}

// Checks that the value is CFData of exactly sizeof(T) bytes matching the record's memory; a
// failed ASSERT here ends only this helper, not the calling test.
template <class T>
void ExpectBytes(CFDictionaryRef dict, CFStringRef key, const T& value) {
  CFDataRef data = static_cast<CFDataRef>(CFDictionaryGetValue(dict, key));
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(CFGetTypeID(data), CFDataGetTypeID());
  ASSERT_EQ(CFDataGetLength(data), CFIndex(sizeof(T)));
  EXPECT_EQ(std::memcmp(CFDataGetBytePtr(data), &value, sizeof(T)), 0);
}

TEST_F(VelmUtilsValuesTest, GeometryIsStoredAsRawBytes) {
  const _VelmRect rect = {1, 2, 3, 4};
  VelmUtilsCFDictionarySetValueVelmRect(dict, CFSTR("rect"), rect);
  const _VelmRect back = VelmUtilsCFDictionaryGetValueVelmRect(dict, CFSTR("rect"));
  EXPECT_EQ(back.x, 1);
  EXPECT_EQ(back.y, 2);
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.height, 4);
  ExpectBytes(dict, CFSTR("rect"), rect);
  // Little-endian memory order: x first.
  const UInt8* raw = CFDataGetBytePtr(static_cast<CFDataRef>(CFDictionaryGetValue(dict, CFSTR("rect"))));
  EXPECT_EQ(raw[0], 1);
  EXPECT_EQ(raw[4], 2);

  const _VelmPoint p = {-5, 6};
  const _VelmPointF pf = {0.5f, -1.5f};
  const _VelmVec2 v2 = {7, 8};
  const _VelmVec2F v2f = {7.5f, 8.5f};
  const _VelmVec3 v3 = {1, 2, 3};
  const _VelmVec3F v3f = {1.5f, 2.5f, 3.5f};
  const _VelmVec4 v4 = {1, 2, 3, 4};
  const _VelmVec4F v4f = {1, 2, 3, 4.25f};
  const _VelmRectF rf = {0.25f, 0.5f, 10, 20};
  // Each record type is stored as its own bytes and read back through its matching getter.
  VelmUtilsCFDictionarySetValueVelmPoint(dict, CFSTR("p"), p);
  VelmUtilsCFDictionarySetValueVelmPointF(dict, CFSTR("pf"), pf);
  VelmUtilsCFDictionarySetValueVelmVec2(dict, CFSTR("v2"), v2);
  VelmUtilsCFDictionarySetValueVelmVec2F(dict, CFSTR("v2f"), v2f);
  VelmUtilsCFDictionarySetValueVelmVec3(dict, CFSTR("v3"), v3);
  VelmUtilsCFDictionarySetValueVelmVec3F(dict, CFSTR("v3f"), v3f);
  VelmUtilsCFDictionarySetValueVelmVec4(dict, CFSTR("v4"), v4);
  VelmUtilsCFDictionarySetValueVelmVec4F(dict, CFSTR("v4f"), v4f);
  VelmUtilsCFDictionarySetValueVelmRectF(dict, CFSTR("rf"), rf);
  ExpectBytes(dict, CFSTR("p"), p);
  ExpectBytes(dict, CFSTR("pf"), pf);
  ExpectBytes(dict, CFSTR("v2"), v2);
  ExpectBytes(dict, CFSTR("v2f"), v2f);
  ExpectBytes(dict, CFSTR("v3"), v3);
  ExpectBytes(dict, CFSTR("v3f"), v3f);
  ExpectBytes(dict, CFSTR("v4"), v4);
  ExpectBytes(dict, CFSTR("v4f"), v4f);
  ExpectBytes(dict, CFSTR("rf"), rf);
  EXPECT_EQ(VelmUtilsCFDictionaryGetValueVelmPoint(dict, CFSTR("p")).x, -5);
  EXPECT_EQ(VelmUtilsCFDictionaryGetValueVelmPointF(dict, CFSTR("pf")).y, -1.5f);
  EXPECT_EQ(VelmUtilsCFDictionaryGetValueVelmVec2(dict, CFSTR("v2")).y, 8);
  EXPECT_EQ(VelmUtilsCFDictionaryGetValueVelmVec2F(dict, CFSTR("v2f")).x, 7.5f);
  EXPECT_EQ(VelmUtilsCFDictionaryGetValueVelmVec3(dict, CFSTR("v3")).z, 3);
  EXPECT_EQ(VelmUtilsCFDictionaryGetValueVelmVec3F(dict, CFSTR("v3f")).z, 3.5f);
  EXPECT_EQ(VelmUtilsCFDictionaryGetValueVelmVec4(dict, CFSTR("v4")).w, 4);
  EXPECT_EQ(VelmUtilsCFDictionaryGetValueVelmVec4F(dict, CFSTR("v4f")).w, 4.25f);
  EXPECT_EQ(VelmUtilsCFDictionaryGetValueVelmRectF(dict, CFSTR("rf")).height, 20.0f);
  // A record of another size does not read.
  EXPECT_EQ(VelmUtilsCFDictionaryGetValueVelmRect(dict, CFSTR("v3")).x, 0);
}

TEST_F(VelmUtilsValuesTest, IntegerKeysAndKeyCopies) {
  // The key is a CFNumber holding 12, and a separately built equal CFNumber finds it.
  VelmUtilsCFDictionarySetKeyInt(dict, 12, CFSTR("twelve"));
  CFRef<CFNumberRef> key = CFRef<CFNumberRef>::Adopt(VelmUtilsCFNumberCreateSInt32(12));
  EXPECT_TRUE(CFEqual(CFDictionaryGetValue(dict, key), CFSTR("twelve")));
  VelmUtilsCFDictionarySetValueInt(dict, CFSTR("a"), 1);
  // The key copy is a new mutable array owned by the caller, holding keys of both kinds.
  CFRef<CFMutableArrayRef> keys = CFRef<CFMutableArrayRef>::Adopt(VelmUtilsCFDictionaryGetKeysCopy(dict));
  ASSERT_TRUE(keys);
  EXPECT_EQ(CFArrayGetCount(keys), 2);
  EXPECT_TRUE(CFArrayContainsValue(keys, CFRangeMake(0, 2), key));
  EXPECT_TRUE(CFArrayContainsValue(keys, CFRangeMake(0, 2), CFSTR("a")));
  EXPECT_EQ(VelmUtilsCFDictionaryGetKeysCopy(nullptr), nullptr);
}

TEST(VelmUtilsValues, DictionaryEquality) {
  CFRef<CFMutableDictionaryRef> a = CFRef<CFMutableDictionaryRef>::Adopt(VelmUtilsCFDictionaryCreateMutable2());
  CFRef<CFMutableDictionaryRef> b = CFRef<CFMutableDictionaryRef>::Adopt(VelmUtilsCFDictionaryCreateMutable2());
  // Two empty dictionaries are equal. Equality needs the same keys with equal values, so an extra
  // key on either side, checked both ways, or a differing value breaks it. A single null side is
  // unequal, while two nulls are equal.
  EXPECT_TRUE(VelmUtilsCFDictionaryEqual(a, b));
  VelmUtilsCFDictionarySetValueInt(a, CFSTR("a"), 1);
  VelmUtilsCFDictionarySetValueInt(b, CFSTR("a"), 1);
  EXPECT_TRUE(VelmUtilsCFDictionaryEqual(a, b));
  VelmUtilsCFDictionarySetValueInt(b, CFSTR("b"), 2);
  EXPECT_FALSE(VelmUtilsCFDictionaryEqual(a, b));
  EXPECT_FALSE(VelmUtilsCFDictionaryEqual(b, a));
  VelmUtilsCFDictionarySetValueInt(a, CFSTR("b"), 3);
  EXPECT_FALSE(VelmUtilsCFDictionaryEqual(a, b));
  VelmUtilsCFDictionarySetValueInt(a, CFSTR("b"), 2);
  EXPECT_TRUE(VelmUtilsCFDictionaryEqual(a, b));
  EXPECT_FALSE(VelmUtilsCFDictionaryEqual(a, nullptr));
  EXPECT_TRUE(VelmUtilsCFDictionaryEqual(nullptr, nullptr));
}

TEST(VelmUtilsValues, NumbersAndArrays) {
  CFRef<CFMutableArrayRef> array =
      CFRef<CFMutableArrayRef>::Adopt(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
  // Each append wraps the value in an SInt32 CFNumber; 5 goes in twice so that removal can be
  // tested.
  VelmUtilsCFArrayAppendValueUInt32(array, 5);
  VelmUtilsCFArrayAppendValueUInt32(array, 6);
  VelmUtilsCFArrayAppendValueUInt32(array, 5);
  ASSERT_EQ(CFArrayGetCount(array), 3);
  EXPECT_EQ(CFNumberGetType(static_cast<CFNumberRef>(CFArrayGetValueAtIndex(array, 0))), kCFNumberSInt32Type);
  CFRef<CFNumberRef> five = CFRef<CFNumberRef>::Adopt(VelmUtilsCFNumberCreateSInt32(5));
  // Only the first matching value is removed, so 5, 6, 5 becomes 6, 5; removing a value that is
  // not present changes nothing.
  VelmUtilsCFArrayRemoveValue(array, five);
  ASSERT_EQ(CFArrayGetCount(array), 2);
  EXPECT_EQ(VelmUtilsGetIntValue(static_cast<CFNumberRef>(CFArrayGetValueAtIndex(array, 0))), 6);
  EXPECT_EQ(VelmUtilsGetIntValue(static_cast<CFNumberRef>(CFArrayGetValueAtIndex(array, 1))), 5);
  CFRef<CFNumberRef> nine = CFRef<CFNumberRef>::Adopt(VelmUtilsCFNumberCreateSInt32(9));
  VelmUtilsCFArrayRemoveValue(array, nine);
  EXPECT_EQ(CFArrayGetCount(array), 2);

  // A null number reads as 0, and an integer number can be read as a double.
  EXPECT_EQ(VelmUtilsGetIntValue(nullptr), 0);
  EXPECT_EQ(VelmUtilsGetDoubleValue(five), 5.0);
}

TEST(VelmUtilsValues, ValueGetIntReadsStringsAndNumbers) {
  CFRef<CFNumberRef> number = CFRef<CFNumberRef>::Adopt(VelmUtilsCFNumberCreateSInt32(42));
  CFRef<CFDateRef> date = CFRef<CFDateRef>::Adopt(CFDateCreate(nullptr, 100.0));
  // The generic getter parses numeric strings and reads numbers, while a date or null gives 0.
  EXPECT_EQ(VelmUtilsCFValueGetInt(CFSTR("42")), 42);
  EXPECT_EQ(VelmUtilsCFValueGetInt(number), 42);
  EXPECT_EQ(VelmUtilsCFValueGetInt(date), 0);
  EXPECT_EQ(VelmUtilsCFValueGetInt(nullptr), 0);
}

// A bare CBaseCore subclass, so RefCount shows exactly the references the containers take.
class Counted : public CBaseCore {};

TEST(VelmUtilsValues, CoreObjectCallbacksHoldReferences) {
  const auto object = CoreRef<Counted>::Adopt(new Counted);
  {
    CFRef<CFMutableArrayRef> array =
        CFRef<CFMutableArrayRef>::Adopt(CFArrayCreateMutable(nullptr, 0, VelmUtilsGetArrayCallbacks()));
    // The array callbacks retain on insert, raising the count to 2, and the dictionary value
    // callbacks add a third.
    CFArrayAppendValue(array, object.get());
    EXPECT_EQ(object->RefCount(), 2);
    CFRef<CFMutableDictionaryRef> dict = CFRef<CFMutableDictionaryRef>::Adopt(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, VelmUtilsGetDictionaryValueCallbacks()));
    CFDictionarySetValue(dict, CFSTR("o"), object.get());
    EXPECT_EQ(object->RefCount(), 3);
  }
  // Destroying both containers at the end of the block drops their references, leaving only the
  // one held by object.
  EXPECT_EQ(object->RefCount(), 1);
}

}  // namespace
