// Reading and writing property lists with the CoreFoundation layer against libplist
// (peer), in the same run, on one list of 10,000 dictionaries: binary read of the file
// libplist writes (3-byte offsets), XML read of the text libplist writes, and XML and
// binary writing of the same values; and XML writing of an array that refers 64 times to
// one string of 64 Ki characters (ours shares the string, libplist's tree holds 64 copies:
// the same text either way). Prints lists per second of each (medians of the repetitions)
// and the median time ratio ours / peer per case (goals: binary read <= 1.0, XML read and
// write no slower than they are today).
#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include "RateReporter.h"

namespace {

enum class Work { kReadBinary, kReadXML, kWriteXML, kWriteBinary, kWriteSharedXML };

struct Case {
  const char* name;
  Work work;
};

const Case kCases[] = {
    {"ReadBinary", Work::kReadBinary},
    {"ReadXML", Work::kReadXML},
    {"WriteXML", Work::kWriteXML},
    {"WriteBinary", Work::kWriteBinary},
    {"WriteShared", Work::kWriteSharedXML},
};

constexpr int kSharedReferences = 64;

// The shared string's text: characters to escape, and of two and three UTF-8 bytes.
std::string SharedText() {
  std::string text;
  while (text.size() < 64 * 1024) text += "a & b < c \xC3\xA9 \xE6\x97\xA5 text ";
  return text;
}

// The shared list, in libplist's tree and in both of its encodings.
struct Sample {
  plist_t node = nullptr;
  std::string binary;
  std::string xml;
  plist_t shared = nullptr;  // kSharedReferences copies of the string
};

const Sample& TheSample() {
  static const Sample sample = [] {
    Sample s;
    s.node = plist_new_array();
    for (int i = 0; i < 10000; ++i) {
      plist_t dict = plist_new_dict();
      plist_dict_set_item(dict, "name", plist_new_string(("item " + std::to_string(i)).c_str()));
      plist_dict_set_item(dict, "index", plist_new_uint(static_cast<uint64_t>(i)));
      plist_dict_set_item(dict, "even", plist_new_bool(i % 2 == 0));
      plist_dict_set_item(dict, "ratio", plist_new_real(i / 7.0));
      plist_array_append_item(s.node, dict);
    }
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(s.node, &bytes, &length);
    s.binary.assign(bytes, length);
    plist_to_bin_free(bytes);
    plist_to_xml(s.node, &bytes, &length);
    s.xml.assign(bytes, length);
    plist_to_xml_free(bytes);
    s.shared = plist_new_array();
    for (int i = 0; i < kSharedReferences; ++i) plist_array_append_item(s.shared, plist_new_string(SharedText().c_str()));
    return s;
  }();
  return sample;
}

CFRef<CFDataRef> Data(const std::string& bytes) {
  return CFRef<CFDataRef>::Adopt(
      CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
}

CFRef<CFPropertyListRef> Parse(const std::string& bytes) {
  return CFRef<CFPropertyListRef>::Adopt(
      CFPropertyListCreateWithData(nullptr, Data(bytes), kCFPropertyListImmutable, nullptr, nullptr));
}

void RunOurs(benchmark::State& state, const Case& c) {
  const Sample& sample = TheSample();
  const CFRef<CFDataRef> binary = Data(sample.binary), xml = Data(sample.xml);
  const CFRef<CFPropertyListRef> value = Parse(sample.binary);
  const CFRef<CFStringRef> text = CFRef<CFStringRef>::Adopt(
      CFStringCreateWithCString(nullptr, SharedText().c_str(), kCFStringEncodingUTF8));
  std::vector<const void*> references(kSharedReferences, text.get());
  const CFRef<CFArrayRef> shared = CFRef<CFArrayRef>::Adopt(
      CFArrayCreate(nullptr, references.data(), kSharedReferences, &kCFTypeArrayCallBacks));
  for (auto _ : state) {
    CFRef<CFTypeRef> result;
    switch (c.work) {
      case Work::kReadBinary:
      case Work::kReadXML:
        result = CFRef<CFTypeRef>::Adopt(CFPropertyListCreateWithData(
            nullptr, c.work == Work::kReadBinary ? binary.get() : xml.get(), kCFPropertyListImmutable, nullptr, nullptr));
        break;
      case Work::kWriteXML:
      case Work::kWriteBinary:
        result = CFRef<CFTypeRef>::Adopt(CFPropertyListCreateData(
            nullptr, value, c.work == Work::kWriteXML ? kCFPropertyListXMLFormat_v1_0 : kCFPropertyListBinaryFormat_v1_0,
            0, nullptr));
        break;
      case Work::kWriteSharedXML:
        result = CFRef<CFTypeRef>::Adopt(
            CFPropertyListCreateData(nullptr, shared, kCFPropertyListXMLFormat_v1_0, 0, nullptr));
        break;
    }
    if (!result) {
      state.SkipWithError("our call failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void RunPeer(benchmark::State& state, const Case& c) {
  const Sample& sample = TheSample();
  for (auto _ : state) {
    plist_t node = nullptr;
    char* bytes = nullptr;
    uint32_t length = 0;
    switch (c.work) {
      case Work::kReadBinary:
        plist_from_bin(sample.binary.data(), static_cast<uint32_t>(sample.binary.size()), &node);
        break;
      case Work::kReadXML:
        plist_from_xml(sample.xml.data(), static_cast<uint32_t>(sample.xml.size()), &node);
        break;
      case Work::kWriteXML:
        plist_to_xml(sample.node, &bytes, &length);
        break;
      case Work::kWriteBinary:
        plist_to_bin(sample.node, &bytes, &length);
        break;
      case Work::kWriteSharedXML:
        plist_to_xml(sample.shared, &bytes, &length);
        break;
    }
    if (node == nullptr && bytes == nullptr) {
      state.SkipWithError("libplist failed");
      break;
    }
    if (node != nullptr) plist_free(node);
    std::free(bytes);
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
  const Sample& sample = TheSample();
  if (!Parse(sample.binary) || !Parse(sample.xml)) {
    std::fprintf(stderr, "the sample list does not read\n");
    return 1;
  }
  std::printf("sample: 10,000 dictionaries, binary %zu bytes (offset size %d), XML %zu bytes\n", sample.binary.size(),
              sample.binary[sample.binary.size() - 26], sample.xml.size());
  for (const Case& c : kCases) {
    benchmark::RegisterBenchmark((std::string("Ours/") + c.name).c_str(), RunOurs, c)->MinTime(0.5);
    benchmark::RegisterBenchmark((std::string("Peer/") + c.name).c_str(), RunPeer, c)->MinTime(0.5);
  }
  RateReporter::Initialize(argc, argv);
  RateReporter reporter("items_per_second", [](const RateReporter& rates) {
    std::printf("\n%-12s %12s %12s %16s  %s\n", "case", "ours lists/s", "peer lists/s", "time ours/peer", "peer");
    for (const Case& c : kCases) {
      const std::string ours = std::string("Ours/") + c.name, peer = std::string("Peer/") + c.name;
      std::printf("%-12s %12.1f %12.1f %16.2f  libplist 2.2\n", c.name, rates.Rate(ours), rates.Rate(peer),
                  rates.MedianTimeRatio(ours, peer));
    }
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  plist_free(sample.node);
  plist_free(sample.shared);
  return 0;
}
