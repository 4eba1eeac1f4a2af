#pragma once
// A tone curve: a fixed number of control-point slots in the unit square, joined by cubic
// Bezier segments and sampled into sampleCount values clamped to 0..1.
//
// A slot whose x is below 0 is empty and holds (-1, -1). y runs top-down: the neutral
// curve goes from (0, 1) to (1, 0) and its samples fall from 1 to 0. Editing slots leaves
// the samples alone until calculateCurve runs. The curve is also a preset: presetData and
// initWithPresetData write and read its slots beside the shared preset keys. Slot and
// sample indices out of range are ignored by the setters and read as an empty slot or 0.
// Not thread-safe.
#include <CoreFoundation/CoreFoundation.h>

#include <vector>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmCoreExport.h"
#include "VelmCore/VelmGeometryTypes.h"
#include "VelmCore/VelmPreset.h"

class VELM_EXPORT VelmBezierCurve : public CBaseCore, public VelmPreset {
 public:
  static const int kVersion;
  static const CFStringRef kVersionKey;
  static const CFStringRef kIdKey;
  static const CFStringRef kSelectedControlPointsKey;
  static const CFStringRef kControlPointCountKey;
  static const CFStringRef kControlPointsKey;
  static const CFStringRef kControlPointXKey;
  static const CFStringRef kControlPointYKey;

  // At least 2 samples and 1 slot are kept (smaller counts are raised to these).
  VelmBezierCurve(int id, int sampleCount, int controlPointCount);
  // Copies the curve, not the preset data: a copy starts with an empty preset
  // dictionary, and assignment keeps the target's.
  VelmBezierCurve(const VelmBezierCurve& other);
  VelmBezierCurve& operator=(const VelmBezierCurve& other);
  ~VelmBezierCurve() override;

  // Reads the shared preset keys, then the curve's own keys, and recomputes the samples.
  void initWithPresetData(CFMutableDictionaryRef dict) override;
  // Writes the curve's keys into the preset dictionary and returns it (borrowed).
  CFMutableDictionaryRef presetData() override;
  // Destroys the object at once, whatever its reference count.
  void deletePreset() override;

  // The neutral curve: samples from 1 down to 0, slot 0 = (0, 1), last slot = (1, 0).
  void reset();
  // Recomputes the samples from the active slots.
  void calculateCurve();
  // Draws the segment between slots from and to; prev and next give the handle slopes.
  void plotCurve(int prev, int from, int to, int next);

  int id() const { return fId; }
  void setId(int id) { fId = id; }
  int selectedControlPoint() const { return fSelectedControlPoint; }
  void setSelectedControlPoint(int slot) { fSelectedControlPoint = slot; }
  // Selects the slot and stores the pixel position p as unit coordinates.
  void setControlPoint(int slot, _VelmPoint p);
  void clearControlPoint(int slot);
  void getControlPoints(std::vector<_VelmPointF>& out) const;
  void setControlPoints(const std::vector<_VelmPointF>& points);
  int controlPointCount() const { return fControlPointCount; }
  int sampleCount() const { return fSampleCount; }
  int curvePointCount() const { return fSampleCount; }
  // Appends the samples to out (out is not emptied first).
  void getSamples(std::vector<float>& out) const;
  void setSamples(const std::vector<float>& samples);
  float curveAt(int k) const;
  float curveAt(float f) const;
  int curveIndex(float f) const;
  _VelmPointF pointAt(int slot) const;
  _VelmPointF pointAt(float f) const;
  int pointIndex(float f) const;
  bool isValidControlPoint(const _VelmPointF& p) const { return p.x >= 0.0f; }
  _VelmPointF convertPixelsToPercent(_VelmPoint p) const;
  _VelmPoint convertPercentToPixels(_VelmPointF p) const;
  int minControlPointX() const;
  int maxControlPointX() const;
  // Each sample in pixels, truncated, as a byte (out is emptied first).
  void getSamplePoints(std::vector<unsigned char>& out) const;
  // The active slots in pixels, truncated, in slot order (out is emptied first).
  void getActiveControlPoints(std::vector<_VelmPoint>& out) const;
  // The nearest active slot to xPixels, or the slot a new point at xPixels would take
  // when none lies within half a slot width.
  int getClosestControlPoint(float xPixels) const;

  bool operator==(const VelmBezierCurve& other) const;
  bool operator!=(const VelmBezierCurve& other) const { return !(*this == other); }

 private:
  bool validSlot(int slot) const { return slot >= 0 && static_cast<size_t>(slot) < fControlPoints.size(); }
  // round((sampleCount - 1) * f), halves up.
  int sampleIndex(float f) const;

  int fId;
  int fSelectedControlPoint;
  std::vector<_VelmPointF> fControlPoints;
  std::vector<float> fSamples;
  int fControlPointCount;
  int fSampleCount;
  float fRange[4];
  float fFarDistance;
  float fPixelScale;
};
