// Prints how long the property-list readers take, and what they charge to a memory budget,
// on lists made to cost them: one data object that a list refers to for every element, and
// data of white space. Then how long the public read (CFPropertyListCreateWithData) takes on
// dictionaries of 1 MiB whose entries reuse long keys: one key object used by every entry,
// and two key objects of equal text alternating, against the same dictionary with a key of
// one character (the ratio). Then the public read of dictionaries of 100,000 keys crafted
// to crowd one run of slots under the unkeyed slot hash the tables once used, in XML and
// binary, against ordinary keys (the ratio). Run from a Release tree:
//   VelmPropertyListFigures [leaf KiB, default 512]
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/PropertyListBinaryReader.h>
#include <CoreFoundation/PropertyListXMLReader.h>

#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "HeapMeter.h"
#include "HostilePropertyLists.h"

namespace {

double ProcessorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

using VelmTest::CountingBudget;

void AppendBigEndian(std::string* out, uint64_t value, int bytes) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out->push_back(static_cast<char>(value >> shift));
}

// An array of size references (one byte each) to one data object of size bytes.
std::string SharedLeafList(uint32_t size) {
  std::string out = "bplist00";
  const uint64_t array = out.size();
  out += "\xAF\x12";
  AppendBigEndian(&out, size, 4);
  out.append(size, '\x01');
  const uint64_t data = out.size();
  out += "\x4F\x12";
  AppendBigEndian(&out, size, 4);
  out.append(size, 'x');
  const uint64_t table = out.size();
  AppendBigEndian(&out, array, 4);
  AppendBigEndian(&out, data, 4);
  out.append(6, '\0');
  out += "\x04\x01";
  AppendBigEndian(&out, 2, 8);
  AppendBigEndian(&out, 0, 8);
  AppendBigEndian(&out, table, 8);
  return out;
}

// The processor seconds of one public read of bytes with options, and whether it read.
double PublicRead(const std::string& bytes, CFOptionFlags options, bool* read) {
  const double start = ProcessorSeconds();
  CFRef<CFDataRef> data = CFRef<CFDataRef>::Adopt(CFDataCreateWithBytesNoCopy(
      nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size()), kCFAllocatorNull));
  CFErrorRef error = nullptr;
  CFRef<CFTypeRef> list = CFRef<CFTypeRef>::Adopt(CFPropertyListCreateWithData(nullptr, data, options, nullptr, &error));
  if (error != nullptr) CFRelease(error);
  *read = static_cast<bool>(list);
  list.reset();  // freeing is part of the work
  return ProcessorSeconds() - start;
}

void ReusedKeyFigure(const char* name, uint32_t entries, uint32_t keyObjects, uint32_t keyLength) {
  const char* const kOptionNames[] = {"immutable", "mutable containers", "mutable containers and leaves"};
  const std::string bytes = VelmTest::ReusedKeyList(entries, keyObjects, keyLength);
  const std::string peer = VelmTest::ReusedKeyList(entries, 1, 1);
  for (CFOptionFlags options : {kCFPropertyListImmutable, kCFPropertyListMutableContainers,
                                kCFPropertyListMutableContainersAndLeaves}) {
    bool read = false, peerRead = false;
    const double seconds = PublicRead(bytes, options, &read);
    const double peerSeconds = PublicRead(peer, options, &peerRead);
    std::printf("%s (%u entries, %u key object%s of %u characters), %zu bytes, %s: %s in %.1f ms of processor "
                "time; with a key of one character (%zu bytes) %s in %.1f ms; ratio %.2f\n",
                name, entries, keyObjects, keyObjects == 1 ? "" : "s", keyLength, bytes.size(), kOptionNames[options],
                read ? "read" : "refused", seconds * 1e3, peer.size(), peerRead ? "read" : "refused", peerSeconds * 1e3,
                peerSeconds > 0 ? seconds / peerSeconds : 0.0);
  }
}

void CraftedKeyFigure(size_t count) {
  const std::vector<std::string> crafted = VelmTest::KeysCrowdingUnkeyedSlots(count, 262144, count);
  std::vector<std::string> ordinary;
  for (size_t i = 0; i < count; ++i) ordinary.push_back("key" + std::to_string(i));
  for (bool binary : {false, true}) {
    double seconds[2] = {};
    size_t sizes[2] = {};
    bool read[2] = {};
    const std::vector<std::string>* sets[2] = {&crafted, &ordinary};
    for (int s = 0; s < 2; ++s) {
      auto dict = CFRef<CFMutableDictionaryRef>::Adopt(
          CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
      for (const std::string& key : *sets[s]) {
        auto text = CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, key.c_str(), kCFStringEncodingUTF8));
        CFDictionarySetValue(dict, text, kCFBooleanTrue);
      }
      auto data = CFRef<CFDataRef>::Adopt(CFPropertyListCreateData(
          nullptr, dict, binary ? kCFPropertyListBinaryFormat_v1_0 : kCFPropertyListXMLFormat_v1_0, 0, nullptr));
      const std::string bytes(reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
                              static_cast<size_t>(CFDataGetLength(data)));
      sizes[s] = bytes.size();
      seconds[s] = PublicRead(bytes, kCFPropertyListImmutable, &read[s]);
    }
    std::printf("%zu crafted keys, %s, %zu bytes: %s in %.1f ms of processor time; ordinary keys (%zu bytes) %s in "
                "%.1f ms; ratio %.2f\n",
                count, binary ? "binary" : "XML", sizes[0], read[0] ? "read" : "refused", seconds[0] * 1e3, sizes[1],
                read[1] ? "read" : "refused", seconds[1] * 1e3, seconds[1] > 0 ? seconds[0] / seconds[1] : 0.0);
  }
}

void Figure(const char* name, const std::string& bytes) {
  const char* const kOptionNames[] = {"immutable", "mutable containers", "mutable containers and leaves"};
  for (CFOptionFlags options : {kCFPropertyListImmutable, kCFPropertyListMutableContainers,
                                kCFPropertyListMutableContainersAndLeaves}) {
    CountingBudget budget;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ProcessorSeconds();
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    CFRef<CFTypeRef> list = CFRef<CFTypeRef>::Adopt(
        bytes.compare(0, 6, "bplist") == 0 ? cf::PropertyListBinaryReader::Read(data, bytes.size(), options, &error, &budget)
                                           : cf::PropertyListXMLReader::Read(data, bytes.size(), options, &error, &budget));
    list.reset();  // freeing is part of the work
    const double cpuMs = (ProcessorSeconds() - cpuStart) * 1e3;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s, %zu bytes, %s: %s in %.1f ms (%.1f ms of processor time), %.1f KiB charged%s%s\n", name,
                bytes.size(), kOptionNames[options], error.empty() ? "read" : "refused", ms, cpuMs,
                static_cast<double>(budget.taken_) / 1024, error.empty() ? "" : ": ", error.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const long kib = argc > 1 ? std::atol(argv[1]) : 512;
  if (kib <= 0 || kib > (1 << 20)) {
    std::fprintf(stderr, "usage: VelmPropertyListFigures [leaf KiB, 1 to 1048576]\n");
    return 2;
  }
  const auto size = static_cast<uint32_t>(kib * 1024);
  Figure("shared leaf list", SharedLeafList(size));
  Figure("data of white space", "<data>" + std::string(2 * size, ' ') + "</data>");
  ReusedKeyFigure("one key object used by every entry", 262000, 1, 524000);
  ReusedKeyFigure("two key objects of equal text alternating", 262000, 2, 262000);
  CraftedKeyFigure(100000);
  return 0;
}
