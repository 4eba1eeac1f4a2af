// The keyed hash that places keys in the layer's tables: it is SipHash as its reference
// defines it, a table's work does not depend on which keys a sender chose, and each
// process places keys its own way.
#include <gtest/gtest.h>

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/KeyedHash.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "HostilePropertyLists.h"

extern char** environ;

namespace {

TEST(KeyedHash, SipHashMatchesTheReferenceVectors) {
  // The reference's key 00..0f and messages 00, 01, ... of each length (SipHash-2-4), with
  // the same rounds code that SipHash-1-3 runs.
  const uint64_t k0 = 0x0706050403020100ULL;
  const uint64_t k1 = 0x0f0e0d0c0b0a0908ULL;
  unsigned char message[15];
  for (int i = 0; i < 15; ++i) message[i] = static_cast<unsigned char>(i);
  struct Case {
    size_t length;
    uint64_t expected;
  } cases[] = {{0, 0x726fdb47dd0e0e31ULL}, {1, 0x74f839c593dc67fdULL}, {15, 0xa129ca6149be45e5ULL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(cf::SipHash(2, 4, k0, k1, message, c.length), c.expected);
  }
  EXPECT_NE(cf::SipHash(1, 3, k0, k1, message, 15), cf::SipHash(2, 4, k0, k1, message, 15));
}

std::vector<std::string> OrdinaryKeys(size_t count) {
  std::vector<std::string> keys;
  for (size_t i = 0; i < count; ++i) keys.push_back("key" + std::to_string(i));
  return keys;
}

CFRef<CFDataRef> XMLDictionary(const std::vector<std::string>& keys) {
  std::string xml = "<plist version=\"1.0\"><dict>";
  for (const std::string& key : keys) xml += "<key>" + key + "</key><true/>";
  xml += "</dict></plist>";
  return CFRef<CFDataRef>::Adopt(
      CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(xml.data()), static_cast<CFIndex>(xml.size())));
}

CFRef<CFDataRef> BinaryDictionary(const std::vector<std::string>& keys) {
  auto dict = CFRef<CFMutableDictionaryRef>::Adopt(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  for (const std::string& key : keys) {
    auto text = CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, key.c_str(), kCFStringEncodingUTF8));
    CFDictionarySetValue(dict, text, kCFBooleanTrue);
  }
  return CFRef<CFDataRef>::Adopt(CFPropertyListCreateData(nullptr, dict, kCFPropertyListBinaryFormat_v1_0, 0, nullptr));
}

// Keys crafted to land in one slot of the reader's tables under the unkeyed placement cost
// each insert a walk along the run they make (quadratic); placed by the keyed hash they cost what ordinary keys do.
TEST(KeyedHash, CraftedKeysReadWithAsFewProbesAsOrdinaryOnes) {
  constexpr size_t kKeys = 1000;
  const std::vector<std::string> crafted = VelmTest::KeysCrowdingUnkeyedSlots(kKeys, 2048, 1);
  const std::vector<std::string> ordinary = OrdinaryKeys(kKeys);
  struct Form {
    const char* label;
    CFRef<CFDataRef> (*make)(const std::vector<std::string>&);
  } forms[] = {{"XML", XMLDictionary}, {"binary", BinaryDictionary}};
  for (const Form& form : forms) {
    SCOPED_TRACE(form.label);
    uint64_t steps[2] = {};
    const std::vector<std::string>* sets[2] = {&ordinary, &crafted};
    for (int s = 0; s < 2; ++s) {
      CFRef<CFDataRef> data = form.make(*sets[s]);
      ASSERT_TRUE(data);
      const uint64_t before = cf::ProbeSteps();
      auto list = CFRef<CFPropertyListRef>::Adopt(
          CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr));
      steps[s] = cf::ProbeSteps() - before;
      ASSERT_TRUE(list);
      ASSERT_EQ(CFDictionaryGetCount(static_cast<CFDictionaryRef>(list.get())), static_cast<CFIndex>(kKeys));
      EXPECT_GT(steps[s], 0u) << "the read's tables count their probes";
    }
    // Unkeyed, the crafted keys took about kKeys * kKeys / 2 steps a table.
    EXPECT_LT(steps[1], 16 * kKeys) << "ordinary keys: " << steps[0];
    EXPECT_LT(steps[1], 3 * steps[0] + kKeys);
  }
}

// Each process draws its own key: a child process places the same keys in other slots.
TEST(KeyedHash, TwoProcessesPlaceTheSameKeysDifferently) {
  std::string placements;
  for (int i = 0; i < 32; ++i) {
    auto key = CFRef<CFStringRef>::Adopt(
        CFStringCreateWithCString(nullptr, ("key" + std::to_string(i)).c_str(), kCFStringEncodingUTF8));
    auto same = CFRef<CFStringRef>::Adopt(CFStringCreateMutableCopy(nullptr, 0, key));
    ASSERT_EQ(CFHash(key), CFHash(same)) << "equal keys hash alike within a process";
    placements += std::to_string(cf::PlaceHash(CFHash(key)) & 1023) + ",";
  }
  if (const char* parents = std::getenv("VELM_PARENT_PLACEMENTS")) {
    EXPECT_NE(placements, parents);
    return;
  }
  std::vector<std::string> variables;
  for (char** at = environ; *at != nullptr; ++at) variables.emplace_back(*at);
  variables.push_back("VELM_PARENT_PLACEMENTS=" + placements);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  EXPECT_TRUE(VelmTest::RunOwnTests("KeyedHash.TwoProcessesPlaceTheSameKeysDifferently", envp.data()));
}

}  // namespace
