#pragma once
// An RGBA colour kept in a preset-data dictionary, so that it is written to and read from
// preset files directly.
//
// Components are plain integers, normally 0 to 255, stored unclamped under "red",
// "green", "blue" and "alpha" (absent: 0, 0, 0 and 255). The float accessors divide by
// 255. Not thread-safe.
#include <CoreFoundation/CoreFoundation.h>

#include "VelmCoreExport.h"
#include "VelmGeometryTypes.h"

class VelmPresetData;

class VELM_EXPORT VelmColor {
 public:
  // Reads as (0, 0, 0, 255).
  VelmColor();
  VelmColor(int r, int g, int b, int a);
  VelmColor(const VelmColor& other);
  virtual ~VelmColor();

  // True while the colour has its data (always after construction).
  virtual bool isValid() const;
  // Sets (0, 0, 0, 255).
  virtual void clear();

  virtual int red() const;
  virtual int green() const;
  virtual int blue() const;
  virtual int alpha() const;
  virtual float redF() const;
  virtual float greenF() const;
  virtual float blueF() const;
  virtual float alphaF() const;
  // (redF, greenF, blueF).
  virtual _VelmVec3F rgbF() const;

  virtual void setRed(int red);
  virtual void setGreen(int green);
  virtual void setBlue(int blue);
  virtual void setAlpha(int alpha);
  virtual void setRgb(int r, int g, int b, int a);

  virtual VelmColor& operator=(const VelmColor& other);
  virtual bool operator==(const VelmColor& other) const;
  virtual bool operator!=(const VelmColor& other) const;

  // Reads the four components (with their defaults) from dict; dict is not kept.
  virtual void initWithPresetData(CFMutableDictionaryRef dict);
  // Marks the form version ("qColorVersion" = 1) and answers the colour's own
  // dictionary, borrowed.
  virtual CFMutableDictionaryRef presetData();
  // Deletes the colour; only for a colour made with new.
  virtual void deletePreset();

 private:
  VelmPresetData* fData;
};
