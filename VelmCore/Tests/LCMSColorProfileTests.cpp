/*
 * Checks the LittleCMS-backed colour profile class against known colour values, ICC round trips
 * and name lookup. It also covers the helpers that read ICC headers, map names and intents, and
 * build profiles from info dictionaries, the monitor ICC and the standard profile files. Most
 * tests push RGB samples through the profile's native handle into Lab or XYZ and compare the
 * numbers. The sRGB, display and file-backed standard profiles are shared singletons, so identity
 * and reference counts are checked as well. Each test starts from ResetFolders and ends by
 * clearing the singletons, so profiles loaded from one test's files do not reach the next.
 */
#include "Image/LCMSColorProfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ColorProfileTestSupport.h"
#include "TestRoot.h"

namespace lcms_color_profile_tests {
namespace {

using namespace ColorProfileTest;
using ColorProfileTest::Str;  // not the zip tests' Str, which a unity unit shows here too

// Lab (D50) of an RGB colour in 0..1 through the profile, relative colorimetric.
cmsCIELab ToLab(cmsHPROFILE rgb, double r, double g, double b) {
  // Passing nullptr gives the Lab v4 profile LittleCMS's default D50 white point, so the results
  // are D50 Lab, as the expected tables assume.
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  // Both handles are made and freed on every call, so the helper can be called in loops without
  // leaking transforms.
  cmsHTRANSFORM transform = cmsCreateTransform(rgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
  const double in[3] = {r, g, b};
  cmsCIELab out{};
  cmsDoTransform(transform, in, &out, 1);
  cmsDeleteTransform(transform);
  cmsCloseProfile(lab);
  return out;
}

class LCMSColorProfileTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetFolders(); }
  // Singletons loaded from this suite's own files are not left to later suites.
  void TearDown() override { LCMSColorProfile::ResetStandardSingletons(); }
};

TEST_F(LCMSColorProfileTest, BuiltInSRGBGivesKnownLabValues) {
  // CreateStandard returns a reference the caller owns, so Adopt takes it over without adding
  // another reference.
  auto srgb = CoreRef<IImageColorProfile>::Adopt(LCMSColorProfile::CreateStandard(kVelmColorProfileStandardSRGB));
  ASSERT_NE(srgb.get(), nullptr);
  // Expected Lab values with their tolerances: L within 0.5 and a and b within 1.0. For example,
  // mid grey 0.5, 0.5, 0.5 should give L near 53.39 with a and b at zero.
  const struct {
    double r, g, b, L, a, bb;
  } cases[] = {
      {1, 1, 1, 100.0, 0.0, 0.0},       {0, 0, 0, 0.0, 0.0, 0.0},           {1, 0, 0, 54.29, 80.80, 69.89},
      {0, 1, 0, 87.82, -79.27, 80.99}, {0, 0, 1, 29.57, 68.29, -112.03},  {0.5, 0.5, 0.5, 53.39, 0.0, 0.0},
  };
  for (const auto& c : cases) {
    // Each failure message carries the input RGB, so a bad row can be told apart from the others.
    const cmsCIELab lab = ToLab(srgb->GetNativeProfileRef(), c.r, c.g, c.b);
    EXPECT_NEAR(lab.L, c.L, 0.5) << c.r << " " << c.g << " " << c.b;
    EXPECT_NEAR(lab.a, c.a, 1.0) << c.r << " " << c.g << " " << c.b;
    EXPECT_NEAR(lab.b, c.bb, 1.0) << c.r << " " << c.g << " " << c.b;
  }
}

TEST_F(LCMSColorProfileTest, SRGBIsOneSingletonWithItsNames) {
  // Two CreateStandard calls for sRGB must return the same object, each with its own reference.
  auto first = CoreRef<IImageColorProfile>::Adopt(LCMSColorProfile::CreateStandard(kVelmColorProfileStandardSRGB));
  auto second = CoreRef<IImageColorProfile>::Adopt(LCMSColorProfile::CreateStandard(kVelmColorProfileStandardSRGB));
  ASSERT_NE(first.get(), nullptr);
  EXPECT_EQ(first.get(), second.get());
  // The count is taken here so that dropping second below can be checked as exactly one release.
  const int count = first->RefCount();
  EXPECT_GE(count, 3);  // the singleton's own and the two callers'
  EXPECT_EQ(Text(first->GetICCName()), "sRGB Profile.icc");
  auto display = CFRef<CFStringRef>::Adopt(first->GetDisplayNameCopy());
  EXPECT_EQ(Text(display), "sRGB IEC61966-2.1");
  EXPECT_EQ(VelmColorProfileGetStandard(first.get()), kVelmColorProfileStandardSRGB);
  // The description travels with the ICC data.
  auto icc = CFRef<CFDataRef>::Adopt(first->CreateICCData());
  auto reopened = CoreRef<LCMSColorProfile>::Adopt(new LCMSColorProfile());
  ASSERT_EQ(reopened->SetICCData(icc), 0);
  auto reopenedName = CFRef<CFStringRef>::Adopt(reopened->GetDisplayNameCopy());
  EXPECT_EQ(Text(reopenedName), "sRGB IEC61966-2.1");
  // Assigning nullptr releases the second caller's reference, so the shared count drops by one:
  // for example from 3 to 2.
  second = nullptr;
  EXPECT_EQ(first->RefCount(), count - 1);
}

TEST_F(LCMSColorProfileTest, ICCDataRoundTripKeepsTheColours) {
  auto original = CoreRef<LCMSColorProfile>::Adopt(new LCMSColorProfile());
  // The profile is built from generated bytes with description "Wide", Adobe-like primaries and
  // gamma 2.2.
  ASSERT_EQ(original->SetICCData(Data(MakeProfileBytes("Wide", kAdobePrimaries, 2.2))), 0);
  auto icc = CFRef<CFDataRef>::Adopt(original->CreateICCData());
  ASSERT_TRUE(icc);
  auto copy = CoreRef<LCMSColorProfile>::Adopt(new LCMSColorProfile());
  ASSERT_EQ(copy->SetICCData(icc), 0);
  auto again = CFRef<CFDataRef>::Adopt(copy->CreateICCData());
  // Writing the reloaded profile again must give the same byte length as the first write.
  EXPECT_EQ(CFDataGetLength(again), CFDataGetLength(icc));
  const double samples[][3] = {{1, 0, 0}, {0.2, 0.7, 0.4}, {0.9, 0.9, 0.1}};
  for (const auto& s : samples) {
    const cmsCIELab a = ToLab(original->GetNativeProfileRef(), s[0], s[1], s[2]);
    const cmsCIELab b = ToLab(copy->GetNativeProfileRef(), s[0], s[1], s[2]);
    // The copy must match the original to 1e-6 in every Lab channel, so the round trip loses no
    // colour data.
    EXPECT_NEAR(a.L, b.L, 1e-6);
    EXPECT_NEAR(a.a, b.a, 1e-6);
    EXPECT_NEAR(a.b, b.b, 1e-6);
  }
  auto name = CFRef<CFStringRef>::Adopt(copy->GetDisplayNameCopy());
  EXPECT_EQ(Text(name), "Wide");
  // Adobe-like primaries reach further than sRGB: its green is more saturated.
  auto srgb = CoreRef<IImageColorProfile>::Adopt(LCMSColorProfile::CreateStandard(kVelmColorProfileStandardSRGB));
  // A more negative a means a greener green. The wide profile's pure green must be at least 5
  // units past sRGB's, whose green is about -79.3.
  EXPECT_LT(ToLab(copy->GetNativeProfileRef(), 0, 1, 0).a, ToLab(srgb->GetNativeProfileRef(), 0, 1, 0).a - 5);
}

TEST_F(LCMSColorProfileTest, BadICCDataIsRefused) {
  auto profile = CoreRef<LCMSColorProfile>::Adopt(new LCMSColorProfile());
  // A null pointer is refused as a bad parameter. Readable bytes that are not a profile are
  // refused as cannot-operate.
  EXPECT_EQ(profile->SetICCData(nullptr), kVelmErrBadParameter);
  EXPECT_EQ(profile->SetICCData(Data(std::string(200, 'x'))), kVelmErrCannotOperate);
  // After the failed load the object has no profile, so it writes no ICC data and its info
  // dictionary is empty.
  EXPECT_FALSE(profile->IsValid());
  EXPECT_EQ(profile->CreateICCData(), nullptr);
  auto info = CFRef<CFDictionaryRef>::Adopt(profile->GetInfoCopy());
  EXPECT_EQ(CFDictionaryGetCount(info), 0);
}

TEST_F(LCMSColorProfileTest, SRGBAliasesLoadTheBuiltInProfile) {
  // Aliases are matched without regard to case, so "SRGB PROFILE.ICC" works. Every alias resolves
  // to the built-in profile with the ICC name "sRGB Profile.icc".
  for (const char* name : {"sRGB", "SRGB PROFILE.ICC", "srgb built-in", "sRGB IEC61966-2.1"}) {
    auto profile = CoreRef<LCMSColorProfile>::Adopt(new LCMSColorProfile());
    ASSERT_EQ(profile->LoadNamed(Str(name)), 0) << name;
    EXPECT_TRUE(profile->IsValid()) << name;
    EXPECT_EQ(profile->GetStandardCode(), kVelmColorProfileStandardSRGB) << name;
    EXPECT_EQ(Text(profile->GetICCName()), "sRGB Profile.icc") << name;
  }
  auto profile = CoreRef<LCMSColorProfile>::Adopt(new LCMSColorProfile());
  // Both an empty name and a null name are refused before any lookup.
  EXPECT_EQ(profile->LoadNamed(Str("")), kVelmErrBadParameter);
  EXPECT_EQ(profile->LoadNamed(nullptr), kVelmErrBadParameter);
}

TEST_F(LCMSColorProfileTest, NamedProfilesComeFromTheFoldersOnly) {
  // The first file sits inside the user folder. The second sits at the test root, outside every
  // profile folder, so the lookups below can try to reach it.
  ASSERT_TRUE(VelmTest::WriteFile(UserFolder() + "/Wide.icc", MakeProfileBytes("Wide Gamut", kAdobePrimaries, 2.2)));
  ASSERT_TRUE(VelmTest::WriteFile(VelmTest::TestRoot() + "/outside.icc", MakeProfileBytes("Out", kAdobePrimaries, 2.2)));
  auto profile = CoreRef<LCMSColorProfile>::Adopt(new LCMSColorProfile());
  ASSERT_EQ(profile->LoadNamed(Str("Wide.icc")), 0);
  // A profile loaded by bare file name takes the file name as its ICC name and the embedded
  // description as its display name.
  EXPECT_EQ(Text(profile->GetICCName()), "Wide.icc");
  auto display = CFRef<CFStringRef>::Adopt(profile->GetDisplayNameCopy());
  EXPECT_EQ(Text(display), "Wide Gamut");
  // Names that would leave the folders are not looked up.
  for (std::string name : {std::string("../../outside.icc"), VelmTest::TestRoot() + "/outside.icc"}) {
    auto other = CoreRef<LCMSColorProfile>::Adopt(new LCMSColorProfile());
    EXPECT_EQ(other->LoadNamed(Str(name)), kVelmErrCannotOperate) << name;
    EXPECT_FALSE(other->IsValid());
  }
}

TEST_F(LCMSColorProfileTest, ICCHeaderCases) {
  // Builds a bare ICC header: version byte at 8, minor-version byte at 12's left (offset 9), class
  // "mntr" at 12, colour space at 16, "acsp" signature at 36 and device model at 52. Sizes under
  // 128 are left all zero.
  auto header = [](int version, int minor, const char* space, const char* model, size_t size = 128) {
    std::string bytes(size, '\0');
    if (size >= 128) {
      bytes[8] = static_cast<char>(version);
      bytes[9] = static_cast<char>(minor);
      std::memcpy(&bytes[12], "mntr", 4);
      std::memcpy(&bytes[16], space, 4);
      std::memcpy(&bytes[36], "acsp", 4);
      std::memcpy(&bytes[52], model, 4);
    }
    return bytes;
  };
  const struct {
    std::string bytes;
    VelmErrorStatus status;
    VelmColorSpaceType space;
    VelmColorProfileStandardProfile standard;
  } cases[] = {
      {header(2, 0x10, "RGB ", "sRGB", 127), 1015, kVelmColorSpaceUnknown, 0},
      {header(4, 0x10, "RGB ", "sRGB"), 1015, kVelmColorSpaceUnknown, 0},
      {header(2, 0x00, "RGB ", "sRGB"), 1015, kVelmColorSpaceUnknown, 0},
      {header(2, 0x10, "RGB ", "sRGB"), 0, kVelmColorSpaceRGB, kVelmColorProfileStandardSRGB},
      {header(2, 0x10, "CMYK", "abcd"), 0, kVelmColorSpaceCMYK, 0},
      {header(2, 0x10, "GRAY", "ROMM"), 0, kVelmColorSpaceUnknown, kVelmColorProfileStandardProPhoto},
  };
  for (const auto& c : cases) {
    // Both outputs start at 9, so each case proves the function writes them, including on the
    // refused headers.
    VelmColorSpaceType space = static_cast<VelmColorSpaceType>(9);
    VelmColorProfileStandardProfile standard = 9;
    EXPECT_EQ(VelmColorProfileGetICCParams(Data(c.bytes), &space, &standard), c.status);
    EXPECT_EQ(space, c.space);
    EXPECT_EQ(standard, c.standard);
  }
  VelmColorSpaceType space = static_cast<VelmColorSpaceType>(9);
  // Null data is refused, yet the space output is still reset to unknown, and a null standard
  // pointer is accepted.
  EXPECT_EQ(VelmColorProfileGetICCParams(nullptr, &space, nullptr), kVelmErrBadParameter);
  EXPECT_EQ(space, kVelmColorSpaceUnknown);
}

TEST_F(LCMSColorProfileTest, StandardCodesFromNames) {
  const struct {
    const char* name;
    VelmColorProfileStandardProfile code;
  } cases[] = {
      {"adobe rgb (1998)", kVelmColorProfileStandardAdobeRGB1998},
      {"ADOBERGB1998.ICC", kVelmColorProfileStandardAdobeRGB1998},
      {"sRGB Profile.icc", kVelmColorProfileStandardSRGB},
      {"srgb", kVelmColorProfileStandardSRGB},
      {"ProPhoto RGB", kVelmColorProfileStandardProPhoto},
      {"prophoto.icm", kVelmColorProfileStandardProPhoto},
      {"ProPhoto(2.2) RGB.icc", kVelmColorProfileStandardProPhoto22},
      {"Display P3", kVelmColorProfileStandardOther},
  };
  // Names match without regard to case, in both file-name and display-name forms. Unknown names
  // give Other, and a null name gives 0.
  for (const auto& c : cases) EXPECT_EQ(VelmColorProfileGetStandardFromName(Str(c.name)), c.code) << c.name;
  EXPECT_EQ(VelmColorProfileGetStandardFromName(nullptr), 0u);
  // Perceptual maps to LittleCMS intent 0 (perceptual). The other codes tried, 0 and 3, fall to 1,
  // relative colorimetric.
  EXPECT_EQ(LCMSColorProfile::intentToLCMSIntent(kVelmColorProfileRenderIntentPerceptual), 0u);
  EXPECT_EQ(LCMSColorProfile::intentToLCMSIntent(0), 1u);
  EXPECT_EQ(LCMSColorProfile::intentToLCMSIntent(3), 1u);
}

TEST_F(LCMSColorProfileTest, InfoDictionaryForms) {
  auto cube = CoreRef<LCMSColorProfile>::Adopt(new LCMSColorProfile());
  ASSERT_EQ(cube->LoadStandard(kVelmColorProfileStandardSRGB), 0);
  // A profile with sample data is stored by its data and grid size alone. Its info holds two
  // entries and no "icc" key.
  cube->SetData(Data("cube samples"));
  cube->SetGridSize(17);
  auto info = CFRef<CFDictionaryRef>::Adopt(cube->GetInfoCopy());
  EXPECT_EQ(CFDictionaryGetCount(info), 2);
  EXPECT_EQ(CFDictionaryGetValue(info, CFSTR("icc")), nullptr);
  auto restored = CoreRef<IImageColorProfile>::Adopt(VelmColorProfileCreateWithInfo(info));
  // Restoring from that dictionary gives an object with no ICC profile, so it is not valid, but
  // its grid size and data match the original.
  EXPECT_FALSE(restored->IsValid());
  EXPECT_EQ(restored->GetGridSize(), 17);
  EXPECT_TRUE(CFEqual(restored->GetData(), cube->GetData()));

  auto srgb = CoreRef<IImageColorProfile>::Adopt(LCMSColorProfile::CreateStandard(kVelmColorProfileStandardSRGB));
  auto iccInfo = CFRef<CFDictionaryRef>::Adopt(srgb->GetInfoCopy());
  // The source profile is released before the dictionary is read, so the dictionary alone must
  // carry the ICC data.
  srgb = nullptr;
  ASSERT_NE(CFDictionaryGetValue(iccInfo, CFSTR("icc")), nullptr);
  auto fromICC = CoreRef<IImageColorProfile>::Adopt(VelmColorProfileCreateWithInfo(iccInfo));
  EXPECT_TRUE(fromICC->IsValid());
  EXPECT_EQ(fromICC->GetData(), nullptr);
}

TEST_F(LCMSColorProfileTest, CopiesOfStandardAndFileProfiles) {
  auto srgb = CoreRef<IImageColorProfile>::Adopt(LCMSColorProfile::CreateStandard(kVelmColorProfileStandardSRGB));
  IImageColorProfile* copy = nullptr;
  // Copying a singleton must give a new object that keeps the standard code, so the caller can
  // change the copy without touching the shared profile.
  ASSERT_EQ(srgb->CreateCopy(copy), 0);
  const auto standardCopy = CoreRef<IImageColorProfile>::Adopt(copy);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, srgb.get());
  EXPECT_EQ(static_cast<LCMSColorProfile*>(copy)->GetStandardCode(), kVelmColorProfileStandardSRGB);

  ASSERT_TRUE(VelmTest::WriteFile(FactoryFolder() + "/Wide.icc", MakeProfileBytes("Wide Gamut", kAdobePrimaries, 2.2)));
  // The profile is loaded from the factory folder by file name. Its copy must write byte-identical
  // ICC data.
  auto file = CoreRef<IImageColorProfile>::Adopt(VelmColorProfileCreateFromDisk(CFSTR("Wide.icc")));
  ASSERT_TRUE(file);
  ASSERT_EQ(VelmColorProfileCreateCopy(file.get(), &copy), 0);
  auto held = CoreRef<IImageColorProfile>::Adopt(copy);
  auto a = CFRef<CFDataRef>::Adopt(file->CreateICCData());
  auto b = CFRef<CFDataRef>::Adopt(copy->CreateICCData());
  EXPECT_TRUE(CFEqual(a, b));
  EXPECT_EQ(Text(copy->GetICCName()), "Wide Gamut");  // no ICC name: the display name answers

  auto empty = CoreRef<LCMSColorProfile>::Adopt(new LCMSColorProfile());
  // The output starts as a non-null sentinel, so the test sees an empty profile's copy succeed and
  // set it to nullptr.
  copy = reinterpret_cast<IImageColorProfile*>(1);
  EXPECT_EQ(empty->CreateCopy(copy), 0);
  EXPECT_EQ(copy, nullptr);
}

TEST_F(LCMSColorProfileTest, DisplayProfileIsDisplayP3) {
  CFDataRef icc = nullptr;
  // The returned ICC data is owned by the caller, so the holder adopts it. The same bytes then
  // become the monitor profile.
  ASSERT_EQ(VelmColorProfileGetMonitorICC(&icc), 0);
  ASSERT_NE(icc, nullptr);
  auto holder = CFRef<CFDataRef>::Adopt(icc);
  ASSERT_EQ(VelmColorProfileSetMonitorICCProfile(icc), 0);
  auto display = CoreRef<IImageColorProfile>::Adopt(VelmColorProfileCreateStandard(kVelmColorProfileStandardDisplay));
  ASSERT_TRUE(display);
  // The Display standard code returns the monitor singleton itself.
  EXPECT_EQ(display.get(), LCMSColorProfile::GetMonitorProfile());
  auto name = CFRef<CFStringRef>::Adopt(display->GetDisplayNameCopy());
  EXPECT_EQ(Text(name), "Display P3");
  // P3 red in Lab (D50): about L 54, a 81, b 71 relative to sRGB's 54.3, 80.8, 69.9 —
  // a wider red, with the same white.
  const cmsCIELab red = ToLab(display->GetNativeProfileRef(), 1, 0, 0);
  const cmsCIELab white = ToLab(display->GetNativeProfileRef(), 1, 1, 1);
  EXPECT_NEAR(white.L, 100.0, 0.5);
  EXPECT_NEAR(white.a, 0.0, 0.5);
  // P3 red must reach past a = 85, beyond sRGB's 80.8, while white stays at L 100 with a near
  // zero.
  EXPECT_GT(red.a, 85.0);
  // Replacing the display profile leaves holders of the old one alone.
  ASSERT_EQ(VelmColorProfileSetMonitorICCProfile(icc), 0);
  EXPECT_NE(display.get(), LCMSColorProfile::GetMonitorProfile());
  EXPECT_TRUE(display->IsValid());
  EXPECT_EQ(VelmColorProfileSetMonitorICCProfile(nullptr), kVelmErrBadParameter);
}

TEST_F(LCMSColorProfileTest, StandardFilesAreLoadedOnceFound) {
  // Without the files the singletons stay empty, so later calls try again.
  EXPECT_EQ(VelmColorProfileCreateStandard(kVelmColorProfileStandardAdobeRGB1998), nullptr);
  EXPECT_EQ(VelmColorProfileCreateStandard(0x78797A77), nullptr);  // outside the table
  __VelmProduct* product = VelmProductGetProductByID(VelmProductIDType::kVelmProductAppManager, nullptr);

  // Start-up puts the standard profiles made at build time into the factory folder and
  // keeps the ones that are there already.
  const std::string ownAdobe = MakeProfileBytes("Adobe-like", kAdobePrimaries, 2.2);
  ASSERT_TRUE(VelmTest::WriteFile(FactoryFolder() + "/AdobeRGB1998.icc", ownAdobe));
  // Initialize keeps the existing Adobe file byte for byte and writes the two ProPhoto files. A
  // second call also returns 0, and a null product is refused.
  EXPECT_EQ(VelmColorProfileInitialize(product), 0);
  EXPECT_EQ(VelmTest::ReadFile(FactoryFolder() + "/AdobeRGB1998.icc"), ownAdobe);
  EXPECT_FALSE(VelmTest::ReadFile(FactoryFolder() + "/ProPhoto.icm").empty());
  EXPECT_FALSE(VelmTest::ReadFile(FactoryFolder() + "/ProPhoto(2.2) RGB.icc").empty());
  EXPECT_EQ(VelmColorProfileInitialize(product), 0);
  EXPECT_EQ(VelmColorProfileInitialize(nullptr), kVelmErrBadParameter);

  // The display names expected here do not come from the kept file: its description is
  // "Adobe-like", yet the expected name is "Adobe RGB (1998)".
  const struct {
    VelmColorProfileStandardProfile code;
    const char* fileName;
    const char* displayName;
  } cases[] = {
      {kVelmColorProfileStandardAdobeRGB1998, "AdobeRGB1998.icc", "Adobe RGB (1998)"},
      {kVelmColorProfileStandardProPhoto, "ProPhoto.icm", "ProPhoto RGB"},
      {kVelmColorProfileStandardProPhoto22, "ProPhoto(2.2) RGB.icc", "ProPhoto(2.2) RGB"},
  };
  for (const auto& c : cases) {
    // Once the files exist, each code gives one shared object per standard, with the file name as
    // its ICC name.
    auto first = CoreRef<IImageColorProfile>::Adopt(VelmColorProfileCreateStandard(c.code));
    auto second = CoreRef<IImageColorProfile>::Adopt(VelmColorProfileCreateStandard(c.code));
    ASSERT_NE(first.get(), nullptr) << c.fileName;
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(Text(first->GetICCName()), c.fileName);
    auto display = CFRef<CFStringRef>::Adopt(first->GetDisplayNameCopy());
    EXPECT_EQ(Text(display), c.displayName);
    EXPECT_EQ(VelmColorProfileGetStandard(first.get()), c.code);
  }
}

// The built-in sRGB, the display profile and the generated standard profiles are version 2.1
// profiles that the header check reads, with their published tone curves.
TEST_F(LCMSColorProfileTest, StandardProfilesAreVersion21WithTheirCurves) {
  __VelmProduct* product = VelmProductGetProductByID(VelmProductIDType::kVelmProductAppManager, nullptr);
  // Initialize is needed so that the Adobe and ProPhoto standard files exist before they are
  // looked up.
  ASSERT_EQ(VelmColorProfileInitialize(product), 0);
  const struct {
    VelmColorProfileStandardProfile code;
    // Only sRGB and ProPhoto carry a header the classifier maps back to their own code. The
    // display, Adobe and ProPhoto(2.2) profiles classify as 0.
    VelmColorProfileStandardProfile classified;
    double grayY;  // Y of the grey 0.5, 0.5, 0.5: 0.5 to the power of the gamma
  } cases[] = {
      {kVelmColorProfileStandardSRGB, kVelmColorProfileStandardSRGB, 0.2140},
      {kVelmColorProfileStandardDisplay, 0, 0.2140},
      {kVelmColorProfileStandardAdobeRGB1998, 0, 0.2176},
      {kVelmColorProfileStandardProPhoto, kVelmColorProfileStandardProPhoto, 0.2872},
      {kVelmColorProfileStandardProPhoto22, 0, 0.2176},
  };
  for (const auto& c : cases) {
    auto profile = CoreRef<IImageColorProfile>::Adopt(VelmColorProfileCreateStandard(c.code));
    ASSERT_NE(profile.get(), nullptr) << c.code;
    auto icc = CFRef<CFDataRef>::Adopt(profile->CreateICCData());
    VelmColorSpaceType space = kVelmColorSpaceUnknown;
    // The standard output starts at 1, so the zero results must be written by the call.
    VelmColorProfileStandardProfile standard = 1;
    EXPECT_EQ(VelmColorProfileGetICCParams(icc, &space, &standard), 0) << c.code;
    EXPECT_EQ(space, kVelmColorSpaceRGB) << c.code;
    EXPECT_EQ(standard, c.classified) << c.code;

    // With the relative intent, white maps to Y 1, so grey's Y is the tone curve at 0.5. For
    // example, 0.5^2.2 = 0.2176, 0.5^1.8 = 0.2872, and sRGB's ((0.5 + 0.055) / 1.055)^2.4 =
    // 0.2140, each checked to within 0.002.
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    cmsHTRANSFORM toXYZ = cmsCreateTransform(profile->GetNativeProfileRef(), TYPE_RGB_DBL, xyz, TYPE_XYZ_DBL,
                                             INTENT_RELATIVE_COLORIMETRIC, 0);
    const double gray[3] = {0.5, 0.5, 0.5};
    cmsCIEXYZ out{};
    cmsDoTransform(toXYZ, gray, &out, 1);
    EXPECT_NEAR(out.Y, c.grayY, 0.002) << c.code;
    cmsDeleteTransform(toXYZ);
    cmsCloseProfile(xyz);
  }
}

}  // namespace
}  // namespace lcms_color_profile_tests
