// The property-list readers' memory budget, XML and binary: what a read charges covers
// what its objects hold, and what it holds while it reads; a read that its budget does not
// hold fails and keeps nothing.
#include <gtest/gtest.h>

#include <dirent.h>

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/PropertyListBinaryReader.h>
#include <CoreFoundation/PropertyListXMLReader.h>

#include <cstdint>
#include <string>
#include <vector>

#include "HeapMeter.h"
#include "TestRoot.h"

namespace {

using VelmTest::HeapInUse;

// What a read may hold above its charge while it reads: the reader itself, its holders and
// the text of an error.
constexpr int64_t kReadAllowance = 32 << 10;

#define REQUIRE_HEAP_FIGURES()                                                                \
  if (!VelmTest::HeapInUseWorks())                                                              \
  GTEST_SKIP() << "The allocator of this build gives no figures of what is held (neither the "  \
                  "sanitizers' nor glibc's); the charges cannot be compared with it"

using VelmTest::CountingBudget;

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

constexpr CFOptionFlags kOptions[] = {kCFPropertyListImmutable, kCFPropertyListMutableContainers,
                                      kCFPropertyListMutableContainersAndLeaves};

// Reads document, binary or XML, as the readers' budgeted entries do.
CFPropertyListRef ReadWith(const std::string& document, CFOptionFlags options, cf::PropertyListXMLReader::Budget* budget,
                           std::string* error) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(document.data());
  if (document.compare(0, 6, "bplist") == 0)
    return cf::PropertyListBinaryReader::Read(bytes, document.size(), options, error, budget);
  return cf::PropertyListXMLReader::Read(bytes, document.size(), options, error, budget);
}

// The case's document in the binary form.
std::string Binary(const std::string& xml) {
  std::string error;
  CFRef<CFPropertyListRef> list = CFRef<CFPropertyListRef>::Adopt(ReadWith(xml, kCFPropertyListImmutable, nullptr, &error));
  if (!list) return std::string();
  CFRef<CFDataRef> data =
      CFRef<CFDataRef>::Adopt(CFPropertyListCreateData(nullptr, list, kCFPropertyListBinaryFormat_v1_0, 0, nullptr));
  return data ? std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), static_cast<size_t>(CFDataGetLength(data)))
              : std::string();
}

enum class Form { kXML, kBinary };

// Every case in the form.
std::vector<Case> CasesIn(Form form) {
  std::vector<Case> cases = Cases();
  if (form == Form::kBinary)
    for (Case& c : cases) c.document = Binary(c.document);
  return cases;
}

// Whether the document reads at all: a binary list that shares a leaf, read with mutable
// leaves, copies it for every reference, and the reader's own limits refuse the short
// strings so.
bool ReadsWithoutABudget(const std::string& document, CFOptionFlags options) {
  std::string error;
  return static_cast<bool>(CFRef<CFPropertyListRef>::Adopt(ReadWith(document, options, nullptr, &error)));
}

std::string Describe(const Case& c) {
  return std::string(c.name) + (c.document.compare(0, 6, "bplist") == 0 ? " (binary)" : " (XML)");
}

void ExpectChargesCoverWhatObjectsHold(Form form) {
  for (const Case& c : CasesIn(form)) {
    ASSERT_FALSE(c.document.empty()) << c.name;
    for (CFOptionFlags options : kOptions) {
      std::string error;
      CountingBudget budget;
      error.reserve(4096);  // the reason's text is not what is measured
      const VelmTest::HeapPeak peak;
      const int64_t before = HeapInUse();
      CFRef<CFPropertyListRef> list = CFRef<CFPropertyListRef>::Adopt(ReadWith(c.document, options, &budget, &error));
      const int64_t held = HeapInUse() - before;
      // A budget without a ceiling refuses nothing: only what does not read at all fails.
      if (!list) {
        ASSERT_FALSE(ReadsWithoutABudget(c.document, options)) << Describe(c) << ": " << error;
        continue;
      }
      EXPECT_GE(static_cast<int64_t>(budget.taken_), held) << Describe(c) << " with options " << options;
      // Not much more either: a container's slots are charged for the reader's own as well,
      // and a binary read its tables.
      EXPECT_LE(static_cast<int64_t>(budget.taken_), 4 * held + 4096) << Describe(c) << " with options " << options;
      // Nor does the read hold more than its charge on the way.
      if (VelmTest::HeapPeak::Works()) {
        EXPECT_LE(peak.Bytes(), static_cast<int64_t>(budget.taken_) + kReadAllowance)
            << Describe(c) << " with options " << options;
      }
    }
  }
}

void ExpectReadsBeyondTheBudgetToFail(Form form) {
  for (const Case& c : CasesIn(form)) {
    ASSERT_FALSE(c.document.empty()) << c.name;
    for (CFOptionFlags options : {kCFPropertyListImmutable, kCFPropertyListMutableContainersAndLeaves}) {
      CountingBudget whole;
      std::string error;
      CFRef<CFPropertyListRef> list = CFRef<CFPropertyListRef>::Adopt(ReadWith(c.document, options, &whole, &error));
      // A budget without a ceiling refuses nothing: only what does not read at all fails.
      if (!list) {
        ASSERT_FALSE(ReadsWithoutABudget(c.document, options)) << Describe(c) << ": " << error;
        continue;
      }
      list.reset();
      // The budget it took is enough; a byte less is not, nor is half.
      for (uint64_t ceiling : {whole.taken_, whole.taken_ - 1, whole.taken_ / 2}) {
        CountingBudget budget(ceiling);
        error.clear();
        error.reserve(4096);  // the reason's text is not what is measured
        const int64_t before = HeapInUse();
        list.reset(ReadWith(c.document, options, &budget, &error));
        EXPECT_EQ(static_cast<bool>(list), ceiling == whole.taken_) << Describe(c) << " " << ceiling;
        if (!list) {
          EXPECT_NE(error.find("takes more memory than it may"), std::string::npos) << Describe(c) << ": " << error;
          EXPECT_LE(HeapInUse() - before, int64_t{0}) << Describe(c);
        }
        list.reset();
      }
    }
  }
}

TEST(PropertyListBudget, WhatAReadChargesCoversWhatItsObjectsHold) {
  REQUIRE_HEAP_FIGURES();
  ExpectChargesCoverWhatObjectsHold(Form::kXML);
}

TEST(PropertyListBudget, WhatABinaryReadChargesCoversWhatItsObjectsHold) {
  REQUIRE_HEAP_FIGURES();
  ExpectChargesCoverWhatObjectsHold(Form::kBinary);
}

TEST(PropertyListBudget, AReadBeyondItsBudgetFailsAndKeepsNothing) {
  REQUIRE_HEAP_FIGURES();
  ExpectReadsBeyondTheBudgetToFail(Form::kXML);
}

TEST(PropertyListBudget, ABinaryReadBeyondItsBudgetFailsAndKeepsNothing) {
  REQUIRE_HEAP_FIGURES();
  ExpectReadsBeyondTheBudgetToFail(Form::kBinary);
}

TEST(PropertyListBudget, TextIsReadWhereItStandsOrChargedBeforeItIsCopied) {
  // Elements whose text is long beside what they make: white space around nothing, base64
  // in lines, and text with references or sections to resolve. None holds more than its
  // charge while it is read.
  if (!VelmTest::HeapPeak::Works()) GTEST_SKIP() << "No malloc hooks in this build (sanitizer builds have them)";
  const std::string lines = Repeat("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4v\n", 16384);
  const struct {
    const char* name;
    std::string document;
  } cases[] = {
      {"data of white space", "<data>" + std::string(1 << 20, ' ') + "</data>"},
      {"data of white space in an array", "<array><data>" + std::string(1 << 20, '\n') + "</data></array>"},
      {"data in lines", "<data>\n" + lines + "</data>"},
      {"string of references", "<string>" + Repeat("&amp;&#x41;", 100000) + "</string>"},
      {"string in sections", "<string>" + Repeat("<![CDATA[<>]]><!-- -->", 50000) + "</string>"},
      {"key of references", "<dict><key>" + Repeat("&lt;", 200000) + "</key><true/></dict>"},
      {"true of white space", "<true>" + std::string(1 << 20, ' ') + "</true>"},
  };
  for (const auto& c : cases) {
    for (CFOptionFlags options : kOptions) {
      CountingBudget budget;
      std::string error;
      error.reserve(4096);
      const VelmTest::HeapPeak peak;
      CFRef<CFPropertyListRef> list = CFRef<CFPropertyListRef>::Adopt(ReadWith(c.document, options, &budget, &error));
      ASSERT_TRUE(list) << c.name << ": " << error;
      EXPECT_LE(peak.Bytes(), static_cast<int64_t>(budget.taken_) + kReadAllowance) << c.name << " " << options;
    }
  }
  // What the data decodes to is what it was.
  CountingBudget budget;
  std::string error;
  CFRef<CFPropertyListRef> data = CFRef<CFPropertyListRef>::Adopt(
      ReadWith("<data>\n" + lines + "</data>", kCFPropertyListMutableContainersAndLeaves, &budget, &error));
  ASSERT_TRUE(data) << error;
  ASSERT_EQ(CFDataGetLength(static_cast<CFDataRef>(data.get())), CFIndex{48} * 16384);
  const UInt8* bytes = CFDataGetBytePtr(static_cast<CFDataRef>(data.get()));
  for (CFIndex i = 0; i < CFIndex{48} * 16384; i += 4099) EXPECT_EQ(bytes[i], i % 48) << i;
}

TEST(PropertyListBudget, EverySeedOfTheFuzzTargetReadsWithinItsCharge) {
  // The fuzz target's oracle over its seeds and the inputs it once failed on.
  REQUIRE_HEAP_FIGURES();
  const std::string folder = std::string(VELM_PLATFORM_TEST_DATA) + "/../Fuzz/corpus/PropertyList";
  DIR* dir = opendir(folder.c_str());
  ASSERT_NE(dir, nullptr) << folder;
  size_t inputs = 0;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    ++inputs;
    const std::string bytes = VelmTest::ReadFile(folder + "/" + entry->d_name);
    for (CFOptionFlags options : kOptions) {
      CountingBudget budget;
      std::string error;
      error.reserve(4096);
      const VelmTest::HeapPeak peak;
      const int64_t before = HeapInUse();
      CFRef<CFPropertyListRef> list = CFRef<CFPropertyListRef>::Adopt(ReadWith(bytes, options, &budget, &error));
      EXPECT_TRUE(list || !error.empty()) << entry->d_name;
      EXPECT_LE(HeapInUse() - before, static_cast<int64_t>(budget.taken_) + kReadAllowance) << entry->d_name;
      if (VelmTest::HeapPeak::Works()) {
        EXPECT_LE(peak.Bytes(), static_cast<int64_t>(budget.taken_) + kReadAllowance) << entry->d_name << " " << options;
      }
    }
  }
  closedir(dir);
  EXPECT_GE(inputs, 14u);
}

TEST(PropertyListBudget, UTF16TextIsChargedForItsConversion) {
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
  EXPECT_GE(whole.taken_, (bytes.size() - 2) / 2 * 3);
  CountingBudget small(bytes.size());
  list.reset(ReadWith(bytes, kCFPropertyListImmutable, &small, &error));
  EXPECT_FALSE(list);
  EXPECT_EQ(small.taken_, 0u);
}

TEST(PropertyListBudget, AReadWithoutABudgetIsTheUsualRead) {
  for (const std::string& document :
       {std::string("<dict><key>a</key><array><integer>1</integer><string>x</string></array></dict>"),
        Binary("<dict><key>a</key><array><integer>1</integer><string>x</string></array></dict>")}) {
  std::string error;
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
}

}  // namespace
