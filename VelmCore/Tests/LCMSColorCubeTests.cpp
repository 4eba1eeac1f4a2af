// Colour cubes against Little CMS transforms of lattices the tests build themselves, bit
// for bit: float and 16-to-8-bit cubes, the profile's own cubes, the cube object, and
// soft-proofed cubes with gamut marking; the documented cases and the failure table;
// threads reading a new cube at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "ColorTransformTestSupport.h"
#include "ImageStoreTestSupport.h"
#include "Image/IImageColorCube.h"
#include "VelmCore/VelmColorCube.h"
#include "VelmCore/VelmColorProfile.h"

namespace {

using namespace ColorTransformTest;

using LCMSColorCubeTest = ProfilesTest;

std::vector<float> FloatLattice(int n) {
  std::vector<float> lattice;
  for (int b = 0; b < n; ++b)
    for (int g = 0; g < n; ++g)
      for (int r = 0; r < n; ++r)
        for (int v : {r, g, b}) lattice.push_back(static_cast<float>(v) / static_cast<float>(n - 1));
  return lattice;
}

std::vector<uint8_t> Bytes(const void* p, size_t n) {
  return std::vector<uint8_t>(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
}

// The float cube between two RGB profiles made at once (relative colorimetric); empty when
// it cannot be made.
std::vector<uint8_t> EagerCube(IImageColorProfile* from, IImageColorProfile* to, int grid) {
  CFDataRef made = nullptr;
  if (LCMSColorProfile::CreateColorCubeFloatImpl(from, to, kVelmColorSpaceRGB, grid, INTENT_RELATIVE_COLORIMETRIC,
                                                 made) != 0)
    return {};
  const auto eager = CFRef<CFDataRef>::Adopt(made);
  return Bytes(CFDataGetBytePtr(eager), CFDataGetLength(eager));
}

std::vector<uint8_t> DirectFloatCube(cmsHTRANSFORM t, int n) {
  const std::vector<float> lattice = FloatLattice(n);
  std::vector<float> out(lattice.size());
  cmsDoTransform(t, lattice.data(), out.data(), static_cast<cmsUInt32Number>(n * n * n));
  cmsDeleteTransform(t);
  return Bytes(out.data(), out.size() * 4);
}

TEST_F(LCMSColorCubeTest, CubesEqualDirectTransformsOfTheLattice) {
  for (int n : {2, 17, 33}) {
    for (cmsUInt32Number intent : {INTENT_PERCEPTUAL, INTENT_RELATIVE_COLORIMETRIC}) {
      CFDataRef cube = nullptr;
      ASSERT_EQ(LCMSColorProfile::CreateColorCubeFloatImpl(adobe.get(), display.get(), kVelmColorSpaceRGB, n, intent, cube), 0);
      auto holder = CFRef<CFDataRef>::Adopt(cube);
      const std::vector<uint8_t> want = DirectFloatCube(
          cmsCreateTransform(adobe->GetNativeProfileRef(), TYPE_RGB_FLT, display->GetNativeProfileRef(), TYPE_RGB_FLT,
                             intent, 0x2000),
          n);
      EXPECT_EQ(Bytes(CFDataGetBytePtr(cube), CFDataGetLength(cube)), want) << n;

      // 16-bit lattice in, 8-bit out.
      ASSERT_EQ(LCMSColorProfile::CreateColorCubeImpl(adobe.get(), display.get(), kVelmColorSpaceRGB, n, intent, cube), 0);
      auto holder8 = CFRef<CFDataRef>::Adopt(cube);
      std::vector<uint16_t> lattice;
      for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
          for (int r = 0; r < n; ++r)
            for (int v : {r, g, b}) lattice.push_back(static_cast<uint16_t>(std::floor(v / double(n - 1) * 65535.0 + 0.5)));
      std::vector<uint8_t> out(lattice.size());
      cmsHTRANSFORM t = cmsCreateTransform(adobe->GetNativeProfileRef(), TYPE_RGB_16, display->GetNativeProfileRef(),
                                           TYPE_RGB_8, intent, 0x2000);
      cmsDoTransform(t, lattice.data(), out.data(), static_cast<cmsUInt32Number>(n * n * n));
      cmsDeleteTransform(t);
      EXPECT_EQ(Bytes(CFDataGetBytePtr(cube), CFDataGetLength(cube)), out) << n;
    }
  }
  // The profile's own cube to a target, and the cube object, at grid 17.
  adobe->SetGridSize(17);
  ASSERT_EQ(VelmColorProfileCreateRGBColorCube4(adobe.get(), srgb.get(), kVelmColorSpaceRGB), 0);
  const std::vector<uint8_t> want =
      DirectFloatCube(cmsCreateTransform(adobe->GetNativeProfileRef(), TYPE_RGB_FLT, srgb->GetNativeProfileRef(),
                                         TYPE_RGB_FLT, INTENT_RELATIVE_COLORIMETRIC, 0x2000),
                      17);
  CFDataRef own = VelmColorProfileGetColorCube(adobe.get());
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(Bytes(CFDataGetBytePtr(own), CFDataGetLength(own)), want);
  __VelmColorCube* object = VelmColorCubeCreate();
  VelmColorCubeSetGridSize(object, 17);
  ASSERT_EQ(object->CreateRGBColorCube(adobe.get(), srgb.get(), kVelmColorSpaceRGB), 0);
  EXPECT_EQ(Bytes(VelmColorCubeGetDataPtr(object), want.size()), want);
  VelmColorCubeRelease(object);
  // The standard profile is shared by the process: put it back as it was.
  adobe->SetData(nullptr);
  adobe->SetGridSize(32);
}

// The cube object samples its lattice when its data is first read: the bytes equal the
// cube made at once, with the grid of the creation even when the grid changed before the
// first read; data set before the first read replaces the cube; a new creation starts again.
TEST_F(LCMSColorCubeTest, TheCubeIsSampledWhenFirstReadAndEqualsTheCubeMadeAtOnce) {
  const std::vector<uint8_t> want = EagerCube(adobe.get(), srgb.get(), 32);
  ASSERT_EQ(want.size(), 32u * 32 * 32 * 12);

  // Read through the pointer first, then through the data object.
  __VelmColorCube* cube = VelmColorCubeCreateFromProfiles(adobe.get(), srgb.get(), kVelmColorSpaceRGB);
  ASSERT_NE(cube, nullptr);
  const uint8_t* entries = VelmColorCubeGetDataPtr(cube);
  ASSERT_NE(entries, nullptr);
  EXPECT_EQ(Bytes(entries, want.size()), want);
  CFDataRef data = VelmColorCubeGetDataRef(cube);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(CFDataGetBytePtr(data), entries);  // sampled once
  VelmColorCubeRelease(cube);

  // The grid changes before the first read: the data is still the grid-32 cube.
  cube = VelmColorCubeCreateFromProfiles(adobe.get(), srgb.get(), kVelmColorSpaceRGB);
  ASSERT_NE(cube, nullptr);
  VelmColorCubeSetGridSize(cube, 16);
  EXPECT_EQ(VelmColorCubeGetDataPtr(cube), nullptr);
  data = VelmColorCubeGetDataRef(cube);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(Bytes(CFDataGetBytePtr(data), CFDataGetLength(data)), want);
  VelmColorCubeSetGridSize(cube, 32);
  EXPECT_EQ(Bytes(VelmColorCubeGetDataPtr(cube), want.size()), want);
  // A new creation at grid 17 samples anew, and applying never needs the data.
  VelmColorCubeSetGridSize(cube, 17);
  ASSERT_EQ(cube->CreateRGBColorCube(adobe.get(), srgb.get(), kVelmColorSpaceRGB), 0);
  CFDataRef made = nullptr;
  ASSERT_EQ(LCMSColorProfile::CreateColorCubeFloatImpl(adobe.get(), srgb.get(), kVelmColorSpaceRGB, 17,
                                                       INTENT_RELATIVE_COLORIMETRIC, made),
            0);
  auto eager17 = CFRef<CFDataRef>::Adopt(made);
  data = VelmColorCubeGetDataRef(cube);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(Bytes(CFDataGetBytePtr(data), CFDataGetLength(data)),
            Bytes(CFDataGetBytePtr(eager17), CFDataGetLength(eager17)));
  VelmColorCubeRelease(cube);

  // Data set before the first read is the cube's data; a failed creation keeps it.
  cube = VelmColorCubeCreateFromProfiles(adobe.get(), srgb.get(), kVelmColorSpaceRGB);
  ASSERT_NE(cube, nullptr);
  VelmColorCubeSetData(cube, eager17.get());
  EXPECT_EQ(VelmColorCubeGetDataRef(cube), eager17.get());
  EXPECT_EQ(VelmColorCubeGetDataPtr(cube), nullptr);  // grid 32, data of 17
  auto gray = ProfileOf(GrayProfileBytes(2.2));
  EXPECT_NE(cube->CreateRGBColorCube(srgb.get(), gray.get(), kVelmColorSpaceRGB), 0);
  EXPECT_EQ(VelmColorCubeGetDataRef(cube), eager17.get());
  VelmColorCubeRelease(cube);

  // A creation that fails before the first read leaves the cube still to be sampled from
  // the profiles it was made from, not the failed ones.
  cube = VelmColorCubeCreateFromProfiles(adobe.get(), srgb.get(), kVelmColorSpaceRGB);
  ASSERT_NE(cube, nullptr);
  EXPECT_NE(cube->CreateRGBColorCube(srgb.get(), gray.get(), kVelmColorSpaceRGB), 0);
  EXPECT_NE(cube->CreateRGBColorCube(gray.get(), srgb.get(), kVelmColorSpaceRGB), 0);
  data = VelmColorCubeGetDataRef(cube);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(Bytes(CFDataGetBytePtr(data), CFDataGetLength(data)), want);
  VelmColorCubeRelease(cube);
}

TEST_F(LCMSColorCubeTest, ThreadsReadingANewCubeAtOnceAllGetTheOneCubeSampledOnce) {
  const std::vector<uint8_t> want = EagerCube(adobe.get(), srgb.get(), 32);
  ASSERT_EQ(want.size(), 32u * 32 * 32 * 12);
  constexpr int kReaders = 8;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    __VelmColorCube* cube = VelmColorCubeCreateFromProfiles(adobe.get(), srgb.get(), kVelmColorSpaceRGB);
    ASSERT_NE(cube, nullptr);
    // The readers start together, so that each asks before any sampling is done.
    std::atomic<int> waiting{kReaders};
    std::vector<const uint8_t*> entries(kReaders, nullptr);
    std::vector<std::vector<uint8_t>> read(kReaders);
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; ++i) {
      readers.emplace_back([&, i] {
        --waiting;
        while (waiting.load() > 0) std::this_thread::yield();
        entries[i] = VelmColorCubeGetDataPtr(cube);
        if (entries[i] != nullptr) read[i] = Bytes(entries[i], want.size());
      });
    }
    for (std::thread& reader : readers) reader.join();
    // One sampling: every reader has the data the cube keeps, and it is the whole cube.
    CFDataRef data = VelmColorCubeGetDataRef(cube);
    ASSERT_NE(data, nullptr);
    for (int i = 0; i < kReaders; ++i) {
      EXPECT_EQ(entries[i], CFDataGetBytePtr(data)) << "reader " << i;
      EXPECT_EQ(read[i], want) << "reader " << i;
    }
    VelmColorCubeRelease(cube);
  }
}

TEST_F(LCMSColorCubeTest, SoftProofedCubesEqualTheProofingTransform) {
  const int n = 9;
  for (bool gamutCheck : {false, true}) {
    for (bool absolute : {false, true}) {
      CFDataRef cube = nullptr;
      ASSERT_EQ(VelmColorProfileCreateRGBColorCubeSoftProof(srgb.get(), cmyk.get(), 1, nullptr, kVelmColorSpaceRGB,
                                                            gamutCheck, absolute, n, &cube),
                0);
      auto holder = CFRef<CFDataRef>::Adopt(cube);
      cmsHTRANSFORM t;
      if (gamutCheck || absolute) {
        t = cmsCreateProofingTransform(srgb->GetNativeProfileRef(), TYPE_RGB_FLT, display->GetNativeProfileRef(),
                                       TYPE_RGB_FLT, cmyk->GetNativeProfileRef(), INTENT_RELATIVE_COLORIMETRIC,
                                       absolute ? INTENT_ABSOLUTE_COLORIMETRIC : INTENT_PERCEPTUAL,
                                       0x2000 | (absolute ? 0x4000 : 0) | (gamutCheck ? 0x1000 : 0));
      } else {
        cmsHPROFILE chain[4] = {srgb->GetNativeProfileRef(), cmyk->GetNativeProfileRef(), cmyk->GetNativeProfileRef(),
                                display->GetNativeProfileRef()};
        cmsBool bpc[4] = {1, 1, 1, 1};
        cmsUInt32Number intents[4] = {0, 0, 1, 1};
        const double state = cmsSetAdaptationState(-1);
        cmsFloat64Number states[4] = {state, state, state, state};
        t = cmsCreateExtendedTransform(nullptr, 4, chain, bpc, intents, states, nullptr, 0, TYPE_RGB_FLT, TYPE_RGB_FLT, 0);
      }
      ASSERT_NE(t, nullptr);
      std::vector<uint8_t> want = DirectFloatCube(t, n);
      if (gamutCheck) {
        for (size_t e = 0; e < want.size() / 12; ++e) {
          float rgb[3];
          std::memcpy(rgb, &want[e * 12], 12);
          if (rgb[0] < 0 && rgb[1] < 0 && rgb[2] < 0) {
            const float marked[3] = {1, 0, 0};
            std::memcpy(&want[e * 12], marked, 12);
          }
        }
      }
      EXPECT_EQ(Bytes(CFDataGetBytePtr(cube), CFDataGetLength(cube)), want) << gamutCheck << absolute;
    }
  }
}

TEST_F(LCMSColorCubeTest, DocumentedCases) {
  // Grid 2 between two sRGB profiles: the corners of the unit cube.
  CFDataRef cube = nullptr;
  auto copy = CoreRef<IImageColorProfile>::Adopt(new LCMSColorProfile());
  ASSERT_EQ(copy->SetICCData(CFRef<CFDataRef>::Adopt(srgb->CreateICCData())), 0);
  ASSERT_EQ(LCMSColorProfile::CreateColorCubeFloatImpl(srgb.get(), copy.get(), kVelmColorSpaceRGB, 2,
                                                       INTENT_RELATIVE_COLORIMETRIC, cube),
            0);
  auto holder = CFRef<CFDataRef>::Adopt(cube);
  ASSERT_EQ(CFDataGetLength(cube), 8 * 12);
  const float* e = reinterpret_cast<const float*>(CFDataGetBytePtr(cube));
  const struct {
    int entry;
    float r, g, b;
  } corners[] = {{1, 1, 0, 0}, {2, 0, 1, 0}, {4, 0, 0, 1}, {7, 1, 1, 1}};
  for (const auto& c : corners) {
    EXPECT_NEAR(e[c.entry * 3], c.r, 0.002f) << c.entry;
    EXPECT_NEAR(e[c.entry * 3 + 1], c.g, 0.002f) << c.entry;
    EXPECT_NEAR(e[c.entry * 3 + 2], c.b, 0.002f) << c.entry;
  }
  // The profile's cube to the display is computed once.
  ASSERT_EQ(VelmColorProfileCreateRGBColorCube(adobe.get(), kVelmColorSpaceRGB), 0);
  CFDataRef first = VelmColorProfileGetData(adobe.get());
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(VelmColorProfileCreateRGBColorCube(adobe.get(), kVelmColorSpaceRGB), 0);
  EXPECT_EQ(VelmColorProfileGetData(adobe.get()), first);
  EXPECT_EQ(CFDataGetLength(first), 32 * 32 * 32 * 12);
  // Data of another grid is never read as this grid's cube.
  VelmColorProfileSetGridSize(adobe.get(), 33);
  EXPECT_EQ(VelmColorProfileGetColorCube(adobe.get()), nullptr);
  VelmColorProfileSetGridSize(adobe.get(), 32);
  EXPECT_EQ(VelmColorProfileGetColorCube(adobe.get()), first);

  // A cube object: grid 32, 32^3 entries; it holds both profiles until it goes.
  const int srgbCount = srgb->RefCount(), adobeCount = adobe->RefCount();
  __VelmColorCube* object = VelmColorCubeCreateFromProfiles(adobe.get(), srgb.get(), kVelmColorSpaceRGB);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(VelmColorCubeGetGridSize(object), 32);
  EXPECT_EQ(CFDataGetLength(VelmColorCubeGetDataRef(object)), 32 * 32 * 32 * 12);
  EXPECT_NE(VelmColorCubeGetDataPtr(object), nullptr);
  VelmColorCubeSetMode(object, 7);
  EXPECT_EQ(VelmColorCubeGetMode(object), 7u);
  EXPECT_EQ(srgb->RefCount(), srgbCount + 1);
  EXPECT_EQ(adobe->RefCount(), adobeCount + 1);
  VelmColorCubeSetGridSize(object, 16);
  EXPECT_EQ(VelmColorCubeGetDataPtr(object), nullptr);
  // One colour through the profiles, not the data.
  uint8_t r = 0, g = 0, b = 0;
  ASSERT_EQ(VelmColorCubeConvertRGBToRGB(object, 0, 255, 0, &r, &g, &b), 0);
  uint8_t dr = 0, dg = 255, db = 0;
  ASSERT_EQ(VelmColorProfileConvertColor(adobe.get(), srgb.get(), &dr, &dg, &db, 0), 0);
  EXPECT_EQ((std::vector<uint8_t>{r, g, b}), (std::vector<uint8_t>{dr, dg, db}));
  // Applying it converts an image with the profiles' transform.
  auto image = VelmStoreTest::MakeStore(kVelmImageDataSourceMemory, {0, 0, 6, 4}, 8, 4, kVelmColorSpaceRGB, 1);
  const std::vector<uint8_t> pixels = VelmStoreTest::Pattern(96, 3);
  ASSERT_EQ(VelmStoreTest::WriteAll(image.get(), pixels), 0);
  ASSERT_EQ(VelmColorCubeApplyToImage(object, image.get()), 0);
  std::vector<uint8_t> want = Direct(adobe->GetNativeProfileRef(), TYPE_RGBA_8, srgb->GetNativeProfileRef(), TYPE_RGBA_8,
                                     INTENT_RELATIVE_COLORIMETRIC, pixels, 24, 4);
  for (size_t i = 3; i < want.size(); i += 4) want[i] = pixels[i];
  EXPECT_EQ(VelmStoreTest::ReadAll(image.get()), want);
  VelmColorCubeRelease(object);
  EXPECT_EQ(srgb->RefCount(), srgbCount);
  EXPECT_EQ(adobe->RefCount(), adobeCount);
}

TEST_F(LCMSColorCubeTest, FailureTable) {
  auto empty = CoreRef<IImageColorProfile>::Adopt(new LCMSColorProfile());
  auto gray = ProfileOf(GrayProfileBytes(2.2));
  CFDataRef out = nullptr;
  const struct {
    const char* name;
    VelmErrorStatus status;
    std::function<VelmErrorStatus()> call;
  } cases[] = {
      {"transform not made", 1002,
       [&] { return LCMSColorProfile::CreateColorCubeFloatImpl(srgb.get(), gray.get(), kVelmColorSpaceRGB, 4, 1, out); }},
      {"soft proof not made", 1002,
       [&] { return VelmColorProfileCreateRGBColorCubeSoftProof(srgb.get(), cmyk.get(), 2, gray.get(), kVelmColorSpaceRGB, false, false, 4, &out); }},
      {"null profile", 1005, [&] { return VelmColorProfileCreateRGBColorCube(nullptr, kVelmColorSpaceRGB); }},
      {"null target", 1005, [&] { return VelmColorProfileCreateRGBColorCube4(srgb.get(), nullptr, kVelmColorSpaceRGB); }},
      {"grid 0", 1005,
       [&] { return VelmColorProfileCreateRGBColorCubeSoftProof(srgb.get(), cmyk.get(), 2, nullptr, kVelmColorSpaceRGB, false, false, 0, &out); }},
      {"grid 1", 1005,
       [&] { return LCMSColorProfile::CreateColorCubeFloatImpl(srgb.get(), adobe.get(), kVelmColorSpaceRGB, 1, 1, out); }},
      {"grid 257", 1005,
       [&] { return LCMSColorProfile::CreateColorCubeImpl(srgb.get(), adobe.get(), kVelmColorSpaceRGB, 257, 1, out); }},
      {"null out", 1005,
       [&] { return VelmColorProfileCreateRGBColorCubeSoftProof(srgb.get(), cmyk.get(), 2, nullptr, kVelmColorSpaceRGB, false, false, 4, nullptr); }},
      {"generic operation", 1025, [&] { return VelmColorProfileCreateRGBColorCube3(srgb.get(), kVelmColorSpaceRGB, 8, &out); }},
      {"cube profile without Little CMS", 1026,
       [&] {
         __VelmColorCube* cube = VelmColorCubeCreate();
         const VelmErrorStatus status = cube->CreateRGBColorCube(empty.get(), srgb.get(), kVelmColorSpaceRGB);
         VelmColorCubeRelease(cube);
         return status;
       }},
      {"CMYK cube", 1052, [&] { return VelmColorProfileCreateRGBColorCube4(srgb.get(), adobe.get(), kVelmColorSpaceCMYK); }},
      {"null cube", 1005, [&] { return VelmColorCubeApplyToImage(nullptr, nullptr); }},
      {"cube without profiles", 1003,
       [&] {
         __VelmColorCube* cube = VelmColorCubeCreate();
         auto image = VelmStoreTest::MakeStore(kVelmImageDataSourceMemory, {0, 0, 2, 2}, 8, 3);
         const VelmErrorStatus status = VelmColorCubeApplyToImage(cube, image.get());
         VelmColorCubeRelease(cube);
         return status;
       }},
  };
  for (const auto& c : cases) EXPECT_EQ(c.call(), c.status) << c.name;
  EXPECT_EQ(VelmColorCubeCreateFromProfiles(srgb.get(), adobe.get(), kVelmColorSpaceCMYK), nullptr);
  // A profile without Little CMS makes no cube and no failure.
  EXPECT_EQ(VelmColorProfileCreateRGBColorCube(empty.get(), kVelmColorSpaceRGB), 0);
  EXPECT_EQ(VelmColorProfileGetData(empty.get()), nullptr);
  // Without a display profile (1003) and without a proof (1006).
  CoreRef<LCMSColorProfile> saved = std::move(LCMSColorProfile::sDisplayProfile);
  EXPECT_EQ(VelmColorProfileCreateRGBColorCube(srgb.get(), kVelmColorSpaceRGB), 1003);
  EXPECT_EQ(VelmColorProfileCreateRGBColorCubeSoftProof(srgb.get(), cmyk.get(), 2, nullptr, kVelmColorSpaceRGB, false,
                                                        false, 4, &out),
            1006);
  LCMSColorProfile::sDisplayProfile = std::move(saved);
}

}  // namespace
