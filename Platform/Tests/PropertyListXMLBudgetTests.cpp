// The XML property-list reader's budget: what a read charges covers what its objects hold,
// and a read that its budget does not hold fails and keeps nothing.
#include <gtest/gtest.h>
#include <malloc.h>

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/PropertyListXMLReader.h>

#include <cstdint>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VELM_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The nested #if means __has_feature is only used where it is defined, so compilers that lack it
// still parse this block.
#define VELM_TEST_ASAN 1
#endif
#endif
#ifdef VELM_TEST_ASAN
// The sanitizer's allocator figures (its header is not installed with GCC).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Bytes the allocator has handed out and not taken back.
int64_t AllocatedBytes() {
#ifdef VELM_TEST_ASAN
  // Under the sanitizer, its own count of live allocations is read; otherwise glibc's mallinfo2,
  // whose size_t fields hold large totals.
  return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
  return static_cast<int64_t>(mallinfo2().uordblks);
#endif
}

// Counts what is taken, up to a ceiling.
class CountingBudget : public cf::PropertyListXMLReader::Budget {
 public:
  // A ceiling of UINT64_MAX means nothing is refused in practice, which measures a read's whole
  // charge.
  explicit CountingBudget(uint64_t ceiling = UINT64_MAX) : ceiling_(ceiling) {}
  bool Take(uint64_t bytes) override {
    // Compares against the room left, not taken_ + bytes, so a huge request cannot overflow;
    // taken_ never passes ceiling_, so the subtraction does not wrap. With a ceiling of 100 and 90
    // taken, Take(20) is refused and taken_ stays 90.
    if (bytes > ceiling_ - taken_) return false;
    taken_ += bytes;
    return true;
  }
  // Public so that tests can read the total a read charged; it grows only on accepted takes.
  uint64_t taken_ = 0;

 private:
  uint64_t ceiling_;
};

std::string Repeat(const std::string& piece, int count) {
  std::string out;
  out.reserve(piece.size() * static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

std::string Keys(int count, const std::string& value) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "<key>key number " + std::to_string(i) + "</key>" + value;
  return out;
}

struct Case {
  const char* name;
  std::string document;
};

// Each document repeats one kind of element many times (20,000 for most, 500 levels for the nested
// ones), so the charge per object outweighs any fixed cost of a read.
std::vector<Case> Cases() {
  return {
      {"empty dictionaries", "<array>" + Repeat("<dict/>", 20000) + "</array>"},
      {"empty arrays", "<array>" + Repeat("<array/>", 20000) + "</array>"},
      {"booleans", "<array>" + Repeat("<true/>", 20000) + "</array>"},
      {"short strings", "<array>" + Repeat("<string>a</string>", 20000) + "</array>"},
      {"long strings", "<array>" + Repeat("<string>" + std::string(1000, 'x') + "</string>", 200) + "</array>"},
      {"integers", "<array>" + Repeat("<integer>7</integer>", 20000) + "</array>"},
      {"reals and dates", "<array>" + Repeat("<real>1.5</real><date>2020-01-01T00:00:00Z</date>", 10000) + "</array>"},
      {"data", "<array>" + Repeat("<data>AAECAwQFBgc=</data>", 20000) + "</array>"},
      {"one dictionary of many keys", "<dict>" + Keys(20000, "<integer>1</integer>") + "</dict>"},
      {"dictionaries of one key", "<array>" + Repeat("<dict><key>k</key><true/></dict>", 20000) + "</array>"},
      {"nested arrays", Repeat("<array>", 500) + Repeat("</array>", 500)},
      {"nested dictionaries", Repeat("<dict><key>k</key>", 500) + "<true/>" + Repeat("</dict>", 500)},
  };
}

// All three options are tried, since mutable containers and mutable leaves make different objects,
// each of which must be charged.
constexpr CFOptionFlags kOptions[] = {kCFPropertyListImmutable, kCFPropertyListMutableContainers,
                                      kCFPropertyListMutableContainersAndLeaves};

CFPropertyListRef ReadWith(const std::string& document, CFOptionFlags options, cf::PropertyListXMLReader::Budget* budget,
                           std::string* error) {
  // No format check here: every document in this file is XML.
  return cf::PropertyListXMLReader::Read(reinterpret_cast<const uint8_t*>(document.data()), document.size(), options,
                                         error, budget);
}

TEST(PropertyListXMLBudget, WhatAReadChargesCoversWhatItsObjectsHold) {
  for (const Case& c : Cases()) {
    for (CFOptionFlags options : kOptions) {
      CountingBudget budget;
      std::string error;
      const int64_t before = AllocatedBytes();
      CFRef<CFPropertyListRef> list = CFRef<CFPropertyListRef>::Adopt(ReadWith(c.document, options, &budget, &error));
      // Taken while the list is still alive, so held counts what the list's objects keep plus
      // anything the read failed to free; the charge must lie between held and 4 * held + 4096.
      const int64_t held = AllocatedBytes() - before;
      ASSERT_TRUE(list) << c.name << ": " << error;
      EXPECT_GE(static_cast<int64_t>(budget.taken_), held) << c.name << " with options " << options;
      // Not much more either: a container's slots are charged for the reader's own as well.
      EXPECT_LE(static_cast<int64_t>(budget.taken_), 4 * held + 4096) << c.name << " with options " << options;
    }
  }
}

TEST(PropertyListXMLBudget, AReadBeyondItsBudgetFailsAndKeepsNothing) {
  for (const Case& c : Cases()) {
    CountingBudget whole;
    std::string error;
    CFRef<CFPropertyListRef> list =
        CFRef<CFPropertyListRef>::Adopt(ReadWith(c.document, kCFPropertyListImmutable, &whole, &error));
    ASSERT_TRUE(list) << c.name;
    list.reset();
    // The budget it took is enough; a byte less is not, nor is half.
    for (uint64_t ceiling : {whole.taken_, whole.taken_ - 1, whole.taken_ / 2}) {
      CountingBudget budget(ceiling);
      error.clear();
      error.reserve(4096);  // the reason's text is not what is measured
      const int64_t before = AllocatedBytes();
      list.reset(ReadWith(c.document, kCFPropertyListImmutable, &budget, &error));
      EXPECT_EQ(static_cast<bool>(list), ceiling == whole.taken_) << c.name << " " << ceiling;
      if (!list) {
        EXPECT_NE(error.find("takes more memory than it may"), std::string::npos) << c.name << ": " << error;
        // A refused read must leave the heap no larger than it found it, so nothing built before
        // the refusal survives.
        EXPECT_LE(AllocatedBytes() - before, int64_t{0}) << c.name;
      }
      list.reset();
    }
  }
}

TEST(PropertyListXMLBudget, UTF16TextIsChargedForItsConversion) {
  // The text is 2036 UTF-16 units, with the byte-order mark first, and it is written low byte
  // first, so it is little-endian.
  std::u16string text = u"\xFEFF<array>" + std::u16string(2000, u' ') + u"<string>\x00E9t\x00E9</string></array>";
  std::string bytes;
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  CountingBudget whole;
  std::string error;
  CFRef<CFPropertyListRef> list =
      CFRef<CFPropertyListRef>::Adopt(ReadWith(bytes, kCFPropertyListImmutable, &whole, &error));
  ASSERT_TRUE(list) << error;
  // Each unit after the mark may take up to 3 bytes in UTF-8: here (4072 - 2) / 2 * 3 = 6105 bytes
  // at least.
  EXPECT_GE(whole.taken_, (bytes.size() - 2) / 2 * 3);
  // A ceiling of 4072 bytes is below that 6105, so the read must fail; taken_ staying 0 shows that
  // no charge was accepted before the refusal.
  CountingBudget small(bytes.size());
  list.reset(ReadWith(bytes, kCFPropertyListImmutable, &small, &error));
  EXPECT_FALSE(list);
  EXPECT_EQ(small.taken_, 0u);
}

TEST(PropertyListXMLBudget, AReadWithoutABudgetIsTheUsualRead) {
  const std::string document = "<dict><key>a</key><array><integer>1</integer><string>x</string></array></dict>";
  std::string error;
  // With a null budget the reader must give a list equal, by CFEqual, to the one the public
  // CFPropertyListCreateWithData gives.
  CFRef<CFPropertyListRef> budgeted =
      CFRef<CFPropertyListRef>::Adopt(ReadWith(document, kCFPropertyListImmutable, nullptr, &error));
  CFRef<CFDataRef> data = CFRef<CFDataRef>::Adopt(CFDataCreate(
      nullptr, reinterpret_cast<const UInt8*>(document.data()), static_cast<CFIndex>(document.size())));
  CFRef<CFPropertyListRef> usual = CFRef<CFPropertyListRef>::Adopt(
      CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr));
  ASSERT_TRUE(budgeted);
  ASSERT_TRUE(usual);
  EXPECT_TRUE(CFEqual(budgeted, usual));
}

}  // namespace
