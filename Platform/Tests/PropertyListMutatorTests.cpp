// The fuzz targets' mutator of binary lists: what it makes takes apart again and reads, and
// among its mutations are lists whose dictionary keys are one shared object or two objects
// of one text, and lists whose strings have grown: the shapes that cost a reader per
// reference to a shared object.
#include <gtest/gtest.h>

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <string>

#include "Fuzz/PropertyListMutator.h"

namespace {

std::string B(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out.push_back(static_cast<char>(b));
  return out;
}

CFRef<CFTypeRef> Read(const std::string& bytes) {
  CFRef<CFDataRef> data = CFRef<CFDataRef>::Adopt(
      CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
  return CFRef<CFTypeRef>::Adopt(CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr));
}

TEST(PropertyListMutator, MakesSharedKeysAndLongerStringsThatRead) {
  // {"ab": 1, "cd": 2, "ef": 3}: offsets of one byte, references of one byte.
  const std::string objects[] = {B({0xD3, 1, 2, 3, 4, 5, 6}), B({0x52, 'a', 'b'}), B({0x52, 'c', 'd'}),
                                 B({0x52, 'e', 'f'}),         B({0x10, 1}),          B({0x10, 2}),
                                 B({0x10, 3})};
  std::string list = "bplist00";
  std::string table;
  for (const std::string& object : objects) {
    table.push_back(static_cast<char>(list.size()));
    list += object;
  }
  const auto tableOffset = static_cast<char>(list.size());
  list += table + std::string(6, '\0') + B({1, 1}) + std::string(7, '\0') + B({7}) + std::string(8, '\0') +
          std::string(7, '\0') + std::string(1, tableOffset);
  ASSERT_TRUE(Read(list));

  int read = 0, oneKey = 0, grown = 0;
  for (unsigned int seed = 0; seed < 400; ++seed) {
    std::string buffer = list;
    buffer.resize(size_t{1} << 16);
    const size_t size = VelmFuzz::MutateBinaryList(reinterpret_cast<uint8_t*>(buffer.data()), list.size(),
                                                   buffer.size(), seed);
    if (size == 0) continue;
    buffer.resize(size);
    VelmFuzz::BinaryListMutator again;
    EXPECT_TRUE(again.Parse(reinterpret_cast<const uint8_t*>(buffer.data()), buffer.size())) << seed;
    const CFRef<CFTypeRef> mutated = Read(buffer);
    if (!mutated || CFGetTypeID(mutated) != CFDictionaryGetTypeID()) continue;
    ++read;
    const auto dict = static_cast<CFDictionaryRef>(mutated.get());
    const CFIndex count = CFDictionaryGetCount(dict);
    oneKey += count == 1;
    std::vector<const void*> keys(static_cast<size_t>(count));
    CFDictionaryGetKeysAndValues(dict, keys.data(), nullptr);
    for (const void* key : keys) grown += CFStringGetLength(static_cast<CFStringRef>(key)) > 2;
  }
  EXPECT_GE(read, 100);
  EXPECT_GE(oneKey, 10);  // every entry's key one object, or two objects of one text
  EXPECT_GE(grown, 10);
}

}  // namespace
