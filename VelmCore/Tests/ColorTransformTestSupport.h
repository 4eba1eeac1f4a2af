#pragma once
// Helpers of the colour transform and cube suites: gray and CMYK profiles made with Little
// CMS, profile objects over them, and a direct Little CMS transform as the oracle.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstring>
#include <string>
#include <vector>

#include "ColorProfileTestSupport.h"
#include "Image/LCMSColorProfile.h"
#include "VelmCore/VelmColorProfile.h"

namespace ColorTransformTest {

using ColorProfileTest::Save;

inline std::string GrayProfileBytes(double gamma) {
  cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
  cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
  cmsFreeToneCurve(curve);
  return Save(profile);
}

// A small CMYK printer profile: CMYK -> Lab through a naive ink model on an sRGB base,
// and back with no black ink, both as 9-point tables.
inline std::string CMYKProfileBytes() {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  cmsHTRANSFORM toLab = cmsCreateTransform(srgb, TYPE_RGB_16, lab, TYPE_Lab_16, INTENT_RELATIVE_COLORIMETRIC, 0);
  cmsHTRANSFORM fromLab = cmsCreateTransform(lab, TYPE_Lab_16, srgb, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC, 0);
  cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(profile, 4.3);
  cmsSetDeviceClass(profile, cmsSigOutputClass);
  cmsSetColorSpace(profile, cmsSigCmykData);
  cmsSetPCS(profile, cmsSigLabData);
  cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());

  cmsPipeline* a2b = cmsPipelineAlloc(nullptr, 4, 3);
  cmsStage* forward = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
  cmsStageSampleCLut16bit(
      forward,
      [](const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) -> cmsInt32Number {
        const double k = 1.0 - in[3] / 65535.0;
        cmsUInt16Number rgb[3];
        for (int i = 0; i < 3; ++i) rgb[i] = static_cast<cmsUInt16Number>((65535 - in[i]) * k);
        cmsDoTransform(cargo, rgb, out, 1);
        return TRUE;
      },
      toLab, 0);
  // Stored as A curves, table, B curves (identity curves around the table).
  cmsPipelineInsertStage(a2b, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
  cmsPipelineInsertStage(a2b, cmsAT_END, forward);
  cmsPipelineInsertStage(a2b, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
  cmsWriteTag(profile, cmsSigAToB0Tag, a2b);
  cmsPipelineFree(a2b);

  cmsPipeline* b2a = cmsPipelineAlloc(nullptr, 3, 4);
  cmsStage* backward = cmsStageAllocCLut16bit(nullptr, 9, 3, 4, nullptr);
  cmsStageSampleCLut16bit(
      backward,
      [](const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) -> cmsInt32Number {
        cmsUInt16Number rgb[3];
        cmsDoTransform(cargo, in, rgb, 1);
        for (int i = 0; i < 3; ++i) out[i] = static_cast<cmsUInt16Number>(65535 - rgb[i]);
        out[3] = 0;
        return TRUE;
      },
      fromLab, 0);
  cmsPipelineInsertStage(b2a, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
  cmsPipelineInsertStage(b2a, cmsAT_END, backward);
  cmsPipelineInsertStage(b2a, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
  cmsWriteTag(profile, cmsSigBToA0Tag, b2a);
  cmsPipelineFree(b2a);

  cmsDeleteTransform(toLab);
  cmsDeleteTransform(fromLab);
  cmsCloseProfile(srgb);
  cmsCloseProfile(lab);
  return Save(profile);
}

// A profile object over ICC bytes (one reference for the caller).
inline CoreRef<IImageColorProfile> ProfileOf(const std::string& bytes) {
  auto profile = CoreRef<IImageColorProfile>::Adopt(new LCMSColorProfile());
  profile->SetICCData(ColorProfileTest::Data(bytes));
  return profile;
}

// count pixels through a transform made directly with Little CMS.
inline std::vector<uint8_t> Direct(cmsHPROFILE from, cmsUInt32Number inFormat, cmsHPROFILE to,
                                   cmsUInt32Number outFormat, cmsUInt32Number intent, const std::vector<uint8_t>& in,
                                   size_t count, size_t outPixelBytes, cmsUInt32Number flags = 0x2000) {
  std::vector<uint8_t> out(count * outPixelBytes, 0);
  cmsHTRANSFORM transform = cmsCreateTransform(from, inFormat, to, outFormat, intent, flags);
  if (transform == nullptr) return {};
  cmsDoTransform(transform, in.data(), out.data(), static_cast<cmsUInt32Number>(count));
  cmsDeleteTransform(transform);
  return out;
}

// Colour start-up done in a fresh root, and the profiles the suites convert between.
class ProfilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ColorProfileTest::ResetFolders();
    ASSERT_EQ(VelmColorProfileInitialize(
                  VelmProductGetProductByID(VelmProductIDType::kVelmProductAppManager, nullptr)),
              0);
    srgb = CoreRef<IImageColorProfile>::Adopt(VelmColorProfileCreateStandard(kVelmColorProfileStandardSRGB));
    display = CoreRef<IImageColorProfile>::Adopt(VelmColorProfileCreateStandard(kVelmColorProfileStandardDisplay));
    adobe = CoreRef<IImageColorProfile>::Adopt(VelmColorProfileCreateStandard(kVelmColorProfileStandardAdobeRGB1998));
    gray22 = ProfileOf(GrayProfileBytes(2.2));
    gray18 = ProfileOf(GrayProfileBytes(1.8));
    cmyk = ProfileOf(CMYKProfileBytes());
    ASSERT_TRUE(srgb && display && adobe);
    ASSERT_TRUE(gray22->IsValid() && gray18->IsValid());
    ASSERT_TRUE(cmyk->IsValid());
  }

  CoreRef<IImageColorProfile> srgb, display, adobe, gray22, gray18, cmyk;
};

}  // namespace ColorTransformTest
