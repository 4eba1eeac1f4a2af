#pragma once
// Carries an untyped pointer where a CBaseCore object is expected (in a variant, or in a
// container with CBaseCore callbacks). The pointer is never freed by the container.
#include "CBaseCore.h"
#include "VelmCoreExport.h"

class VELM_EXPORT VelmVariantPointerContainer : public CBaseCore {
 public:
  explicit VelmVariantPointerContainer(void* pointer);
  // A new object (count 1) holding the same pointer.
  VelmVariantPointerContainer(const VelmVariantPointerContainer& other);
  // Copies the pointer only; the count stays.
  VelmVariantPointerContainer& operator=(const VelmVariantPointerContainer& other);
  ~VelmVariantPointerContainer() override;

  void* value() const { return fPointer; }
  void setValue(void* pointer) { fPointer = pointer; }

 private:
  void* fPointer;
};
