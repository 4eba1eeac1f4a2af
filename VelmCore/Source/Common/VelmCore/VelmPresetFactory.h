#pragma once
// Makes the preset objects of one module, so that the preset manager can load presets
// without knowing the module's preset class.
#include "VelmCoreExport.h"

class VelmPreset;

class VELM_EXPORT VelmPresetFactory {
 public:
  virtual ~VelmPresetFactory();
  // A new, empty preset owned by the caller (ended with its deletePreset), or null.
  virtual VelmPreset* createPreset() = 0;
};
