/*
 * Tests VelmDictionary, a wrapper over a CoreFoundation dictionary that stores typed numbers,
 * booleans, strings and nested containers under string keys. Each getter takes a default, which it
 * returns when the key is absent or holds a value of another kind. Numeric getters convert between
 * the stored widths. The wrapper can own a dictionary it creates, which it empties when destroyed.
 * It can also retain a mutable dictionary it is given, or read a read-only one, where setters log
 * and change nothing. getKeys and getValues hand out arrays that the wrapper builds anew on each
 * call.
 */
#include "VelmCore/VelmDictionary.h"

#include <CoreFoundation/CFRef.h>
#include <gtest/gtest.h>

#include <string>

#include "LogCapture.h"

namespace {

TEST(VelmDictionary, TypedNumbersWithDefaults) {
  VelmDictionary dict;
  // With no value stored, the default comes back unchanged.
  EXPECT_EQ(dict.getIntValue(CFSTR("k"), 255), 255);
  dict.setIntValue(CFSTR("k"), 7);
  EXPECT_EQ(dict.getIntValue(CFSTR("k"), 255), 7);

  dict.setCharValue(CFSTR("c"), -5);
  dict.setShortValue(CFSTR("s"), 30000);
  dict.setLongValue(CFSTR("l"), int64_t(1) << 40);
  dict.setFloatValue(CFSTR("f"), 1.25f);
  dict.setDoubleValue(CFSTR("d"), 1.7);
  EXPECT_EQ(dict.getCharValue(CFSTR("c"), 0), -5);
  EXPECT_EQ(dict.getShortValue(CFSTR("s"), 0), 30000);
  EXPECT_EQ(dict.getLongValue(CFSTR("l"), 0), int64_t(1) << 40);
  EXPECT_EQ(dict.getFloatValue(CFSTR("f"), 0), 1.25f);
  EXPECT_EQ(dict.getDoubleValue(CFSTR("d"), 0), 1.7);
  // Conversion to the getter's type.
  EXPECT_EQ(dict.getIntValue(CFSTR("d"), 0), 1);
  // The stored 1.7 came back as 1 above, so double-to-int truncates. An int read as a double
  // widens 7 to 7.0.
  EXPECT_EQ(dict.getDoubleValue(CFSTR("k"), 0), 7.0);
  // Each setter stores a number of its own width.
  struct {
    CFStringRef key;
    CFIndex bytes;
  } stored[] = {{CFSTR("c"), 1}, {CFSTR("s"), 2}, {CFSTR("k"), 4}, {CFSTR("l"), 8}, {CFSTR("f"), 4}, {CFSTR("d"), 8}};
  // Byte sizes follow the setter, not the value: 7 set through setIntValue takes 4 bytes. The
  // float is also 4 bytes but still reports a float type.
  for (const auto& s : stored) {
    CFNumberRef number = dict.getNumberValue(s.key, nullptr);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(CFNumberGetByteSize(number), s.bytes);
  }
  EXPECT_TRUE(CFNumberIsFloatType(dict.getNumberValue(CFSTR("f"), nullptr)));
  EXPECT_FALSE(CFNumberIsFloatType(dict.getNumberValue(CFSTR("l"), nullptr)));
}

TEST(VelmDictionary, BooleansAndStrings) {
  VelmDictionary dict;
  // A missing boolean answers whichever default is passed, true or false.
  EXPECT_TRUE(dict.getBooleanValue(CFSTR("b"), true));
  EXPECT_FALSE(dict.getBooleanValue(CFSTR("b"), false));
  dict.setBooleanValue(CFSTR("b"), false);
  EXPECT_FALSE(dict.getBooleanValue(CFSTR("b"), true));
  // False is stored as the shared kCFBooleanFalse constant, so an identity comparison holds.
  EXPECT_EQ(dict.getValue(CFSTR("b")), kCFBooleanFalse);
  dict.setBooleanValue(CFSTR("b"), true);
  EXPECT_TRUE(dict.getBooleanValue(CFSTR("b"), false));
  // A stored true reads as 1 through the int getter, ignoring the default of 9.
  EXPECT_EQ(dict.getIntValue(CFSTR("b"), 9), 1);

  EXPECT_TRUE(CFEqual(dict.getStringValue(CFSTR("s"), CFSTR("def")), CFSTR("def")));
  dict.setStringValue(CFSTR("s"), CFSTR("value"));
  EXPECT_TRUE(CFEqual(dict.getStringValue(CFSTR("s"), CFSTR("def")), CFSTR("value")));
  // A value of another kind answers the default.
  EXPECT_EQ(dict.getIntValue(CFSTR("s"), 4), 4);
  // The number and dictionary getters also answer null for a string value, while containsKey and
  // containsValue still see that value.
  EXPECT_EQ(dict.getNumberValue(CFSTR("s"), nullptr), nullptr);
  EXPECT_EQ(dict.getDictionaryValue(CFSTR("s")), nullptr);
  EXPECT_TRUE(dict.containsKey(CFSTR("s")));
  EXPECT_TRUE(dict.containsValue(CFSTR("value")));
  EXPECT_FALSE(dict.containsKey(CFSTR("none")));
}

TEST(VelmDictionary, KeysAndValuesAreRebuiltOnEveryCall) {
  VelmDictionary dict;
  EXPECT_EQ(dict.getKeys(), nullptr);
  EXPECT_EQ(dict.getValues(), nullptr);
  dict.setIntValue(CFSTR("a"), 1);
  dict.setIntValue(CFSTR("b"), 2);
  dict.setIntValue(CFSTR("c"), 3);
  CFArrayRef keys = dict.getKeys();
  ASSERT_NE(keys, nullptr);
  EXPECT_EQ(CFArrayGetCount(keys), 3);
  // The CFRef constructor retains the array, so it stays alive after the wrapper drops its own
  // reference on the next getKeys call.
  CFRef<CFArrayRef> firstKeys(keys);  // keep the first array alive to compare
  CFArrayRef again = dict.getKeys();
  EXPECT_NE(again, firstKeys.get());
  // A count of 1 means only the test holds the first array now. The wrapper released it when it
  // built the second one.
  EXPECT_EQ(CFGetRetainCount(firstKeys), 1);  // the wrapper released its cache
  CFArrayRef values = dict.getValues();
  ASSERT_NE(values, nullptr);
  ASSERT_EQ(CFArrayGetCount(values), 3);
  // Keys and values come in the same order.
  for (CFIndex i = 0; i < 3; ++i) {
    // The key at each index must look up the value at the same index.
    EXPECT_TRUE(CFEqual(dict.getValue(static_cast<CFStringRef>(CFArrayGetValueAtIndex(again, i))),
                        CFArrayGetValueAtIndex(values, i)));
  }
}

TEST(VelmDictionary, OwnedDictionaryIsEmptiedOnDestruction) {
  CFRef<CFMutableDictionaryRef> kept;
  {
    VelmDictionary dict;
    dict.setIntValue(CFSTR("a"), 1);
    // kept retains the raw dictionary, so it outlives the wrapper and its contents can be checked
    // after destruction.
    kept = CFRef<CFMutableDictionaryRef>(dict.mutableDictionary());
    EXPECT_EQ(CFDictionaryGetCount(kept), 1);
  }
  // The owning wrapper removed every entry on destruction, even though the dictionary object
  // itself survives.
  EXPECT_EQ(CFDictionaryGetCount(kept), 0);
}

TEST(VelmDictionary, WrappedDictionariesAreRetainedNotEmptied) {
  CFRef<CFMutableDictionaryRef> source = CFRef<CFMutableDictionaryRef>::Adopt(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  {
    VelmDictionary writer(source.get());
    // Wrapping a mutable dictionary adds one retain, and writes go straight into that dictionary.
    EXPECT_EQ(CFGetRetainCount(source), 2);
    writer.setIntValue(CFSTR("x"), 3);
    EXPECT_EQ(writer.mutableDictionary(), source.get());
  }
  // Leaving scope releases that retain and keeps the entry written through the wrapper.
  EXPECT_EQ(CFGetRetainCount(source), 1);
  EXPECT_EQ(CFDictionaryGetCount(source), 1);

  CFDictionaryRef readOnlySource = source.get();
  // Passing the same object as a CFDictionaryRef picks the read-only constructor, so
  // mutableDictionary answers null.
  VelmDictionary reader(readOnlySource);
  EXPECT_EQ(reader.mutableDictionary(), nullptr);
  EXPECT_EQ(reader.getIntValue(CFSTR("x"), 0), 3);
  LogCapture log;
  // A set on a read-only wrapper is refused and logged as Event (1003), and the stored 3 stays.
  reader.setIntValue(CFSTR("x"), 4);
  EXPECT_EQ(reader.getIntValue(CFSTR("x"), 0), 3);
  ASSERT_FALSE(log.Lines().empty());
  EXPECT_NE(log.Lines()[0].find("Event (1003)"), std::string::npos);

  // copyDictionary returns a new mutable dictionary that the caller owns, hence Adopt. Changing
  // the copy leaves the source at one entry.
  CFRef<CFMutableDictionaryRef> copy = CFRef<CFMutableDictionaryRef>::Adopt(reader.copyDictionary());
  ASSERT_TRUE(copy);
  EXPECT_NE(copy.get(), source.get());
  CFDictionarySetValue(copy, CFSTR("y"), CFSTR("z"));
  EXPECT_EQ(CFDictionaryGetCount(source), 1);
  // The static form answers null for a null source.
  EXPECT_EQ(VelmDictionary::copyDictionary(nullptr), nullptr);
}

TEST(VelmDictionary, NestedContainers) {
  VelmDictionary dict;
  CFRef<CFMutableDictionaryRef> inner = CFRef<CFMutableDictionaryRef>::Adopt(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  const void* items[] = {CFSTR("one")};
  CFRef<CFArrayRef> array = CFRef<CFArrayRef>::Adopt(CFArrayCreate(nullptr, items, 1, &kCFTypeArrayCallBacks));
  dict.setDictionaryValue(CFSTR("inner"), inner);
  dict.setArrayValue(CFSTR("list"), array);
  EXPECT_EQ(dict.getDictionaryValue(CFSTR("inner")), inner.get());
  EXPECT_EQ(dict.getArrayValue(CFSTR("list")), array.get());
  // A dictionary stored under "inner" is not returned by the array getter.
  EXPECT_EQ(dict.getArrayValue(CFSTR("inner")), nullptr);
  EXPECT_EQ(dict.getValue(CFSTR("list")), array.get());
}

TEST(VelmDictionary, NullDictionaryAnswersDefaults) {
  // A wrapper around null answers every default, has no keys and copies to null.
  VelmDictionary empty(static_cast<CFDictionaryRef>(nullptr));
  EXPECT_EQ(empty.getIntValue(CFSTR("a"), 5), 5);
  EXPECT_EQ(empty.getKeys(), nullptr);
  EXPECT_FALSE(empty.containsKey(CFSTR("a")));
  EXPECT_EQ(empty.copyDictionary(), nullptr);
}

}  // namespace
