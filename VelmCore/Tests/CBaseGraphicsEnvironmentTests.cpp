/*
 * Tests how CBaseGraphicsEnvironment finds the video memory and the card name. A FixtureSource
 * feeds it a recorded XML report of the hardware report tool, a text report and a card from the
 * devices. The tests show the XML read first, the text report filling what it lacks, the device
 * card used when the reports give nothing, and a floor of 1024 MB when no figure is found. Further
 * tests cover the text parser, LinuxGraphics::Cards over a recorded sysfs tree, and the flat
 * VelmUtils calls on the machine running the tests.
 */
#include "Base/CBaseGraphicsEnvironment.h"

#include <gtest/gtest.h>

#include <string>

#include <CoreFoundation/CFRef.h>

#include "LinuxGraphics.h"
#include "LogCapture.h"
#include "TestRoot.h"
#include "VelmCore/VelmUtilsGraphics.h"
#include "VelmCore/VelmUtilsStrings.h"

namespace {

// Recorded reports of the hardware report tool, and a card for what they leave out.
class FixtureSource : public CBaseGraphicsEnvironment::Source {
 public:
  std::string xml;
  std::string text;
  bool hasCard = false;
  std::string cardName;
  uint64_t cardMemory = 0;
  int textRuns = 0;

  CFDataRef CopyXMLReport() override {
    // With no xml this source returns null; otherwise a new CFData that the caller must release.
    if (xml.empty()) return nullptr;
    return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(xml.data()), static_cast<CFIndex>(xml.size()));
  }
  std::string TextReport() override {
    // textRuns counts the runs, so tests can tell whether, and how often, the text report was
    // asked for.
    ++textRuns;
    return text;
  }
  bool Card(std::string* name, uint64_t* memory) override {
    *name = cardName;
    *memory = cardMemory;
    // The outputs are filled either way; hasCard alone says whether a card was found.
    return hasCard;
  }
};

std::string XMLReport(const std::string& items) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array><dict>"
         "<key>_dataType</key><string>SPDisplaysDataType</string><key>_items</key><array>" +
         items + "</array></dict></array></plist>\n";
}

std::string Card(const char* model, const char* memoryKey, const char* memory, bool displays = true) {
  std::string card = "<dict><key>sppci_model</key><string>" + std::string(model) + "</string>";
  // A null memoryKey leaves the memory out, and displays false drops the list of attached
  // displays.
  if (memoryKey) card += std::string("<key>") + memoryKey + "</key><string>" + memory + "</string>";
  if (displays) card += "<key>spdisplays_ndrvs</key><array><dict><key>_name</key><string>Color LCD</string></dict></array>";
  return card + "</dict>";
}

// Two cards under Graphics/Displays: the first has 8 GB but no Displays section, the second 4 GB
// and one built-in display.
const char* const kTextReport =
    "Graphics/Displays:\n"
    "\n"
    "    Headless Card:\n"
    "\n"
    "      Chipset Model: Headless GPU\n"
    "      VRAM (Total): 8 GB\n"
    "\n"
    "    Radeon Pro 560X:\n"
    "\n"
    "      Chipset Model: Radeon Pro 560X\n"
    "      Type: GPU\n"
    "      VRAM (Total): 4 GB\n"
    "      Displays:\n"
    "        Color LCD:\n"
    "          Display Type: Built-In Retina LCD\n"
    "          Resolution: 2880 x 1800 Retina\n";

// Takes over a copied name.
std::string Name(CFStringRef copied) {
  const auto s = CFRef<CFStringRef>::Adopt(copied);
  // Adopting releases the copied string; a null copy reads as "<null>".
  return s ? VelmUtilsCFStringToStdString(s) : "<null>";
}

TEST(CBaseGraphicsEnvironment, XMLReportGivesNameAndMemory) {
  FixtureSource source;
  source.xml = XMLReport(Card("Unattached", "spdisplays_vram", "9 GB", false) +
                         Card("Intel Iris Plus Graphics 655", "spdisplays_vram", "1536 MB"));
  CBaseGraphicsEnvironment environment(&source);
  LogCapture log;
  // DedicatedMB stays 0 until AvailableMB has run the search, then gives the same 1536.
  EXPECT_EQ(environment.DedicatedMB(), 0u);
  // The 9 GB card has no displays and is passed over for the 1536 MB one.
  EXPECT_EQ(environment.AvailableMB(), 1536u);
  EXPECT_EQ(environment.DedicatedMB(), 1536u);
  EXPECT_EQ(Name(environment.CopyVideoCard()), "Intel Iris Plus Graphics 655");
  EXPECT_EQ(source.textRuns, 0);
  ASSERT_EQ(log.Lines().size(), 1u);
  // 1536 MB is logged as 1536 × 1048576 = 1610612736 bytes, in the only log line.
  EXPECT_NE(log.Lines()[0].find("VRAM Found in XML: Amount is 1610612736 bytes (1536 MB)"), std::string::npos);
}

TEST(CBaseGraphicsEnvironment, SharedMemoryCountsWhenNoDedicatedFigure) {
  FixtureSource source;
  source.xml = XMLReport(Card("Intel UHD Graphics 630", "spdisplays_vram_shared", "2 GB"));
  CBaseGraphicsEnvironment environment(&source);
  EXPECT_EQ(environment.AvailableMB(), 2048u);
}

TEST(CBaseGraphicsEnvironment, TextReportFillsWhatTheXMLLacks) {
  FixtureSource source;
  source.xml = XMLReport(Card("", nullptr, nullptr, false));
  source.text = kTextReport;
  CBaseGraphicsEnvironment environment(&source);
  // The XML card has no model, memory or displays, so both come from the text report's card with
  // displays, 4 GB, not the headless 8 GB one.
  EXPECT_EQ(environment.AvailableMB(), 4096u);
  EXPECT_EQ(Name(environment.CopyVideoCard()), "Radeon Pro 560X");
  // The text report is run once for the memory and once more for the name.
  EXPECT_EQ(source.textRuns, 2);
}

TEST(CBaseGraphicsEnvironment, NoFigureGivesTheFloor) {
  FixtureSource source;
  CBaseGraphicsEnvironment environment(&source);
  // No report and no card: the available figure falls to the 1024 MB floor while the dedicated
  // figure stays 0 and the name is null.
  EXPECT_EQ(environment.AvailableMB(), 1024u);
  EXPECT_EQ(environment.DedicatedMB(), 0u);
  EXPECT_EQ(Name(environment.CopyVideoCard()), "<null>");
}

TEST(CBaseGraphicsEnvironment, TheDevicesFillWhatTheReportsLeaveOut) {
  FixtureSource source;
  source.hasCard = true;
  source.cardName = "Navi 23 [Radeon RX 6600]";
  source.cardMemory = 8ull << 30;
  CBaseGraphicsEnvironment environment(&source);
  // 8 << 30 bytes from the device card is 8192 MB.
  EXPECT_EQ(environment.AvailableMB(), 8192u);
  EXPECT_EQ(Name(environment.CopyVideoCard()), "Navi 23 [Radeon RX 6600]");
}

TEST(CBaseGraphicsEnvironment, TextReportParsesIntoNestedSections) {
  // Sections nest by the indentation of their titles and are kept in order as title and section
  // pairs, so the Radeon card is the second under Graphics/Displays.
  const auto root = CBaseGraphicsEnvironment::ParseTextReport(kTextReport);
  const auto* displays = root.Child("Graphics/Displays");
  ASSERT_NE(displays, nullptr);
  ASSERT_EQ(displays->sections.size(), 2u);
  EXPECT_EQ(displays->sections[1].first, "Radeon Pro 560X");
  const auto& card = displays->sections[1].second;
  ASSERT_NE(card.Value("Type"), nullptr);
  EXPECT_EQ(*card.Value("Type"), "GPU");
  const auto* lcd = card.Child("Displays") ? card.Child("Displays")->Child("Color LCD") : nullptr;
  ASSERT_NE(lcd, nullptr);
  EXPECT_EQ(*lcd->Value("Resolution"), "2880 x 1800 Retina");
  EXPECT_EQ(CBaseGraphicsEnvironment::MemoryFromText("1536 MB"), 1536ull << 20);
  EXPECT_EQ(CBaseGraphicsEnvironment::MemoryFromText("2 GB"), 2ull << 30);
}

TEST(CBaseGraphicsEnvironment, DRMCardsFromARecordedSysfsTree) {
  const std::string sys = VelmTest::TestRoot() + "/sysfs";
  // card0 and card1 have devices listed in pci.ids, card2 has an unknown vendor, and renderD128 is
  // not a card; connector folders such as card1-DP-2 give each card's display status.
  const std::string drm = sys + "/class/drm";
  VelmTest::WriteFile(drm + "/card0/device/vendor", "0x8086\n");
  VelmTest::WriteFile(drm + "/card0/device/device", "0x9a49\n");
  VelmTest::WriteFile(drm + "/card0-eDP-1/status", "disconnected\n");
  VelmTest::WriteFile(drm + "/card1/device/vendor", "0x1002\n");
  VelmTest::WriteFile(drm + "/card1/device/device", "0x73ff\n");
  VelmTest::WriteFile(drm + "/card1/device/mem_info_vram_total", "8573157376\n");
  VelmTest::WriteFile(drm + "/card1-DP-2/status", "connected\n");
  VelmTest::WriteFile(drm + "/card2/device/vendor", "0xabcd\n");
  VelmTest::WriteFile(drm + "/card2/device/device", "0x0001\n");
  VelmTest::MakeDirs(drm + "/renderD128");
  const std::string ids = sys + "/pci.ids";
  // In pci.ids a vendor line starts at the margin, its device lines take one tab and subsystem
  // lines two; lines with # are comments.
  VelmTest::WriteFile(ids,
                      "# comment\n"
                      "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n"
                      "\t73ff  Navi 23 [Radeon RX 6600/6600 XT/6600M]\n"
                      "\t\t1002 0e3b  a subsystem\n"
                      "8086  Intel Corporation\n"
                      "\t9a40  Other\n"
                      "\t9a49  TigerLake-LP GT2 [Iris Xe Graphics]\n");
  const auto cards = LinuxGraphics::Cards(sys, ids);
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_EQ(cards[0].name, "TigerLake-LP GT2 [Iris Xe Graphics]");
  // card0's only connector is disconnected and it has no mem_info_vram_total, so no displays and 0
  // memory.
  EXPECT_FALSE(cards[0].hasDisplays);
  EXPECT_EQ(cards[0].videoMemory, 0u);
  EXPECT_EQ(cards[1].name, "Navi 23 [Radeon RX 6600/6600 XT/6600M]");
  EXPECT_TRUE(cards[1].hasDisplays);
  EXPECT_EQ(cards[1].videoMemory, 8573157376u);
  // An ID missing from pci.ids is named from its vendor and device numbers.
  EXPECT_EQ(cards[2].name, "PCI abcd:0001");
  EXPECT_TRUE(LinuxGraphics::Cards(sys + "/none", ids).empty());
}

TEST(CBaseGraphicsEnvironment, ThisMachineHasTheFloorAtLeast) {
  // The machine's own figures: available is the larger of dedicated and the 1024 MB floor, both
  // system-memory figures are 0, and the card name is only fetched and released.
  EXPECT_GE(VelmUtilsGetVRAMAvaliableInMB(), 1024u);
  EXPECT_EQ(VelmUtilsGetVRAMDedicatedVideoMemoryInMB() > 1024 ? VelmUtilsGetVRAMDedicatedVideoMemoryInMB() : 1024u,
            VelmUtilsGetVRAMAvaliableInMB());
  EXPECT_EQ(VelmUtilsGetVRAMDedicatedSystemMemoryInMB(), 0u);
  EXPECT_EQ(VelmUtilsGetVRAMSharedSystemMemoryInMB(), 0u);
  const auto name = CFRef<CFStringRef>::Adopt(VelmUtilsGetVideoCardCopy());
}

}  // namespace
