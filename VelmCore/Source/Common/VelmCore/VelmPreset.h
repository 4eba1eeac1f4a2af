#pragma once
// The abstract base of every preset: a named, saved set of settings of one module.
//
// A preset owns one VelmPresetData dictionary. The keys every preset shares ("presetName",
// "author", "description", "isFactoryPreset", "sortOrder", "free", "properties") have
// typed accessors here; a module's preset class adds its own keys to the same dictionary
// and frees itself in deletePreset. A stored dictionary may carry the shared keys nested
// under "presetCommonData"; initWithPresetData reads both forms. Not thread-safe.
#include <CoreFoundation/CoreFoundation.h>

#include "VelmCoreExport.h"
#include "VelmErrorStatus.h"
#include "VelmGeometryTypes.h"
#include "VelmPresetData.h"
#include "VelmPresetModule.h"
#include "VelmString.h"

// The image handle of the image engine.
class CImageRec;
typedef CImageRec __VelmImage;

class VELM_EXPORT VelmPreset : public VelmPresetModule {
 public:
  VelmPreset();
  VelmPreset(const VelmPreset&) = delete;
  VelmPreset& operator=(const VelmPreset&) = delete;
  ~VelmPreset() override;

  // Merges the shared keys of dict (or of its "presetCommonData" sub-dictionary) into
  // this preset's data: strings when present, flags only when true, numbers only when
  // not 0. Keys dict lacks keep their values. A module's override calls this first.
  virtual void initWithPresetData(CFMutableDictionaryRef dict);
  // The dictionary to save; the base answers its own preset data, borrowed.
  virtual CFMutableDictionaryRef presetData();
  // Answers 1025: the base applies nothing.
  virtual VelmErrorStatus applyToImage(__VelmImage* source, __VelmImage* destination, int flags, __VelmImage* mask,
                                       __VelmImage* scratch, _VelmRect rect, int options);
  // Frees the preset object; the only way presets handed out by the preset manager end.
  virtual void deletePreset() = 0;
  virtual bool isFactoryPreset() const;
  // Stores this preset's own data dictionary (retained, not copied) under
  // "presetCommonData" in dict.
  virtual void addModuleData(CFMutableDictionaryRef dict);
  // Parses a property list and reads it with initWithPresetData; 1002 (logged) when the
  // data does not parse or its top level is not a dictionary.
  virtual VelmErrorStatus initWithPresetRawData(CFDataRef data);

  VelmString name() const;
  void setName(const VelmString& name);
  VelmString author() const;
  void setAuthor(const VelmString& author);
  VelmString description() const;
  void setDescription(const VelmString& description);
  void setFactoryPreset(bool factory);
  int customSortOrder() const;
  void setCustomSortOrder(int order);
  bool freePreset() const;
  void setFreePreset(bool free);
  int properties() const;
  void setProperties(int properties);

 private:
  VelmPresetData* fPresetData;
};
