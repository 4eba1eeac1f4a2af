#include "VelmVariantPointerContainer.h"

VelmVariantPointerContainer::VelmVariantPointerContainer(void* pointer) : fPointer(pointer) {}

VelmVariantPointerContainer::VelmVariantPointerContainer(const VelmVariantPointerContainer& other)
    : CBaseCore(), fPointer(other.fPointer) {}

VelmVariantPointerContainer& VelmVariantPointerContainer::operator=(const VelmVariantPointerContainer& other) {
  fPointer = other.fPointer;
  return *this;
}

VelmVariantPointerContainer::~VelmVariantPointerContainer() = default;
