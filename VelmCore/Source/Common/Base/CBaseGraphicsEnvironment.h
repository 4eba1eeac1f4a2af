#pragma once
// The graphics card's chipset name and video memory, found once per process: first from
// the hardware report in its XML form, then from its indented text form, then (here) from
// the kernel's DRM devices for whatever is still missing.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "VelmCore/VelmCoreExport.h"

class CBaseGraphicsEnvironment {
 public:
  // Where the reports come from.
  class Source {
   public:
    virtual ~Source() = default;
    // The XML form of the display report (a property list), or null.
    virtual CFDataRef CopyXMLReport() = 0;
    // The indented text form of the display report, or empty.
    virtual std::string TextReport() = 0;
    // The first card with a display attached (else the first card): false when none.
    virtual bool Card(std::string* name, uint64_t* videoMemory) = 0;
  };

  // One section of the text report: values and sub-sections in the report's order.
  struct Section {
    // Out of line: the pair of a sub-section needs the complete type.
    Section();
    std::vector<std::pair<std::string, std::string>> values;
    std::vector<std::pair<std::string, Section>> sections;
    const std::string* Value(const std::string& key) const;
    const Section* Child(const std::string& name) const;
  };

  explicit CBaseGraphicsEnvironment(Source* source);
  ~CBaseGraphicsEnvironment();

  // The process's environment over this machine's devices.
  static CBaseGraphicsEnvironment& Shared();

  // New copy of the chipset name or null; initialises first.
  CFStringRef CopyVideoCard();
  // Video memory in MiB, never below 1024; initialises first.
  UInt32 AvailableMB();
  // Video memory in MiB as found (0 before initialisation).
  UInt32 DedicatedMB() const;

  // The parsers of the two report forms.
  static void ParseXMLReport(CFDataRef report, CFStringRef* chipset, CFStringRef* memoryText, bool* sawCard);
  static Section ParseTextReport(const std::string& text);
  // "1536 MB" gives 1536 MiB in bytes, "2 GB" 2 GiB.
  static uint64_t MemoryFromText(const std::string& text);

 private:
  void Initialize();

  Source* fSource;
  std::once_flag fOnce;
  std::atomic<uint64_t> fVideoMemory{0};
  CFRef<CFStringRef> fChipset;
};
