/*
 * Lists the DRM card entries in sysfs and orders them by number. For each card it reads the PCI
 * vendor and device ids and names them from pci.ids text, reads the total video memory, and sets
 * hasDisplays when any of its connector entries reports "connected". PCIName follows the pci.ids
 * layout: vendor lines start at column 0, device lines after one tab, and subsystem lines after
 * two tabs.
 */
#include "LinuxGraphics.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace LinuxGraphics {
namespace {

// Only the first line is read. A missing file gives an empty string, which the callers' strtoul
// turns into 0.
std::string ReadTrimmed(const std::string& path) {
  std::ifstream file(path);
  std::string text;
  std::getline(file, text);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r')) text.pop_back();
  return text;
}

std::string ReadAll(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// "." and ".." are listed too; IsCardName filters them out. A missing folder gives an empty list.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (struct dirent* entry = ::readdir(dir)) names.push_back(entry->d_name);
    ::closedir(dir);
  }
  return names;
}

// "card0" and "card12" pass; "card" and "card0-HDMI-A-1" do not.
bool IsCardName(const std::string& name) {
  return name.size() > 4 && name.compare(0, 4, "card") == 0 &&
         name.find_first_not_of("0123456789", 4) == std::string::npos;
}

}  // namespace

std::string PCIName(const std::string& database, unsigned vendor, unsigned device) {
  char vendorKey[8], deviceKey[8];
  // Keys are four lowercase hex digits, as pci.ids writes them: vendor 0x10DE becomes "10de".
  std::snprintf(vendorKey, sizeof vendorKey, "%04x", vendor & 0xFFFF);
  std::snprintf(deviceKey, sizeof deviceKey, "%04x", device & 0xFFFF);
  std::istringstream lines(database);
  std::string line, vendorName;
  bool inVendor = false;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] != '\t') {
      // The matching vendor's block ended without the device, and no later line can hold it.
      if (inVendor) break;
      // A vendor line is the key, two spaces, then the name from column 6.
      if (line.compare(0, 4, vendorKey) == 0 && line.size() > 6) {
        inVendor = true;
        vendorName = line.substr(6);
      }
      continue;
    }
    // A device line is a tab, the key at columns 1 to 4, two spaces, then the name from column 7.
    // A second tab marks a subsystem line, which is skipped.
    if (inVendor && line.size() > 7 && line[1] != '\t' && line.compare(1, 4, deviceKey) == 0) return line.substr(7);
  }
  if (vendorName.empty()) return {};
  // The vendor is known but the device is not, e.g. "NVIDIA Corporation 1234".
  return vendorName + " " + deviceKey;
}

std::vector<Card> Cards(const std::string& sysRoot, const std::string& pciIds) {
  const std::string drm = sysRoot + "/class/drm";
  std::vector<std::string> names = Entries(drm);
  std::vector<std::string> cards;
  for (const std::string& name : names) {
    if (IsCardName(name)) cards.push_back(name);
  }
  // Numeric order puts card2 before card10, which plain string order would not.
  std::sort(cards.begin(), cards.end(), [](const std::string& a, const std::string& b) {
    return std::atoi(a.c_str() + 4) < std::atoi(b.c_str() + 4);
  });
  // The database is read only when there is a card to name.
  const std::string database = cards.empty() ? std::string() : ReadAll(pciIds);
  std::vector<Card> found;
  for (const std::string& cardName : cards) {
    const std::string device = drm + "/" + cardName + "/device/";
    Card card;
    const unsigned vendorId = static_cast<unsigned>(std::strtoul(ReadTrimmed(device + "vendor").c_str(), nullptr, 16));
    const unsigned deviceId = static_cast<unsigned>(std::strtoul(ReadTrimmed(device + "device").c_str(), nullptr, 16));
    card.name = PCIName(database, vendorId, deviceId);
    // With no database match and a readable vendor, the name becomes e.g. "PCI 10de:1234". A
    // vendor of 0 (unreadable) leaves the name empty.
    if (card.name.empty() && vendorId != 0) {
      char fallback[32];
      std::snprintf(fallback, sizeof fallback, "PCI %04x:%04x", vendorId, deviceId);
      card.name = fallback;
    }
    // Drivers without this file leave 0.
    card.videoMemory = std::strtoull(ReadTrimmed(device + "mem_info_vram_total").c_str(), nullptr, 10);
    for (const std::string& name : names) {
      // The "-" in the prefix keeps card1 from claiming card10's connectors, such as
      // "card10-DP-1".
      if (name.size() > cardName.size() + 1 && name.compare(0, cardName.size() + 1, cardName + "-") == 0 &&
          ReadTrimmed(drm + "/" + name + "/status") == "connected")
        card.hasDisplays = true;
    }
    found.push_back(std::move(card));
  }
  return found;
}

}  // namespace LinuxGraphics
