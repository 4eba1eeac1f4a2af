#pragma once
// The root of the preset classes: one operation that a module's preset class may use to
// fill its preset data with its own defaults.
#include "VelmCoreExport.h"

class VELM_EXPORT VelmPresetModule {
 public:
  VelmPresetModule() = default;
  virtual ~VelmPresetModule();

  // Does nothing here.
  virtual void initializePresetData();
};
