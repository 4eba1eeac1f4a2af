// Build step: makes the standard RGB profiles that colour start-up looks for in the
// profile folders (Adobe RGB (1998), ProPhoto and ProPhoto 2.2) with Little CMS, from
// their published primaries, white points and tone curves, as version 2.1 profiles, and
// writes them as byte arrays into the C++ source named by the only argument.
#include <lcms2.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Standard {
  const char* symbol;
  const char* fileName;
  const char* description;
  cmsCIExyY white;
  cmsCIExyYTRIPLE primaries;
  double gamma;
  cmsUInt32Number model;
};

constexpr cmsCIExyY kD65{0.3127, 0.3290, 1.0};
constexpr cmsCIExyY kD50{0.3457, 0.3585, 1.0};
constexpr cmsCIExyYTRIPLE kAdobeRGB{{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
constexpr cmsCIExyYTRIPLE kROMM{{0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}};

const Standard kStandards[] = {
    {"kAdobeRGB1998", "AdobeRGB1998.icc", "Adobe RGB (1998)", kD65, kAdobeRGB, 563.0 / 256.0, 0},
    {"kProPhoto", "ProPhoto.icm", "ProPhoto RGB", kD50, kROMM, 1.8, 0x524F4D4D},  // "ROMM"
    {"kProPhoto22", "ProPhoto(2.2) RGB.icc", "ProPhoto(2.2) RGB", kD50, kROMM, 2.2, 0},
};

bool MakeProfile(const Standard& standard, std::vector<unsigned char>& bytes) {
  cmsToneCurve* curve = cmsBuildGamma(nullptr, standard.gamma);
  if (curve == nullptr) return false;
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&standard.white, &standard.primaries, curves);
  cmsFreeToneCurve(curve);
  if (profile == nullptr) return false;
  cmsSetProfileVersion(profile, 2.1);
  cmsSetHeaderModel(profile, standard.model);
  bool made = false;
  if (cmsMLU* text = cmsMLUalloc(nullptr, 1)) {
    made = cmsMLUsetASCII(text, "en", "US", standard.description) &&
           cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
    cmsMLUfree(text);
  }
  cmsUInt32Number size = 0;
  made = made && cmsSaveProfileToMem(profile, nullptr, &size) && size > 0;
  if (made) {
    bytes.resize(size);
    made = cmsSaveProfileToMem(profile, bytes.data(), &size);
  }
  cmsCloseProfile(profile);
  return made;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s output.cpp\n", argv[0]);
    return 2;
  }
  std::string text =
      "// Made by MakeStandardProfiles at build time; do not edit.\n"
      "#include \"GeneratedColorProfiles.h\"\n\nnamespace GeneratedColorProfiles {\nnamespace {\n";
  std::string table = "extern const Profile kProfiles[] = {\n";
  for (const Standard& standard : kStandards) {
    std::vector<unsigned char> bytes;
    if (!MakeProfile(standard, bytes)) {
      std::fprintf(stderr, "cannot make %s\n", standard.fileName);
      return 1;
    }
    text += "const unsigned char " + std::string(standard.symbol) + "[] = {";
    for (size_t i = 0; i < bytes.size(); ++i) {
      text += (i % 16 == 0 ? "\n    " : " ") + std::to_string(bytes[i]) + ",";
    }
    text += "\n};\n";
    table += "    {\"" + std::string(standard.fileName) + "\", " + standard.symbol + ", sizeof(" + standard.symbol + ")},\n";
  }
  text += "}  // namespace\n\n" + table + "};\nextern const size_t kProfileCount = sizeof(kProfiles) / sizeof(kProfiles[0]);\n\n" +
          "}  // namespace GeneratedColorProfiles\n";
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  if (std::fclose(out) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
