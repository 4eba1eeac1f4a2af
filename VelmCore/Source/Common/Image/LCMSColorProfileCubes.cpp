// Colour cubes of LCMSColorProfile: the cube generators and the profile's own cube.
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>

#include "LCMSColorProfile.h"

namespace {

constexpr VelmErrorStatus kErrNoProof = 1006;
constexpr VelmErrorStatus kErrNotRGB = 1052;


// Both bounds are inclusive. Every generator checks this before sizing buffers, which keeps the
// 16-bit levels table in CreateColorCubeImpl within its kMaxGridSize entries.
bool GridInRange(int grid) { return grid >= LCMSColorProfile::kMinGridSize && grid <= LCMSColorProfile::kMaxGridSize; }

// The product is taken in 64 bits so that the byte sizes built from it (entries × 12 for float
// cubes, × 3 for 8-bit ones) cannot overflow int; for example grid 17 gives 4913 entries and 58956
// float bytes.
int64_t EntriesOf(int grid) { return static_cast<int64_t>(grid) * grid * grid; }

// A zeroed data object of length bytes, or null.
CFRef<CFMutableDataRef> ZeroedData(int64_t length) {
  // The data is created empty and then grown, so the new bytes are zero-filled by CFDataSetLength.
  auto data = CFRef<CFMutableDataRef>::Adopt(CFDataCreateMutable(kCFAllocatorDefault, 0));
  if (!data) return data;
  CFDataSetLength(data, static_cast<CFIndex>(length));
  // A length that did not take means the growth failed; the empty result makes callers report out
  // of memory.
  if (CFDataGetLength(data) != static_cast<CFIndex>(length)) return {};
  return data;
}

// The float lattice: entry (r, g, b) is (r, g, b) / (grid - 1) in single precision.
std::unique_ptr<float[]> FloatLattice(int grid) {
  // The nothrow allocation yields null on failure instead of throwing, and callers turn that into
  // an out-of-memory status. Red varies fastest, then green, then blue, so entry (r, g, b) sits at
  // index r + grid × (g + grid × b); with grid 3, entry 1 is (0.5, 0, 0).
  std::unique_ptr<float[]> lattice(new (std::nothrow) float[EntriesOf(grid) * 3]);
  if (!lattice) return lattice;
  const float last = static_cast<float>(grid - 1);
  float* p = lattice.get();
  for (int b = 0; b < grid; ++b)
    for (int g = 0; g < grid; ++g)
      for (int r = 0; r < grid; ++r) {
        *p++ = static_cast<float>(r) / last;
        *p++ = static_cast<float>(g) / last;
        *p++ = static_cast<float>(b) / last;
      }
  return lattice;
}

// Checks shared by the generators.
VelmErrorStatus CheckCubeArguments(IImageColorProfile* srcProfile, IImageColorProfile* dstProfile,
                                   VelmColorSpaceType space, int grid) {
  // The checks run in a fixed order: null profiles give bad parameter, a non-RGB space gives
  // kErrNotRGB, an out-of-range grid gives bad parameter, and a profile without a native handle
  // gives out of memory.
  if (srcProfile == nullptr || dstProfile == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  if (space != kVelmColorSpaceRGB) return VELM_TRAIL(kErrNotRGB);
  if (!GridInRange(grid)) return VELM_TRAIL(kVelmErrBadParameter);
  if (srcProfile->GetNativeProfileRef() == nullptr || dstProfile->GetNativeProfileRef() == nullptr)
    return VELM_TRAIL(kVelmErrOutOfMemory);
  return kVelmNoErr;
}

// Transforms the lattice (grid^3 entries) into data and hands data out.
VelmErrorStatus TransformLattice(IImageColorProfile* srcProfile, cmsUInt32Number inFormat,
                                 IImageColorProfile* dstProfile, cmsUInt32Number outFormat, unsigned int lcmsIntent,
                                 const void* lattice, int grid, CFRef<CFMutableDataRef>& data, CFDataRef& out) {
  // The transform uses black-point compensation and is freed by its holder when this function
  // returns.
  LCMSTransformHolder transform(cmsCreateTransform(srcProfile->GetNativeProfileRef(), inFormat,
                                                   dstProfile->GetNativeProfileRef(), outFormat, lcmsIntent,
                                                   cmsFLAGS_BLACKPOINTCOMPENSATION));
  if (!transform) return VELM_TRAIL(kVelmErrOutOfMemory);
  // All grid³ entries are converted in one call, with data already sized by the caller for the
  // output format.
  cmsDoTransform(transform.get(), lattice, CFDataGetMutableBytePtr(data), static_cast<cmsUInt32Number>(EntriesOf(grid)));
  // Ownership of the data passes to out only on success; if the transform cannot be made, data is
  // still owned here and freed, and out is left untouched.
  out = data.release();
  return kVelmNoErr;
}

}  // namespace

// Twelve bytes per entry means three 4-byte floats; an 8-bit cube of the same grid is only a
// quarter of that length, so it fails this test.
bool LCMSColorProfile::IsFloatCubeOf(CFDataRef data, int grid) {
  return data != nullptr && GridInRange(grid) && CFDataGetLength(data) == EntriesOf(grid) * 12;
}

VelmErrorStatus LCMSColorProfile::CreateColorCubeFloatImpl(IImageColorProfile* srcProfile,
                                                           IImageColorProfile* dstProfile, VelmColorSpaceType space,
                                                           int grid, unsigned int lcmsIntent, CFDataRef& out) {
  // Clearing out first means any failure below returns with a null cube.
  out = nullptr;
  LCMSTransformHolder transform;
  VELM_TRY(LCMSCreateFloatCubeTransform(srcProfile, dstProfile, space, grid, lcmsIntent, transform));
  VELM_TRY(LCMSSampleFloatCube(transform.get(), grid, out));
  return kVelmNoErr;
}

VelmErrorStatus LCMSCreateFloatCubeTransform(IImageColorProfile* srcProfile, IImageColorProfile* dstProfile,
                                             VelmColorSpaceType space, int grid, unsigned int lcmsIntent,
                                             LCMSTransformHolder& out) {
  // The holder is emptied first, so on any failure the caller holds no transform. Input and output
  // are both float RGB, matching FloatLattice and the 12-byte entries.
  out.reset();
  VELM_TRY(CheckCubeArguments(srcProfile, dstProfile, space, grid));
  out.reset(cmsCreateTransform(srcProfile->GetNativeProfileRef(), TYPE_RGB_FLT, dstProfile->GetNativeProfileRef(),
                               TYPE_RGB_FLT, lcmsIntent, cmsFLAGS_BLACKPOINTCOMPENSATION));
  if (!out) return VELM_TRAIL(kVelmErrOutOfMemory);
  return kVelmNoErr;
}

namespace {

bool PlainRGBProfile(cmsHPROFILE profile, unsigned int lcmsIntent, cmsUInt32Number direction) {
  const cmsProfileClassSignature kind = cmsGetDeviceClass(profile);
  // A profile qualifies only with RGB data, one of the four listed device classes, and support for
  // the intent in the given direction.
  return cmsGetColorSpace(profile) == cmsSigRgbData &&
         (kind == cmsSigInputClass || kind == cmsSigDisplayClass || kind == cmsSigOutputClass ||
          kind == cmsSigColorSpaceClass) &&
         cmsIsIntentSupported(profile, lcmsIntent, direction);
}

}  // namespace

VelmErrorStatus LCMSPrepareFloatCubeTransform(IImageColorProfile* srcProfile, IImageColorProfile* dstProfile,
                                              VelmColorSpaceType space, int grid, unsigned int lcmsIntent,
                                              LCMSTransformHolder& out) {
  out.reset();
  VELM_TRY(CheckCubeArguments(srcProfile, dstProfile, space, grid));
  // When both profiles qualify, the function returns success with out still empty, so callers must
  // test the holder before using it; otherwise a float transform is created.
  if (PlainRGBProfile(srcProfile->GetNativeProfileRef(), lcmsIntent, LCMS_USED_AS_INPUT) &&
      PlainRGBProfile(dstProfile->GetNativeProfileRef(), lcmsIntent, LCMS_USED_AS_OUTPUT))
    return kVelmNoErr;
  return VELM_TRAIL(LCMSCreateFloatCubeTransform(srcProfile, dstProfile, space, grid, lcmsIntent, out));
}

// The transform is borrowed, not owned. The buffers are built the same way as in
// CreateColorCubeFloatImpl, which calls this after LCMSCreateFloatCubeTransform.
VelmErrorStatus LCMSSampleFloatCube(cmsHTRANSFORM transform, int grid, CFDataRef& out) {
  out = nullptr;
  if (transform == nullptr || !GridInRange(grid)) return VELM_TRAIL(kVelmErrBadParameter);
  CFRef<CFMutableDataRef> data = ZeroedData(EntriesOf(grid) * 12);
  std::unique_ptr<float[]> lattice = FloatLattice(grid);
  // Both allocations are attempted before the test, and either one failing gives out of memory;
  // the lattice is freed on return either way.
  if (!data || !lattice) return VELM_TRAIL(kVelmErrOutOfMemory);
  cmsDoTransform(transform, lattice.get(), CFDataGetMutableBytePtr(data), static_cast<cmsUInt32Number>(EntriesOf(grid)));
  out = data.release();
  return kVelmNoErr;
}

VelmErrorStatus LCMSColorProfile::CreateColorCubeImpl(IImageColorProfile* srcProfile, IImageColorProfile* dstProfile,
                                                      VelmColorSpaceType space, int grid, unsigned int lcmsIntent,
                                                      CFDataRef& out) {
  out = nullptr;
  VELM_TRY(CheckCubeArguments(srcProfile, dstProfile, space, grid));
  // The output is 8-bit RGB, so the data is three bytes per entry, while the input lattice is
  // 16-bit.
  CFRef<CFMutableDataRef> data = ZeroedData(EntriesOf(grid) * 3);
  std::unique_ptr<uint16_t[]> lattice(new (std::nothrow) uint16_t[EntriesOf(grid) * 3]);
  if (!data || !lattice) return VELM_TRAIL(kVelmErrOutOfMemory);
  uint16_t levels[kMaxGridSize];
  // Each level is i / (grid − 1) scaled to 65535 and rounded half up. With grid 3, i = 1 gives
  // floor(32767.5 + 0.5) = 32768 and i = 2 gives 65535.
  for (int i = 0; i < grid; ++i)
    levels[i] = static_cast<uint16_t>(std::floor(static_cast<double>(i) / (grid - 1) * 65535.0 + 0.5));
  uint16_t* p = lattice.get();
  for (int b = 0; b < grid; ++b)
    for (int g = 0; g < grid; ++g)
      for (int r = 0; r < grid; ++r) {
        *p++ = levels[r];
        *p++ = levels[g];
        *p++ = levels[b];
      }
  VELM_TRY(TransformLattice(srcProfile, TYPE_RGB_16, dstProfile, TYPE_RGB_8, lcmsIntent, lattice.get(), grid, data, out));
  return kVelmNoErr;
}

// Only a cached cube that has the float layout for fGridSize is returned, and it is returned
// without a new reference.
CFDataRef LCMSColorProfile::GetColorCube() { return IsFloatCubeOf(fCubeData, fGridSize) ? fCubeData.get() : nullptr; }

VelmErrorStatus LCMSColorProfile::CreateRGBColorCube(VelmColorSpaceType space) {
  VELM_TRY(CreateRGBColorCube2(space, 0));
  return kVelmNoErr;
}

VelmErrorStatus LCMSColorProfile::CreateRGBColorCube(IImageColorProfile* target, VelmColorSpaceType space) {
  // Nothing happens when there is no profile or a cube is already cached, so the cube is built
  // once per profile. SetData then adopts the reference the call returns.
  if (fProfile == nullptr || fCubeData) return kVelmNoErr;
  if (target == nullptr) return VELM_TRAIL(kVelmErrCannotOperate);
  CFDataRef cube = nullptr;
  VELM_TRY(CreateRGBColorCube(static_cast<LCMSColorProfile*>(target), space, fGridSize, &cube));
  SetData(CFRef<CFDataRef>::Adopt(cube));
  return kVelmNoErr;
}

VelmErrorStatus LCMSColorProfile::CreateRGBColorCube2(VelmColorSpaceType space, unsigned int) {
  if (fProfile == nullptr || fCubeData) return kVelmNoErr;
  // The cube maps this profile to the monitor profile at the profile's own grid size.
  LCMSColorProfile* display = GetMonitorProfile();
  if (display == nullptr) return VELM_TRAIL(kVelmErrCannotOperate);
  CFDataRef cube = nullptr;
  VELM_TRY(CreateRGBColorCube(display, space, fGridSize, &cube));
  SetData(CFRef<CFDataRef>::Adopt(cube));
  return kVelmNoErr;
}

VelmErrorStatus LCMSColorProfile::CreateRGBColorCube(LCMSColorProfile* target, VelmColorSpaceType space, int grid,
                                                     CFDataRef* out) {
  // Without a profile this returns success and leaves *out as the caller set it. Grid 0 is
  // rejected here, and other out-of-range sizes are rejected later by CheckCubeArguments.
  if (fProfile == nullptr) return kVelmNoErr;
  if (out == nullptr || grid == 0) return VELM_TRAIL(kVelmErrBadParameter);
  if (target == nullptr) return VELM_TRAIL(kVelmErrCannotOperate);
  VELM_TRY(CreateColorCubeFloatImpl(this, target, space, grid, INTENT_RELATIVE_COLORIMETRIC, *out));
  return kVelmNoErr;
}

VelmErrorStatus LCMSColorProfile::CreateRGBColorCubeSoftProof(VelmColorSpaceType, IImageColorProfile* target,
                                                              VelmColorProfileRenderIntent intent,
                                                              IImageColorProfile* proof, bool gamutCheck,
                                                              bool absolute, int grid, CFDataRef* out) {
  // The proof defaults to the monitor profile before any other check runs.
  if (proof == nullptr) proof = GetMonitorProfile();
  if (fProfile == nullptr) return kVelmNoErr;
  if (out == nullptr || !GridInRange(grid)) return VELM_TRAIL(kVelmErrBadParameter);
  *out = nullptr;
  if (proof == nullptr || proof->GetNativeProfileRef() == nullptr) return VELM_TRAIL(kErrNoProof);
  if (target == nullptr || target->GetNativeProfileRef() == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  CFRef<CFMutableDataRef> data = ZeroedData(EntriesOf(grid) * 12);
  std::unique_ptr<float[]> lattice = FloatLattice(grid);
  if (!data || !lattice) return VELM_TRAIL(kVelmErrOutOfMemory);

  const cmsUInt32Number mapped = intentToLCMSIntent(intent);
  LCMSTransformHolder transform;
  // A proofing transform is used only when gamut checking or absolute rendering is requested. The
  // soft-proofing flag is set only for absolute, and the gamut-check flag only for gamutCheck. The
  // first intent is fixed at relative colorimetric; the proofing intent is absolute or the mapped
  // intent.
  if (gamutCheck || absolute) {
    const cmsUInt32Number flags = cmsFLAGS_BLACKPOINTCOMPENSATION | (absolute ? cmsFLAGS_SOFTPROOFING : 0) |
                                  (gamutCheck ? cmsFLAGS_GAMUTCHECK : 0);
    transform.reset(cmsCreateProofingTransform(fProfile, TYPE_RGB_FLT, proof->GetNativeProfileRef(), TYPE_RGB_FLT,
                                               target->GetNativeProfileRef(), INTENT_RELATIVE_COLORIMETRIC,
                                               absolute ? INTENT_ABSOLUTE_COLORIMETRIC : mapped, flags));
  } else {
    // Otherwise a four-profile chain is used; it is null if any profile is missing, which gives
    // out of memory below.
    transform.reset(createNormalTransform(this, target, mapped, proof));
  }
  if (!transform) return VELM_TRAIL(kVelmErrOutOfMemory);
  float* entries = reinterpret_cast<float*>(CFDataGetMutableBytePtr(data));
  cmsDoTransform(transform.get(), lattice.get(), entries, static_cast<cmsUInt32Number>(EntriesOf(grid)));
  if (gamutCheck) {
    // Out-of-gamut colours show as pure red.
    for (int64_t e = 0; e < EntriesOf(grid); ++e) {
      float* rgb = entries + e * 3;
      // An entry is replaced only when all three channels are below zero; an entry with just one
      // or two negative channels stays as converted.
      if (rgb[0] < 0.0f && rgb[1] < 0.0f && rgb[2] < 0.0f) {
        rgb[0] = 1.0f;
        rgb[1] = 0.0f;
        rgb[2] = 0.0f;
      }
    }
  }
  *out = data.release();
  return kVelmNoErr;
}

cmsHTRANSFORM LCMSColorProfile::createNormalTransform(IImageColorProfile* source, IImageColorProfile* target,
                                                      cmsUInt32Number lcmsIntent, IImageColorProfile* proof) {
  // The chain runs source → target → target → proof. The first two links use the given intent, the
  // last two use relative colorimetric, and every link uses black-point compensation. The caller
  // owns the returned transform.
  if (source == nullptr || target == nullptr || proof == nullptr) return nullptr;
  cmsHPROFILE profiles[4] = {source->GetNativeProfileRef(), target->GetNativeProfileRef(),
                             target->GetNativeProfileRef(), proof->GetNativeProfileRef()};
  for (cmsHPROFILE profile : profiles)
    if (profile == nullptr) return nullptr;
  cmsContext context = cmsGetProfileContextID(profiles[0]);
  // A negative value makes Little CMS return the context's current adaptation state without
  // changing it, so every link uses that state.
  const cmsFloat64Number adaptation = cmsSetAdaptationStateTHR(context, -1);
  cmsBool bpc[4] = {TRUE, TRUE, TRUE, TRUE};
  cmsUInt32Number intents[4] = {lcmsIntent, lcmsIntent, INTENT_RELATIVE_COLORIMETRIC, INTENT_RELATIVE_COLORIMETRIC};
  cmsFloat64Number adaptations[4] = {adaptation, adaptation, adaptation, adaptation};
  return cmsCreateExtendedTransform(context, 4, profiles, bpc, intents, adaptations, nullptr, 0, TYPE_RGB_FLT,
                                    TYPE_RGB_FLT, 0);
}
