#include "VelmVariant.h"

#include "CBaseCore.h"

#include <type_traits>

namespace {

using StringList = std::deque<VelmString>;
using IntVector = std::vector<int32_t>;

template <class T>
void Free(void* value) {
  delete static_cast<T*>(value);
}

// The stored object carries the reference createObjectPtr took.
void ReleaseObject(void* value) { CoreRef<CBaseCore>::Adopt(static_cast<CBaseCore*>(value)); }

// How the value of each kind is freed, indexed by kind.
void (*const kFree[])(void*) = {
    nullptr,                    Free<uint8_t>,          Free<uint16_t>,        Free<int16_t>,
    Free<uint32_t>,             Free<int32_t>,          Free<int64_t>,         Free<float>,
    Free<double>,               Free<bool>,             Free<_VelmPoint>,      Free<_VelmPointF>,
    Free<_VelmSize>,            Free<_VelmSizeF>,       Free<_VelmRect>,       Free<_VelmRectF>,
    Free<VelmOrientation>,      Free<VelmPreviewScene>, Free<VelmColor>,       Free<VelmString>,
    Free<StringList>,           Free<IntVector>,        ReleaseObject};
static_assert(sizeof(kFree) / sizeof(kFree[0]) == VelmVariant::kObjectPtr + 1, "one entry per kind");

// Numbers are passed by value, structured values by constant reference.
template <class T>
using Param = std::conditional_t<std::is_arithmetic_v<T>, T, const T&>;

}  // namespace

// Kind, value type, test, accessor and copy operation of every kind but the object.
#define VELM_VARIANT_VALUE_KINDS(X)                                                          \
  X(kUInt8, uint8_t, isUInt8, uint8Value, createUInt8)                                       \
  X(kUInt16, uint16_t, isUInt16, uint16Value, createUInt16)                                  \
  X(kInt16, int16_t, isInt16, int16Value, createInt16)                                       \
  X(kUInt32, uint32_t, isUInt32, uint32Value, createUInt32)                                  \
  X(kInt32, int32_t, isInt32, int32Value, createInt32)                                       \
  X(kInt64, int64_t, isInt64, int64Value, createInt64)                                       \
  X(kFloat, float, isFloat, floatValue, createFloat)                                         \
  X(kDouble, double, isDouble, doubleValue, createDouble)                                    \
  X(kBool, bool, isBool, boolValue, createBool)                                              \
  X(kVelmPoint, _VelmPoint, isVelmPoint, velmPointValue, createVelmPoint)                    \
  X(kVelmPointF, _VelmPointF, isVelmPointF, velmPointFValue, createVelmPointF)               \
  X(kVelmSize, _VelmSize, isVelmSize, velmSizeValue, createVelmSize)                         \
  X(kVelmSizeF, _VelmSizeF, isVelmSizeF, velmSizeFValue, createVelmSizeF)                    \
  X(kVelmRect, _VelmRect, isVelmRect, velmRectValue, createVelmRect)                         \
  X(kVelmRectF, _VelmRectF, isVelmRectF, velmRectFValue, createVelmRectF)                    \
  X(kVelmOrientation, VelmOrientation, isVelmOrientation, velmOrientationValue,              \
    createVelmOrientation)                                                                   \
  X(kVelmPreviewScene, VelmPreviewScene, isVelmPreviewScene, velmPreviewSceneValue,          \
    createVelmPreviewScene)                                                                  \
  X(kColor, VelmColor, isColor, colorValue, createVelmColor)                                 \
  X(kString, VelmString, isString, stringValue, createVelmString)                            \
  X(kStringList, StringList, isStringList, stringListValue, createVelmStringList)            \
  X(kIntVector, IntVector, isIntVector, intVectorValue, createIntVector)

#define VELM_VARIANT_DEFINE(kindName, Type, test, accessor, create)     \
  VelmVariant::VelmVariant(Param<Type> value) { create(value); }        \
  bool VelmVariant::test() const { return fKind == kindName; }          \
  Type& VelmVariant::accessor() const { return As<Type>(); }            \
  void VelmVariant::create(const Type& value) { Store(kindName, value); }

#define VELM_VARIANT_COPY(kindName, Type, test, accessor, create) \
  case kindName:                                                  \
    create(other.accessor());                                     \
    break;

VELM_VARIANT_VALUE_KINDS(VELM_VARIANT_DEFINE)

template <class T>
void VelmVariant::Store(Kind kind, const T& value) {
  // The copy is made before the old value goes: value may live inside it.
  T* copy = new T(value);
  clear();
  fValue = copy;
  fKind = kind;
}

VelmVariant::VelmVariant() = default;

VelmVariant::VelmVariant(CBaseCore* object) { createObjectPtr(object); }

VelmVariant::VelmVariant(const VelmVariant& other) { *this = other; }

VelmVariant::~VelmVariant() { clear(); }

bool VelmVariant::isEmpty() const { return fKind == kEmpty; }

bool VelmVariant::isObjectPtr() const { return fKind == kObjectPtr; }

CBaseCore* VelmVariant::objectPtrValue() const { return static_cast<CBaseCore*>(fValue); }

void VelmVariant::createObjectPtr(CBaseCore* object) {
  CoreRef<CBaseCore> held(object);
  clear();
  fValue = held.release();
  fKind = kObjectPtr;
}

VelmVariant& VelmVariant::operator=(const VelmVariant& other) {
  if (this == &other) return *this;
  switch (other.fKind) {
    VELM_VARIANT_VALUE_KINDS(VELM_VARIANT_COPY)
    case kObjectPtr:
      createObjectPtr(other.objectPtrValue());
      break;
    default:
      clear();
      break;
  }
  return *this;
}

void VelmVariant::clear() {
  if (fKind != kEmpty && fKind <= kObjectPtr) kFree[fKind](fValue);
  reset();
}

void VelmVariant::reset() {
  fKind = kEmpty;
  fValue = nullptr;
}
