// Conversions of single colours of LCMSColorProfile, plain and soft-proofed.
#include <algorithm>

#include "LCMSColorProfile.h"

namespace {

// Returned by ConvertColorSoftProof when no proof profile is given and no display profile is set.
constexpr VelmErrorStatus kErrNoProof = 1006;
// Returned when either Little CMS profile handle is null or Little CMS cannot build the transform.
constexpr VelmErrorStatus kErrNoTransform = 1100;

// Both profiles were loaded as the same standard profile: nothing to convert.
bool SameStandard(IImageColorProfile* a, IImageColorProfile* b) {
  // kVelmColorProfileStandardNone never counts as a match, so two profiles not loaded as standards
  // are always converted; two 'srgb' profiles match and skip the conversion.
  const VelmColorProfileStandardProfile code = LCMSColorProfile::StandardCodeOf(a);
  return code != kVelmColorProfileStandardNone && code == LCMSColorProfile::StandardCodeOf(b);
}

// Converts count pixels once with a transform made for the call.
VelmErrorStatus TransformOnce(cmsHPROFILE from, cmsUInt32Number inFormat, cmsHPROFILE to, cmsUInt32Number outFormat,
                              cmsUInt32Number lcmsIntent, const void* in, void* out) {
  if (from == nullptr || to == nullptr) return VELM_TRAIL(kErrNoTransform);
  // Each call builds and deletes its own transform, with black point compensation, so converting
  // many colours this way pays the build cost every time.
  cmsHTRANSFORM transform =
      cmsCreateTransform(from, inFormat, to, outFormat, lcmsIntent, cmsFLAGS_BLACKPOINTCOMPENSATION);
  if (transform == nullptr) return VELM_TRAIL(kErrNoTransform);
  // Exactly one pixel is converted, whatever the formats.
  cmsDoTransform(transform, in, out, 1);
  cmsDeleteTransform(transform);
  return kVelmNoErr;
}

}  // namespace

VelmColorProfileStandardProfile LCMSColorProfile::StandardCodeOf(IImageColorProfile* profile) {
  // Reads the code through a cast to LCMSColorProfile; a null profile gives
  // kVelmColorProfileStandardNone.
  return profile != nullptr ? static_cast<LCMSColorProfile*>(profile)->fStandardCode : kVelmColorProfileStandardNone;
}

VelmErrorStatus LCMSColorProfile::ConvertColor(IImageColorProfile* target, uint8_t* r, uint8_t* g, uint8_t* b,
                                               VelmColorProfileRenderIntent intent) {
  if (target == nullptr || r == nullptr || g == nullptr || b == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  if (target->GetNativeProfileRef() == nullptr) return VELM_TRAIL(kVelmErrCannotOperate);
  // Same standard profile: the channels are left as they are and success is returned.
  if (SameStandard(this, target)) return kVelmNoErr;
  const uint8_t in[3] = {*r, *g, *b};
  uint8_t out[3] = {};
  // A null fProfile fails here with 1100 after the target checks; intent 1 becomes perceptual, any
  // other value relative colorimetric.
  VELM_TRY(TransformOnce(fProfile, TYPE_RGB_8, target->GetNativeProfileRef(), TYPE_RGB_8,
                         intentToLCMSIntent(intent), in, out));
  *r = out[0];
  *g = out[1];
  *b = out[2];
  return kVelmNoErr;
}

VelmErrorStatus LCMSColorProfile::ConvertColor(IImageColorProfile* target, _VelmVec3F* rgb,
                                               VelmColorProfileRenderIntent intent) {
  if (target == nullptr || rgb == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  if (target->GetNativeProfileRef() == nullptr) return VELM_TRAIL(kVelmErrCannotOperate);
  if (SameStandard(this, target)) return kVelmNoErr;
  const float in[3] = {rgb->x, rgb->y, rgb->z};
  float out[3] = {};
  VELM_TRY(TransformOnce(fProfile, TYPE_RGB_FLT, target->GetNativeProfileRef(), TYPE_RGB_FLT,
                         intentToLCMSIntent(intent), in, out));
  // The float result is clamped to 0..1, so for example -0.02 becomes 0; the 8-bit overload needs
  // no clamp.
  rgb->x = std::clamp(out[0], 0.0f, 1.0f);
  rgb->y = std::clamp(out[1], 0.0f, 1.0f);
  rgb->z = std::clamp(out[2], 0.0f, 1.0f);
  return kVelmNoErr;
}

VelmErrorStatus LCMSColorProfile::ConvertColorSoftProof(IImageColorProfile* target,
                                                        VelmColorProfileRenderIntent intent,
                                                        IImageColorProfile* proof, bool absolute, _VelmVec3F* rgb) {
  // A null proof falls back to the display profile before any check, so 1006 comes only once
  // target and rgb have passed.
  if (proof == nullptr) proof = GetMonitorProfile();
  if (target == nullptr || rgb == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  if (target->GetNativeProfileRef() == nullptr) return VELM_TRAIL(kVelmErrCannotOperate);
  if (proof == nullptr) return VELM_TRAIL(kErrNoProof);
  // The shortcut compares proof with this profile, not target with this profile.
  if (SameStandard(proof, this)) return kVelmNoErr;
  cmsHTRANSFORM transform = nullptr;
  // With no fProfile or no proof handle the transform stays null and the call reports
  // kVelmErrOutOfMemory.
  if (fProfile != nullptr && proof->GetNativeProfileRef() != nullptr) {
    // The absolute path ignores intent: it goes this profile to proof as output with target as the
    // proofing profile, relative colorimetric then absolute colorimetric for the proof step.
    transform = absolute ? cmsCreateProofingTransform(fProfile, TYPE_RGB_FLT, proof->GetNativeProfileRef(),
                                                      TYPE_RGB_FLT, target->GetNativeProfileRef(),
                                                      INTENT_RELATIVE_COLORIMETRIC, INTENT_ABSOLUTE_COLORIMETRIC,
                                                      cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_SOFTPROOFING)
                         : createNormalTransform(this, target, intentToLCMSIntent(intent), proof);
  }
  if (transform == nullptr) return VELM_TRAIL(kVelmErrOutOfMemory);
  const float in[3] = {rgb->x, rgb->y, rgb->z};
  float out[3] = {};
  cmsDoTransform(transform, in, out, 1);
  cmsDeleteTransform(transform);
  // Unlike ConvertColor, the soft-proof result is written back without clamping.
  rgb->x = out[0];
  rgb->y = out[1];
  rgb->z = out[2];
  return kVelmNoErr;
}
