#pragma once
// Graphics cards as the kernel's DRM class in sysfs shows them, named from the PCI ids
// database.
#include <cstdint>
#include <string>
#include <vector>

namespace LinuxGraphics {

struct Card {
  std::string name;           // the device's name from the PCI ids, or "<vendor> <device id>"
  uint64_t videoMemory = 0;   // bytes of dedicated memory when the driver reports them
  bool hasDisplays = false;   // a connector with a display attached
};

// The cards under <sysRoot>/class/drm, in card order.
std::vector<Card> Cards(const std::string& sysRoot = "/sys", const std::string& pciIds = "/usr/share/misc/pci.ids");

// The device name (or vendor name and device id) for PCI ids from the database text.
std::string PCIName(const std::string& database, unsigned vendor, unsigned device);

}  // namespace LinuxGraphics
