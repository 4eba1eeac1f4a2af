#include "CBaseGraphicsEnvironment.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include <CoreFoundation/CFRef.h>

#include "LinuxGraphics.h"
#include "VelmCore/VelmLog.h"
#include "VelmCore/VelmUtilsStrings.h"

namespace {

// This machine: no hardware report tool; the cards come from DRM.
class LinuxSource : public CBaseGraphicsEnvironment::Source {
 public:
  CFDataRef CopyXMLReport() override { return nullptr; }
  std::string TextReport() override { return {}; }
  bool Card(std::string* name, uint64_t* videoMemory) override {
    const std::vector<LinuxGraphics::Card> cards = LinuxGraphics::Cards();
    if (cards.empty()) return false;
    const LinuxGraphics::Card* chosen = &cards.front();
    for (const auto& card : cards) {
      if (card.hasDisplays) {
        chosen = &card;
        break;
      }
    }
    *name = chosen->name;
    *videoMemory = chosen->videoMemory;
    return true;
  }
};

CFTypeRef ValueOf(CFDictionaryRef dictionary, CFStringRef key) {
  return dictionary ? CFDictionaryGetValue(dictionary, key) : nullptr;
}

bool IsString(CFTypeRef value) { return value && CFGetTypeID(value) == CFStringGetTypeID(); }

// The first card of "Graphics/Displays" that has a "Displays" section.
const CBaseGraphicsEnvironment::Section* FirstCardWithDisplays(const CBaseGraphicsEnvironment::Section& root) {
  const CBaseGraphicsEnvironment::Section* displays = root.Child("Graphics/Displays");
  if (displays == nullptr) return nullptr;
  for (const auto& card : displays->sections) {
    if (card.second.Child("Displays")) return &card.second;
  }
  return nullptr;
}

}  // namespace

CBaseGraphicsEnvironment::Section::Section() = default;

const std::string* CBaseGraphicsEnvironment::Section::Value(const std::string& key) const {
  for (const auto& value : values) {
    if (value.first == key) return &value.second;
  }
  return nullptr;
}

const CBaseGraphicsEnvironment::Section* CBaseGraphicsEnvironment::Section::Child(const std::string& name) const {
  for (const auto& section : sections) {
    if (section.first == name) return &section.second;
  }
  return nullptr;
}

CBaseGraphicsEnvironment::CBaseGraphicsEnvironment(Source* source) : fSource(source) {}

CBaseGraphicsEnvironment::~CBaseGraphicsEnvironment() = default;

CBaseGraphicsEnvironment& CBaseGraphicsEnvironment::Shared() {
  static LinuxSource* source = new LinuxSource();
  static CBaseGraphicsEnvironment* shared = new CBaseGraphicsEnvironment(source);
  return *shared;
}

uint64_t CBaseGraphicsEnvironment::MemoryFromText(const std::string& text) {
  const uint64_t amount = std::strtoull(text.c_str(), nullptr, 10);
  return amount * (text.find("GB") != std::string::npos ? 1073741824ull : 1048576ull);
}

void CBaseGraphicsEnvironment::ParseXMLReport(CFDataRef report, CFStringRef* chipset, CFStringRef* memoryText,
                                              bool* sawCard) {
  *chipset = nullptr;
  *memoryText = nullptr;
  *sawCard = false;
  if (report == nullptr) return;
  auto plist = CFRef<CFPropertyListRef>::Adopt(
      CFPropertyListCreateWithData(kCFAllocatorDefault, report, kCFPropertyListImmutable, nullptr, nullptr));
  if (!plist || CFGetTypeID(plist) != CFArrayGetTypeID() || CFArrayGetCount(static_cast<CFArrayRef>(plist.get())) == 0)
    return;
  CFTypeRef first = CFArrayGetValueAtIndex(static_cast<CFArrayRef>(plist.get()), 0);
  if (first == nullptr || CFGetTypeID(first) != CFDictionaryGetTypeID()) return;
  CFTypeRef items = ValueOf(static_cast<CFDictionaryRef>(first), CFSTR("_items"));
  if (items == nullptr || CFGetTypeID(items) != CFArrayGetTypeID()) return;
  CFRef<CFStringRef> found;
  for (CFIndex i = 0, n = CFArrayGetCount(static_cast<CFArrayRef>(items)); i < n; ++i) {
    CFTypeRef item = CFArrayGetValueAtIndex(static_cast<CFArrayRef>(items), i);
    if (item == nullptr || CFGetTypeID(item) != CFDictionaryGetTypeID()) continue;
    auto card = static_cast<CFDictionaryRef>(item);
    if (ValueOf(card, CFSTR("spdisplays_ndrvs")) == nullptr) continue;
    *sawCard = true;
    CFTypeRef model = ValueOf(card, CFSTR("sppci_model"));
    found = IsString(model) ? CFRef<CFStringRef>(static_cast<CFStringRef>(model)) : nullptr;
    CFTypeRef memory = ValueOf(card, CFSTR("spdisplays_vram"));
    if (!IsString(memory)) memory = ValueOf(card, CFSTR("spdisplays_vram_shared"));
    if (IsString(memory)) {
      *memoryText = CFRef<CFStringRef>(static_cast<CFStringRef>(memory)).release();
      break;
    }
  }
  *chipset = found.release();
}

CBaseGraphicsEnvironment::Section CBaseGraphicsEnvironment::ParseTextReport(const std::string& text) {
  Section root;
  std::vector<std::string> path;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) continue;
    const size_t last = line.find_last_not_of(" \t\r");
    const std::string trimmed = line.substr(first, last - first + 1);
    const size_t indent = line.size() - trimmed.size();
    const size_t depth = indent < 2 ? 0 : indent / 2 - 1;
    if (path.size() > depth) path.resize(depth);
    Section* current = &root;
    for (const std::string& name : path) {
      Section* next = nullptr;
      for (auto it = current->sections.rbegin(); it != current->sections.rend(); ++it) {
        if (it->first == name) {
          next = &it->second;
          break;
        }
      }
      if (next == nullptr) break;
      current = next;
    }
    if (trimmed.back() == ':') {
      std::string name;
      for (char c : trimmed) {
        if (c != ':') name.push_back(c);
      }
      current->sections.emplace_back(name, Section());
      path.push_back(name);
      continue;
    }
    const size_t split = trimmed.find(": ");
    if (split == std::string::npos) continue;
    current->values.emplace_back(trimmed.substr(0, split), trimmed.substr(split + 2));
  }
  return root;
}

void CBaseGraphicsEnvironment::Initialize() {
  // 1. The XML form.
  CFRef<CFStringRef> chipset;
  CFRef<CFStringRef> memoryText;
  bool sawCard = false;
  {
    auto report = CFRef<CFDataRef>::Adopt(fSource->CopyXMLReport());
    CFStringRef chipsetCopy = nullptr;
    CFStringRef memoryCopy = nullptr;
    ParseXMLReport(report, &chipsetCopy, &memoryCopy, &sawCard);
    chipset.reset(chipsetCopy);
    memoryText.reset(memoryCopy);
  }
  uint64_t memory = 0;
  if (memoryText) {
    memory = MemoryFromText(VelmUtilsCFStringToStdString(memoryText));
    if (memory != 0)
      VelmLog(CFSTR("VRAM Found in XML: Amount is %llu bytes (%llu MB)"), static_cast<unsigned long long>(memory),
              static_cast<unsigned long long>(std::llround(static_cast<double>(memory) / 1048576.0)));
  }
  // 2. The text form, for the memory and then for the name.
  if (memory == 0) {
    const Section root = ParseTextReport(fSource->TextReport());
    if (const Section* card = FirstCardWithDisplays(root)) {
      if (const std::string* total = card->Value("VRAM (Total)")) memory = MemoryFromText(*total);
    }
  }
  if (chipset == nullptr) {
    const Section root = ParseTextReport(fSource->TextReport());
    if (const Section* card = FirstCardWithDisplays(root)) {
      if (const std::string* model = card->Value("Chipset Model"))
        chipset.reset(CFStringCreateWithCString(kCFAllocatorDefault, model->c_str(), kCFStringEncodingUTF8));
    }
  }
  // 3. The kernel's devices, for what the reports did not give.
  if (memory == 0 || chipset == nullptr) {
    std::string name;
    uint64_t cardMemory = 0;
    if (fSource->Card(&name, &cardMemory)) {
      if (memory == 0) memory = cardMemory;
      if (chipset == nullptr && !name.empty())
        chipset.reset(CFStringCreateWithCString(kCFAllocatorDefault, name.c_str(), kCFStringEncodingUTF8));
    }
  }
  fChipset = std::move(chipset);
  fVideoMemory.store(memory);
}

CFStringRef CBaseGraphicsEnvironment::CopyVideoCard() {
  std::call_once(fOnce, [this] { Initialize(); });
  return fChipset ? CFStringCreateCopy(kCFAllocatorDefault, fChipset) : nullptr;
}

UInt32 CBaseGraphicsEnvironment::AvailableMB() {
  std::call_once(fOnce, [this] { Initialize(); });
  const UInt32 mb = DedicatedMB();
  return mb > 1024 ? mb : 1024;
}

UInt32 CBaseGraphicsEnvironment::DedicatedMB() const { return static_cast<UInt32>(fVideoMemory.load() >> 20); }
