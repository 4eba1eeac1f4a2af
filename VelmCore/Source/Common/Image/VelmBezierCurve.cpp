#include "VelmBezierCurve.h"

#include <CoreFoundation/CFRef.h>

#include <algorithm>
#include <cmath>

#include "VelmCore/VelmDictionary.h"
#include "VelmCore/VelmRect.h"
#include "VelmCore/VelmUtilsValues.h"

const int VelmBezierCurve::kVersion = 2;
const CFStringRef VelmBezierCurve::kVersionKey = CFSTR("curveVersion");
const CFStringRef VelmBezierCurve::kIdKey = CFSTR("id");
const CFStringRef VelmBezierCurve::kSelectedControlPointsKey = CFSTR("selectedControlPoint");
const CFStringRef VelmBezierCurve::kControlPointCountKey = CFSTR("controlPointCount");
const CFStringRef VelmBezierCurve::kControlPointsKey = CFSTR("controlPoints");
const CFStringRef VelmBezierCurve::kControlPointXKey = CFSTR("controlPointX");
const CFStringRef VelmBezierCurve::kControlPointYKey = CFSTR("controlPointY");

namespace {

constexpr _VelmPointF kEmptySlot{-1.0f, -1.0f};
// Two curves agree when every coordinate and sample is within this.
constexpr float kTolerance = 1.0f / (1 << 22);

// floor(v + 0.5): halves go up, also below 0.
int RoundHalfUp(float v) { return static_cast<int>(std::floor(v + 0.5f)); }

// Rise over run; a vertical pair (two points at one x) counts as flat.
float Slope(const _VelmPointF& a, const _VelmPointF& b) {
  const float run = b.x - a.x;
  return run != 0.0f ? (b.y - a.y) / run : 0.0f;
}

}  // namespace

VelmBezierCurve::VelmBezierCurve(int id, int sampleCount, int controlPointCount)
    : fId(id),
      fSelectedControlPoint(0),
      fControlPointCount(std::max(controlPointCount, 1)),
      fSampleCount(std::max(sampleCount, 2)),
      fRange{0.0f, 0.0f, 1.0f, 1.0f} {
  reset();
  fFarDistance = 2.0f * static_cast<float>(fSampleCount);
  fPixelScale = static_cast<float>(fSampleCount) - 0.001f;
}

VelmBezierCurve::VelmBezierCurve(const VelmBezierCurve& other)
    : CBaseCore(),
      VelmPreset(),
      fId(other.fId),
      fSelectedControlPoint(other.fSelectedControlPoint),
      fControlPoints(other.fControlPoints),
      fSamples(other.fSamples),
      fControlPointCount(other.fControlPointCount),
      fSampleCount(other.fSampleCount),
      fRange{other.fRange[0], other.fRange[1], other.fRange[2], other.fRange[3]},
      fFarDistance(other.fFarDistance),
      fPixelScale(other.fPixelScale) {}

VelmBezierCurve& VelmBezierCurve::operator=(const VelmBezierCurve& other) {
  if (this == &other) return *this;
  fId = other.fId;
  fSelectedControlPoint = other.fSelectedControlPoint;
  fControlPoints = other.fControlPoints;
  fSamples = other.fSamples;
  fControlPointCount = other.fControlPointCount;
  fSampleCount = other.fSampleCount;
  std::copy(std::begin(other.fRange), std::end(other.fRange), std::begin(fRange));
  fFarDistance = other.fFarDistance;
  fPixelScale = other.fPixelScale;
  return *this;
}

VelmBezierCurve::~VelmBezierCurve() = default;

void VelmBezierCurve::deletePreset() { delete this; }

void VelmBezierCurve::reset() {
  const float last = static_cast<float>(fSampleCount - 1);
  fSamples.resize(static_cast<size_t>(fSampleCount));
  for (int k = 0; k < fSampleCount; ++k) fSamples[static_cast<size_t>(k)] = static_cast<float>(fSampleCount - 1 - k) / last;
  fControlPoints.assign(static_cast<size_t>(fControlPointCount), kEmptySlot);
  fControlPoints.back() = _VelmPointF{1.0f, 0.0f};
  fControlPoints.front() = _VelmPointF{0.0f, 1.0f};
  fSelectedControlPoint = 0;
}

int VelmBezierCurve::sampleIndex(float f) const { return RoundHalfUp(static_cast<float>(fSampleCount - 1) * f); }

void VelmBezierCurve::calculateCurve() {
  std::vector<int> active;
  for (size_t slot = 0; slot < fControlPoints.size(); ++slot) {
    if (isValidControlPoint(fControlPoints[slot])) active.push_back(static_cast<int>(slot));
  }
  if (active.empty()) return;

  const _VelmPointF first = fControlPoints[static_cast<size_t>(active.front())];
  const _VelmPointF last = fControlPoints[static_cast<size_t>(active.back())];
  const int firstIndex = std::clamp(sampleIndex(first.x), 0, fSampleCount);
  std::fill(fSamples.begin(), fSamples.begin() + firstIndex, first.y);
  const int lastIndex = std::clamp(sampleIndex(last.x), 0, fSampleCount);
  std::fill(fSamples.begin() + lastIndex, fSamples.end(), last.y);

  const int m = static_cast<int>(active.size());
  for (int k = 0; k + 1 < m; ++k) {
    plotCurve(active[static_cast<size_t>(std::max(k - 1, 0))], active[static_cast<size_t>(k)],
              active[static_cast<size_t>(k + 1)], active[static_cast<size_t>(std::min(k + 2, m - 1))]);
  }

  // Control points are met exactly.
  for (int slot : active) {
    const _VelmPointF p = fControlPoints[static_cast<size_t>(slot)];
    const int index = sampleIndex(p.x);
    if (index >= 0 && index < fSampleCount) fSamples[static_cast<size_t>(index)] = p.y;
  }
}

void VelmBezierCurve::plotCurve(int prev, int from, int to, int next) {
  if (!validSlot(prev) || !validSlot(from) || !validSlot(to) || !validSlot(next)) return;
  const _VelmPointF p0 = fControlPoints[static_cast<size_t>(prev)];
  const _VelmPointF p1 = fControlPoints[static_cast<size_t>(from)];
  const _VelmPointF p2 = fControlPoints[static_cast<size_t>(to)];
  const _VelmPointF p3 = fControlPoints[static_cast<size_t>(next)];
  const float w = p2.x - p1.x;

  // Inner handle heights: each follows the slope through the neighbours, at a third of
  // the width; an end segment puts its free handle halfway to the other one.
  float h1 = 0.0f;
  float h2 = 0.0f;
  const bool firstSegment = prev == from;
  const bool lastSegment = to == next;
  if (firstSegment && lastSegment) {
    h1 = p1.y + (p2.y - p1.y) / 3.0f;
    h2 = p1.y + 2.0f * (p2.y - p1.y) / 3.0f;
  } else if (firstSegment) {
    h2 = p2.y - Slope(p1, p3) * w / 3.0f;
    h1 = p1.y + (h2 - p1.y) * 0.5f;
  } else if (lastSegment) {
    h1 = p1.y + Slope(p0, p2) * w / 3.0f;
    h2 = p2.y + (h1 - p2.y) * 0.5f;
  } else {
    h1 = p1.y + Slope(p0, p2) * w / 3.0f;
    h2 = p2.y - Slope(p1, p3) * w / 3.0f;
  }

  const float span = static_cast<float>(fSampleCount - 1);
  const int count = RoundHalfUp(span * w);
  if (count < 0) return;
  const int start = sampleIndex(p1.x);
  for (int j = 0; j <= count; ++j) {
    const int index = start + j;
    if (index < 0) continue;
    if (index >= fSampleCount) break;
    // A zero-width segment has only its start.
    const float t = w != 0.0f ? static_cast<float>(j) / w / span : 0.0f;
    const float u = 1.0f - t;
    const float value = u * u * u * p1.y + 3.0f * u * u * t * h1 + 3.0f * u * t * t * h2 + t * t * t * p2.y;
    fSamples[static_cast<size_t>(index)] = std::clamp(value, 0.0f, 1.0f);
  }
}

void VelmBezierCurve::setControlPoint(int slot, _VelmPoint p) {
  if (!validSlot(slot)) return;
  fSelectedControlPoint = slot;
  fControlPoints[static_cast<size_t>(slot)] = convertPixelsToPercent(p);
}

void VelmBezierCurve::clearControlPoint(int slot) {
  if (validSlot(slot)) fControlPoints[static_cast<size_t>(slot)] = kEmptySlot;
}

void VelmBezierCurve::getControlPoints(std::vector<_VelmPointF>& out) const {
  if (&out != &fControlPoints) out = fControlPoints;
}

void VelmBezierCurve::setControlPoints(const std::vector<_VelmPointF>& points) {
  if (&points != &fControlPoints) fControlPoints = points;
}

void VelmBezierCurve::getSamples(std::vector<float>& out) const {
  if (&out == &fSamples) return;
  out.insert(out.end(), fSamples.begin(), fSamples.end());
}

void VelmBezierCurve::setSamples(const std::vector<float>& samples) {
  if (&samples != &fSamples) fSamples = samples;
}

float VelmBezierCurve::curveAt(int k) const {
  return k >= 0 && static_cast<size_t>(k) < fSamples.size() ? fSamples[static_cast<size_t>(k)] : 0.0f;
}

float VelmBezierCurve::curveAt(float f) const { return curveAt(curveIndex(f)); }

int VelmBezierCurve::curveIndex(float f) const { return sampleIndex(f); }

_VelmPointF VelmBezierCurve::pointAt(int slot) const {
  return validSlot(slot) ? fControlPoints[static_cast<size_t>(slot)] : kEmptySlot;
}

_VelmPointF VelmBezierCurve::pointAt(float f) const { return pointAt(pointIndex(f)); }

int VelmBezierCurve::pointIndex(float f) const {
  return RoundHalfUp(static_cast<float>(fControlPointCount - 1) * f);
}

_VelmPointF VelmBezierCurve::convertPixelsToPercent(_VelmPoint p) const {
  const float span = static_cast<float>(fSampleCount - 1);
  return _VelmPointF{static_cast<float>(p.x) / span, static_cast<float>(p.y) / span};
}

_VelmPoint VelmBezierCurve::convertPercentToPixels(_VelmPointF p) const {
  return _VelmPoint{static_cast<int32_t>(p.x * fPixelScale), static_cast<int32_t>(p.y * fPixelScale)};
}

int VelmBezierCurve::minControlPointX() const { return static_cast<int>(fRange[1] * fPixelScale); }

int VelmBezierCurve::maxControlPointX() const { return static_cast<int>(fRange[3] * fPixelScale); }

void VelmBezierCurve::getSamplePoints(std::vector<unsigned char>& out) const {
  out.clear();
  out.reserve(fSamples.size());
  for (float sample : fSamples) out.push_back(static_cast<unsigned char>(static_cast<int>(sample * fPixelScale)));
}

void VelmBezierCurve::getActiveControlPoints(std::vector<_VelmPoint>& out) const {
  out.clear();
  for (const _VelmPointF& p : fControlPoints) {
    if (isValidControlPoint(p)) out.push_back(convertPercentToPixels(p));
  }
}

int VelmBezierCurve::getClosestControlPoint(float xPixels) const {
  const float x = xPixels / static_cast<float>(fSampleCount - 1);
  float best = fFarDistance;
  int bestSlot = 0;
  for (size_t slot = 0; slot < fControlPoints.size(); ++slot) {
    const _VelmPointF& p = fControlPoints[slot];
    if (!isValidControlPoint(p)) continue;
    const float distance = std::fabs(x - p.x);
    if (distance < best) {
      best = distance;
      bestSlot = static_cast<int>(slot);
    }
  }
  if (best > 1.0f / (2.0f * static_cast<float>(fControlPointCount))) return pointIndex(x);
  return bestSlot;
}

bool VelmBezierCurve::operator==(const VelmBezierCurve& other) const {
  if (this == &other) return true;
  if (fId != other.fId || fSelectedControlPoint != other.fSelectedControlPoint ||
      fControlPointCount != other.fControlPointCount || fSampleCount != other.fSampleCount) {
    return false;
  }
  for (int i = 0; i < 4; ++i) {
    if (fRange[i] != other.fRange[i]) return false;
  }
  if (fFarDistance != other.fFarDistance || fPixelScale != other.fPixelScale) return false;
  if (fControlPoints.size() != other.fControlPoints.size()) return false;
  const size_t slots = std::min(fControlPoints.size(), static_cast<size_t>(fControlPointCount));
  for (size_t i = 0; i < slots; ++i) {
    if (!VelmFloatsEqual(fControlPoints[i].x, other.fControlPoints[i].x, kTolerance) ||
        !VelmFloatsEqual(fControlPoints[i].y, other.fControlPoints[i].y, kTolerance)) {
      return false;
    }
  }
  if (fSamples.size() != other.fSamples.size()) return false;
  for (size_t i = 0; i < fSamples.size(); ++i) {
    if (!VelmFloatsEqual(fSamples[i], other.fSamples[i], kTolerance)) return false;
  }
  return true;
}

void VelmBezierCurve::initWithPresetData(CFMutableDictionaryRef dict) {
  VelmPreset::initWithPresetData(dict);
  if (dict == nullptr) return;
  const VelmDictionary stored{static_cast<CFDictionaryRef>(dict)};
  fId = stored.getIntValue(kIdKey, 0);
  fSelectedControlPoint = stored.getIntValue(kSelectedControlPointsKey, 0);
  // A curve keeps at least one slot: a missing or smaller count keeps the current one.
  const int count = stored.getIntValue(kControlPointCountKey, 0);
  if (count >= 1) fControlPointCount = count;

  if (CFArrayRef points = stored.getArrayValue(kControlPointsKey)) {
    fControlPoints.resize(static_cast<size_t>(fControlPointCount), _VelmPointF{0.0f, 0.0f});
    const CFIndex n = std::min(CFArrayGetCount(points), static_cast<CFIndex>(fControlPointCount));
    for (CFIndex i = 0; i < n; ++i) {
      const void* element = CFArrayGetValueAtIndex(points, i);
      _VelmPointF p = kEmptySlot;
      if (element != nullptr && CFGetTypeID(element) == CFDictionaryGetTypeID()) {
        const VelmDictionary point{static_cast<CFDictionaryRef>(element)};
        p = _VelmPointF{point.getFloatValue(kControlPointXKey, -1.0f), point.getFloatValue(kControlPointYKey, -1.0f)};
      }
      fControlPoints[static_cast<size_t>(i)] = p;
    }
  }
  calculateCurve();
}

CFMutableDictionaryRef VelmBezierCurve::presetData() {
  CFMutableDictionaryRef dict = VelmPreset::presetData();
  if (dict == nullptr) return nullptr;
  VelmUtilsCFDictionarySetValueInt(dict, kVersionKey, kVersion);
  VelmUtilsCFDictionarySetValueInt(dict, kIdKey, fId);
  VelmUtilsCFDictionarySetValueInt(dict, kSelectedControlPointsKey, fSelectedControlPoint);
  VelmUtilsCFDictionarySetValueInt(dict, kControlPointCountKey, fControlPointCount);

  auto points = CFRef<CFMutableArrayRef>::Adopt(CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks));
  if (!points) return dict;
  for (const _VelmPointF& p : fControlPoints) {
    auto point = CFRef<CFMutableDictionaryRef>::Adopt(VelmUtilsCFDictionaryCreateMutable2());
    if (!point) return dict;
    VelmUtilsCFDictionarySetValueFloat(point.get(), kControlPointXKey, p.x);
    VelmUtilsCFDictionarySetValueFloat(point.get(), kControlPointYKey, p.y);
    CFArrayAppendValue(points.get(), point.get());
  }
  CFDictionarySetValue(dict, kControlPointsKey, points.get());
  return dict;
}
