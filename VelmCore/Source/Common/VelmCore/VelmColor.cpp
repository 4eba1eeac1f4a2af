#include "VelmColor.h"

#include "VelmPoint.h"
#include "VelmPresetData.h"

namespace {

const CFStringRef kRedKey = CFSTR("red");
const CFStringRef kGreenKey = CFSTR("green");
const CFStringRef kBlueKey = CFSTR("blue");
const CFStringRef kAlphaKey = CFSTR("alpha");
const CFStringRef kVersionKey = CFSTR("qColorVersion");

constexpr int kOpaque = 255;

float Unit(int component) { return static_cast<float>(component / 255.0); }

}  // namespace

VelmColor::VelmColor() : fData(new VelmPresetData()) {}

VelmColor::VelmColor(int r, int g, int b, int a) : fData(new VelmPresetData()) { setRgb(r, g, b, a); }

VelmColor::VelmColor(const VelmColor& other) : fData(new VelmPresetData()) { *this = other; }

VelmColor::~VelmColor() { delete fData; }

bool VelmColor::isValid() const { return fData != nullptr; }

void VelmColor::clear() { setRgb(0, 0, 0, kOpaque); }

int VelmColor::red() const { return fData->getIntValue(kRedKey, 0); }

int VelmColor::green() const { return fData->getIntValue(kGreenKey, 0); }

int VelmColor::blue() const { return fData->getIntValue(kBlueKey, 0); }

int VelmColor::alpha() const { return fData->getIntValue(kAlphaKey, kOpaque); }

float VelmColor::redF() const { return Unit(red()); }

float VelmColor::greenF() const { return Unit(green()); }

float VelmColor::blueF() const { return Unit(blue()); }

float VelmColor::alphaF() const { return Unit(alpha()); }

_VelmVec3F VelmColor::rgbF() const { return VelmVec3FMake(redF(), greenF(), blueF()); }

void VelmColor::setRed(int red) { fData->setIntValue(kRedKey, red); }

void VelmColor::setGreen(int green) { fData->setIntValue(kGreenKey, green); }

void VelmColor::setBlue(int blue) { fData->setIntValue(kBlueKey, blue); }

void VelmColor::setAlpha(int alpha) { fData->setIntValue(kAlphaKey, alpha); }

void VelmColor::setRgb(int r, int g, int b, int a) {
  setRed(r);
  setGreen(g);
  setBlue(b);
  setAlpha(a);
}

VelmColor& VelmColor::operator=(const VelmColor& other) {
  if (this != &other) setRgb(other.red(), other.green(), other.blue(), other.alpha());
  return *this;
}

bool VelmColor::operator==(const VelmColor& other) const {
  if (this == &other) return true;
  return red() == other.red() && green() == other.green() && blue() == other.blue() && alpha() == other.alpha();
}

bool VelmColor::operator!=(const VelmColor& other) const { return !(*this == other); }

void VelmColor::initWithPresetData(CFMutableDictionaryRef dict) {
  if (dict == nullptr) return;
  const VelmPresetData stored{static_cast<CFDictionaryRef>(dict)};
  setRgb(stored.getIntValue(kRedKey, 0), stored.getIntValue(kGreenKey, 0), stored.getIntValue(kBlueKey, 0),
         stored.getIntValue(kAlphaKey, kOpaque));
}

CFMutableDictionaryRef VelmColor::presetData() {
  fData->setIntValue(kVersionKey, 1);
  return fData->getPresetData();
}

void VelmColor::deletePreset() { delete this; }
