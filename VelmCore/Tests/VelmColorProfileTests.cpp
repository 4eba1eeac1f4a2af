/*
 * Tests colour-profile listing, lookup, import and registration against test folders: the factory
 * and user folders from ColorProfileTestSupport, and printer folders under XDG_DATA_HOME and
 * XDG_DATA_DIRS. The fixture resets the folders and deletes the printer folder before each test,
 * so each listing sees only the files that test writes. Describe flattens a descriptor array into
 * name, display name and type, and Installed fetches and flattens the installed-profile list.
 * Profile files are built with MakeProfileBytes, which varies the description, the primaries, the
 * gamma, the device class and the colour space. Tests also check which calls log their null-handle
 * refusals and which stay quiet.
 */
#include "VelmCore/VelmColorProfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ColorProfileTestSupport.h"
#include "LogCapture.h"
#include "TestRoot.h"

namespace {

using namespace ColorProfileTest;

// Name, display name and type of every descriptor in the array.
struct DescText {
  std::string name;
  std::string displayName;
  int type;
};
std::vector<DescText> Describe(CFArrayRef descs) {
  std::vector<DescText> out;
  // A null array yields an empty list, because the null check is part of the loop condition.
  for (CFIndex i = 0; descs != nullptr && i < CFArrayGetCount(descs); ++i) {
    auto desc = static_cast<__VelmColorProfileDesc*>(const_cast<void*>(CFArrayGetValueAtIndex(descs, i)));
    out.push_back({Text(VelmColorProfileDescGetName(desc)), Text(VelmColorProfileDescGetDisplayName(desc)),
                   VelmColorProfileDescGetType(desc)});
  }
  return out;
}

std::vector<DescText> Installed() {
  CFArrayRef descs = nullptr;
  // EXPECT is used because gtest's ASSERT macros only work in functions that return void.
  EXPECT_EQ(VelmColorProfileGetICCProfilesCopy(&descs), 0);
  // The copied array is released when the function returns; Describe has already copied its text
  // into std::string by then.
  auto holder = CFRef<CFArrayRef>::Adopt(descs);
  return Describe(descs);
}

class VelmColorProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFolders();
    std::error_code ignored;
    // Removal errors, such as a missing folder, go into the error_code instead of throwing.
    std::filesystem::remove_all(PrinterFolder(), ignored);
  }
  static std::string PrinterFolder() { return std::string(std::getenv("XDG_DATA_HOME")) + "/icc"; }
};

TEST_F(VelmColorProfileTest, EmptyFoldersListOnlySRGB) {
  const std::vector<DescText> descs = Installed();
  // With no files present, only the sRGB profile is listed, with type 0.
  ASSERT_EQ(descs.size(), 1u);
  EXPECT_EQ(descs[0].name, "sRGB Profile.icc");
  EXPECT_EQ(descs[0].displayName, "sRGB IEC61966-2.1");
  EXPECT_EQ(descs[0].type, 0);
  __VelmColorProfileDesc* desc = VelmColorProfileGetDefaultProfileDescCopy();
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(Text(VelmColorProfileDescGetName(desc)), "sRGB Profile.icc");
  // The default sRGB descriptor has no file path.
  EXPECT_EQ(VelmColorProfileGetPathFromDesc(desc), nullptr);
  VelmColorProfileDescRelease(desc);
}

TEST_F(VelmColorProfileTest, FoldersListTheirRGBProfiles) {
  ASSERT_TRUE(VelmTest::WriteFile(FactoryFolder() + "/Wide.ICM", MakeProfileBytes("Wide Gamut", kAdobePrimaries, 2.2)));
  ASSERT_TRUE(VelmTest::WriteFile(FactoryFolder() + "/Press.icc",
                                  MakeProfileBytes("Press", kAdobePrimaries, 2.2, cmsSigOutputClass, cmsSigCmykData)));
  ASSERT_TRUE(VelmTest::WriteFile(FactoryFolder() + "/notes.icc", "not a profile"));
  ASSERT_TRUE(VelmTest::WriteFile(FactoryFolder() + "/.hidden.icc", MakeProfileBytes("Hidden", kAdobePrimaries, 2.2)));
  ASSERT_TRUE(VelmTest::WriteFile(UserFolder() + "/Proof.icc",
                                  MakeProfileBytes("Proofing", kProPhotoPrimaries, 1.8, cmsSigOutputClass)));
  ASSERT_TRUE(VelmTest::WriteFile(UserFolder() + "/Wide.txt", MakeProfileBytes("Text", kAdobePrimaries, 2.2)));
  // Of the six files, Press.icc (CMYK), notes.icc (not a profile), .hidden.icc (leading dot) and
  // Wide.txt (wrong extension) are left out. The ".ICM" extension is accepted in upper case.
  const std::vector<DescText> descs = Installed();
  ASSERT_EQ(descs.size(), 2u);
  EXPECT_EQ(descs[0].name, "Wide.ICM");
  EXPECT_EQ(descs[0].displayName, "Wide Gamut");
  // The factory entry comes first and reads type 1; the user entry reads type 2.
  EXPECT_EQ(descs[0].type, 1);
  EXPECT_EQ(descs[1].name, "Proof.icc");
  EXPECT_EQ(descs[1].type, 2);

  __VelmColorProfileDesc* desc = nullptr;
  ASSERT_EQ(VelmColorProfileDescMakeFromPath(FileURL(FactoryFolder() + "/Wide.ICM"), &desc), 0);
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(Text(VelmColorProfileGetPathFromDesc(desc)), FactoryFolder() + "/Wide.ICM");
  VelmColorProfileDescRelease(desc);
  desc = nullptr;
  // A CMYK profile gives status 0 but no descriptor, not an error code.
  EXPECT_EQ(VelmColorProfileDescMakeFromPath(FileURL(FactoryFolder() + "/Press.icc"), &desc), 0);
  EXPECT_EQ(desc, nullptr);
  EXPECT_EQ(VelmColorProfileDescMakeFromPath(nullptr, &desc), kVelmErrBadParameter);

  // Profiles are created by display name, from the descriptor's file.
  __VelmColorProfile* profile = nullptr;
  // Display names are matched ignoring case, and the profile's ICC name is the file's name.
  ASSERT_EQ(VelmColorProfileCreateWithName(CFSTR("wide gamut"), &profile), 0);
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(Text(VelmColorProfileGetICCName(profile)), "Wide.ICM");
  EXPECT_TRUE(VelmColorProfileIsValid(profile));
  VelmColorProfileRelease(profile);
  // An unmatched name is not an error: the status is 0 and the profile stays null.
  ASSERT_EQ(VelmColorProfileCreateWithName(CFSTR("nothing like it"), &profile), 0);
  EXPECT_EQ(profile, nullptr);
  ASSERT_EQ(VelmColorProfileCreateWithName(CFSTR("sRGB"), &profile), 0);
  ASSERT_NE(profile, nullptr);
  // "sRGB" resolves to the standard sRGB profile.
  EXPECT_EQ(VelmColorProfileGetStandard(profile), kVelmColorProfileStandardSRGB);
  VelmColorProfileRelease(profile);
}

TEST_F(VelmColorProfileTest, ImportCopiesIntoTheUserFolder) {
  const std::string source = VelmTest::TestRoot() + "/incoming";
  ASSERT_TRUE(VelmTest::WriteFile(source + "/Camera.icc", MakeProfileBytes("Camera RGB", kAdobePrimaries, 2.2)));
  ASSERT_TRUE(VelmTest::WriteFile(source + "/srgb profile.icc", MakeProfileBytes("Fake sRGB", kAdobePrimaries, 2.2)));

  __VelmColorProfileDesc* desc = nullptr;
  // Captures the log, so messages from the refused import do not reach the test output.
  LogCapture log;
  // A source named like the sRGB profile apart from case is refused with status 1056, and nothing
  // is copied.
  EXPECT_EQ(VelmColorProfileImportUserColorProfile(FileURL(source + "/srgb profile.icc"), &desc), 1056);
  EXPECT_EQ(desc, nullptr);
  EXPECT_FALSE(std::filesystem::exists(UserFolder() + "/srgb profile.icc"));

  // Removing the user folder makes the import create it.
  std::filesystem::remove_all(UserFolder());
  ASSERT_EQ(VelmColorProfileImportUserColorProfile(FileURL(source + "/Camera.icc"), &desc), 0);
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(Text(VelmColorProfileDescGetName(desc)), "Camera.icc");
  EXPECT_EQ(Text(VelmColorProfileDescGetDisplayName(desc)), "Camera RGB");
  EXPECT_EQ(Text(VelmColorProfileGetPathFromDesc(desc)), UserFolder() + "/Camera.icc");
  // The import copies the file byte for byte.
  EXPECT_EQ(VelmTest::ReadFile(UserFolder() + "/Camera.icc"), VelmTest::ReadFile(source + "/Camera.icc"));
  VelmColorProfileDescRelease(desc);

  EXPECT_EQ(VelmColorProfileImportUserColorProfile(FileURL(source + "/missing.icc"), &desc), kVelmErrCannotOperate);
  EXPECT_EQ(VelmColorProfileImportUserColorProfile(nullptr, &desc), kVelmErrBadParameter);

  bool valid = false;
  // The check reports through valid and returns 0 even when the profile is not valid, as the CMYK
  // case shows.
  EXPECT_EQ(VelmColorProfileUserColorProfileValid(FileURL(source + "/Camera.icc"), &valid), 0);
  EXPECT_TRUE(valid);
  ASSERT_TRUE(VelmTest::WriteFile(source + "/Press.icc",
                                  MakeProfileBytes("Press", kAdobePrimaries, 2.2, cmsSigOutputClass, cmsSigCmykData)));
  EXPECT_EQ(VelmColorProfileUserColorProfileValid(FileURL(source + "/Press.icc"), &valid), 0);
  EXPECT_FALSE(valid);
  EXPECT_EQ(VelmColorProfileUserColorProfileValid(nullptr, &valid), kVelmErrBadParameter);
}

TEST_F(VelmColorProfileTest, RegisteredNamesIgnoreCaseAndTrailingNuls) {
  __VelmColorProfile* first = VelmColorProfileCreate();
  __VelmColorProfile* second = VelmColorProfileCreate();
  ASSERT_EQ(VelmColorRegisterProfile(CFSTR("Studio Monitor"), first), 0);
  // Fourteen letters in upper case and two NULs, all 16 of them passed as the length, so the NULs
  // are part of the string.
  const UniChar withNul[] = {'S', 'T', 'U', 'D', 'I', 'O', ' ', 'M', 'O', 'N', 'I', 'T', 'O', 'R', 0, 0};
  auto nulName = CFRef<CFStringRef>::Adopt(CFStringCreateWithCharacters(nullptr, withNul, 16));
  ASSERT_EQ(VelmColorRegisterProfile(nulName, second), 0);
  // The second name matches the first, so the cache drops the first profile and only the test's
  // own reference remains.
  EXPECT_EQ(first->RefCount(), 1);  // dropped from the cache
  // The exact count is not asserted, because the cache holds its own reference to second.
  const int held = second->RefCount();
  __VelmColorProfile* found = VelmColorProfileCreateDeviceNamed(CFSTR("studio monitor"));
  // The lower-case lookup returns the cached object itself and adds one reference, which the
  // release below gives back.
  EXPECT_EQ(found, second);
  EXPECT_EQ(second->RefCount(), held + 1);
  VelmColorProfileRelease(found);
  VelmColorProfileRelease(first);
  VelmColorProfileRelease(second);

  EXPECT_EQ(VelmColorRegisterProfile(nullptr, second), kVelmErrBadParameter);
  EXPECT_EQ(VelmColorRegisterProfile(CFSTR("x"), nullptr), kVelmErrBadParameter);
  // An unregistered name is loaded by name.
  __VelmColorProfile* srgb = VelmColorProfileCreateDeviceNamed(CFSTR("sRGB"));
  ASSERT_NE(srgb, nullptr);
  EXPECT_TRUE(VelmColorProfileValid(srgb));
  VelmColorProfileRelease(srgb);
}

TEST_F(VelmColorProfileTest, PrinterProfilesComeFromTheColourFolders) {
  ASSERT_TRUE(VelmTest::WriteFile(PrinterFolder() + "/glossy.icc",
                                  MakeProfileBytes("Glossy Photo Paper", kAdobePrimaries, 1.8, cmsSigOutputClass)));
  ASSERT_TRUE(VelmTest::WriteFile(PrinterFolder() + "/screen.icc", MakeProfileBytes("Screen", kAdobePrimaries, 2.2)));
  // XDG_DATA_DIRS is treated here as a single directory, with color/icc appended.
  const std::string shared = std::string(std::getenv("XDG_DATA_DIRS")) + "/color/icc";
  ASSERT_TRUE(VelmTest::WriteFile(shared + "/matte.ICM",
                                  MakeProfileBytes("Matte Paper", kProPhotoPrimaries, 1.8, cmsSigOutputClass)));
  CFArrayRef printers = nullptr;
  ASSERT_EQ(VelmColorProfileGetPrinterProfilesCopy(&printers), 0);
  auto holder = CFRef<CFArrayRef>::Adopt(printers);
  const std::vector<DescText> descs = Describe(printers);
  // Only output-class profiles are listed, so screen.icc is left out; the profile under
  // XDG_DATA_HOME comes first.
  ASSERT_EQ(descs.size(), 2u);
  EXPECT_EQ(descs[0].displayName, "Glossy Photo Paper");
  // Unlike the installed list, the printer list gives the full path as the name.
  EXPECT_EQ(descs[0].name, PrinterFolder() + "/glossy.icc");
  EXPECT_EQ(descs[1].displayName, "Matte Paper");
  EXPECT_EQ(descs[1].type, 2);
  EXPECT_EQ(VelmColorProfileGetPrinterProfilesCopy(nullptr), kVelmErrBadParameter);

  // Printer profiles are found by display name.
  __VelmColorProfile* profile = VelmColorProfileCreateFromDisk(CFSTR("matte paper"));
  ASSERT_NE(profile, nullptr);
  EXPECT_TRUE(VelmColorProfileIsValid(profile));
  VelmColorProfileRelease(profile);
  __VelmColorProfileDesc* desc = VelmColorProfileGetColorProfileDescWithDisplayNameCopy(CFSTR("Glossy Photo Paper"));
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(Text(VelmColorProfileGetPathFromDesc(desc)), PrinterFolder() + "/glossy.icc");
  VelmColorProfileDescRelease(desc);
}

TEST_F(VelmColorProfileTest, UnknownNamesAreReported) {
  LogCapture log;
  EXPECT_EQ(VelmColorProfileCreateFromDisk(CFSTR("Nowhere.icc")), nullptr);
  EXPECT_NE(log.All().find("Can't find color profile: Nowhere.icc."), std::string::npos) << log.All();
  EXPECT_EQ(VelmColorProfileCreateDeviceNamed(CFSTR("Nowhere.icc")), nullptr);
}

TEST_F(VelmColorProfileTest, NullHandlesAreLoggedAndRefused) {
  LogCapture log;
  __VelmColorProfile* out = nullptr;
  EXPECT_EQ(VelmColorProfileCreateCopy(nullptr, &out), kVelmErrBadParameter);
  EXPECT_EQ(VelmColorProfileSetICCData(nullptr, nullptr), kVelmErrBadParameter);
  EXPECT_EQ(VelmColorProfileCreateWithName(nullptr, &out), kVelmErrBadParameter);
  EXPECT_EQ(VelmColorProfileGetICCName(nullptr), nullptr);
  EXPECT_EQ(VelmColorProfileGetInfoCopy(nullptr), nullptr);
  EXPECT_EQ(VelmColorProfileCreateICCData(nullptr), nullptr);
  // At least one of the calls above logged event 1005 for its null handle.
  EXPECT_NE(log.All().find("Event (1005)"), std::string::npos);
  log.Clear();
  // These answer quietly.
  EXPECT_FALSE(VelmColorProfileValid(nullptr));
  EXPECT_FALSE(VelmColorProfileIsValid(nullptr));
  EXPECT_EQ(VelmColorProfileGetDisplayNameCopy(nullptr), nullptr);
  EXPECT_EQ(log.All(), "");
  // A null handle reads as 0, while an empty profile reads as Other.
  EXPECT_EQ(VelmColorProfileGetStandard(nullptr), 0u);
  __VelmColorProfile* empty = VelmColorProfileCreate();
  EXPECT_EQ(VelmColorProfileGetStandard(empty), kVelmColorProfileStandardOther);
  VelmColorProfileSetICCName(empty, CFSTR("AdobeRGB1998.icc"));
  // The standard follows the ICC name, so setting the name to AdobeRGB1998.icc changes it.
  EXPECT_EQ(VelmColorProfileGetStandard(empty), kVelmColorProfileStandardAdobeRGB1998);
  VelmColorProfileRelease(empty);
}

}  // namespace
