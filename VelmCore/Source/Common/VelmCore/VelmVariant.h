#pragma once
// One value of any of 22 kinds: numbers, geometry values, a colour, a string, a string
// list, an integer vector, or a reference-counted object.
//
// Every value lives in the variant's own heap copy; an object is held by one reference.
// Accessors do not check the kind: test it first. They answer a reference into that
// heap copy, which stays writable through a const variant (as through a smart pointer).
// No locking: one variant is used by one thread at a time.
#include <stdint.h>

#include <deque>
#include <vector>

#include "VelmColor.h"
#include "VelmCoreExport.h"
#include "VelmGeometryTypes.h"
#include "VelmString.h"

class CBaseCore;

class VELM_EXPORT VelmVariant {
 public:
  enum Kind : uint32_t {
    kEmpty = 0,
    kUInt8 = 1,
    kUInt16 = 2,
    kInt16 = 3,
    kUInt32 = 4,
    kInt32 = 5,
    kInt64 = 6,
    kFloat = 7,
    kDouble = 8,
    kBool = 9,
    kVelmPoint = 10,
    kVelmPointF = 11,
    kVelmSize = 12,
    kVelmSizeF = 13,
    kVelmRect = 14,
    kVelmRectF = 15,
    kVelmOrientation = 16,
    kVelmPreviewScene = 17,
    kColor = 18,
    kString = 19,
    kStringList = 20,
    kIntVector = 21,
    kObjectPtr = 22
  };

  VelmVariant();
  VelmVariant(uint8_t value);
  VelmVariant(uint16_t value);
  VelmVariant(int16_t value);
  VelmVariant(uint32_t value);
  VelmVariant(int32_t value);
  VelmVariant(int64_t value);
  VelmVariant(float value);
  VelmVariant(double value);
  VelmVariant(bool value);
  VelmVariant(const _VelmPoint& value);
  VelmVariant(const _VelmPointF& value);
  VelmVariant(const _VelmSize& value);
  VelmVariant(const _VelmSizeF& value);
  VelmVariant(const _VelmRect& value);
  VelmVariant(const _VelmRectF& value);
  VelmVariant(const VelmOrientation& value);
  VelmVariant(const VelmPreviewScene& value);
  VelmVariant(const VelmColor& value);
  VelmVariant(const VelmString& value);
  VelmVariant(const std::deque<VelmString>& value);
  VelmVariant(const std::vector<int32_t>& value);
  // Takes one reference on object; null is held as null.
  VelmVariant(CBaseCore* object);
  // Any other pointer (C text, a CoreFoundation object) would silently become a
  // boolean: make a VelmString first.
  VelmVariant(const void*) = delete;
  VelmVariant(const VelmVariant& other);
  virtual ~VelmVariant();

  uint32_t kind() const { return fKind; }

  virtual bool isEmpty() const;
  virtual bool isUInt8() const;
  virtual bool isUInt16() const;
  virtual bool isInt16() const;
  virtual bool isUInt32() const;
  virtual bool isInt32() const;
  virtual bool isInt64() const;
  virtual bool isFloat() const;
  virtual bool isDouble() const;
  virtual bool isBool() const;
  virtual bool isVelmPoint() const;
  virtual bool isVelmPointF() const;
  virtual bool isVelmSize() const;
  virtual bool isVelmSizeF() const;
  virtual bool isVelmRect() const;
  virtual bool isVelmRectF() const;
  virtual bool isVelmOrientation() const;
  virtual bool isVelmPreviewScene() const;
  virtual bool isColor() const;
  virtual bool isString() const;
  virtual bool isStringList() const;
  virtual bool isIntVector() const;
  virtual bool isObjectPtr() const;

  virtual uint8_t& uint8Value() const;
  virtual uint16_t& uint16Value() const;
  virtual int16_t& int16Value() const;
  virtual uint32_t& uint32Value() const;
  virtual int32_t& int32Value() const;
  virtual int64_t& int64Value() const;
  virtual float& floatValue() const;
  virtual double& doubleValue() const;
  virtual bool& boolValue() const;
  virtual _VelmPoint& velmPointValue() const;
  virtual _VelmPointF& velmPointFValue() const;
  virtual _VelmSize& velmSizeValue() const;
  virtual _VelmSizeF& velmSizeFValue() const;
  virtual _VelmRect& velmRectValue() const;
  virtual _VelmRectF& velmRectFValue() const;
  virtual VelmOrientation& velmOrientationValue() const;
  virtual VelmPreviewScene& velmPreviewSceneValue() const;
  virtual VelmColor& colorValue() const;
  virtual VelmString& stringValue() const;
  virtual std::deque<VelmString>& stringListValue() const;
  virtual std::vector<int32_t>& intVectorValue() const;
  // The held object, not retained for the caller.
  virtual CBaseCore* objectPtrValue() const;

  // Assignment to itself does nothing; otherwise the held value is freed and this
  // variant takes its own copy of other's (a new reference for an object).
  virtual VelmVariant& operator=(const VelmVariant& other);
  // Frees the held value (releases an object) and leaves the variant empty.
  virtual void clear();

  // Each replaces the held value (freed first) by a copy of value and sets the kind.
  virtual void createUInt8(const uint8_t& value);
  virtual void createUInt16(const uint16_t& value);
  virtual void createInt16(const int16_t& value);
  virtual void createUInt32(const uint32_t& value);
  virtual void createInt32(const int32_t& value);
  virtual void createInt64(const int64_t& value);
  virtual void createFloat(const float& value);
  virtual void createDouble(const double& value);
  virtual void createBool(const bool& value);
  virtual void createVelmPoint(const _VelmPoint& value);
  virtual void createVelmPointF(const _VelmPointF& value);
  virtual void createVelmSize(const _VelmSize& value);
  virtual void createVelmSizeF(const _VelmSizeF& value);
  virtual void createVelmRect(const _VelmRect& value);
  virtual void createVelmRectF(const _VelmRectF& value);
  virtual void createVelmOrientation(const VelmOrientation& value);
  virtual void createVelmPreviewScene(const VelmPreviewScene& value);
  virtual void createVelmColor(const VelmColor& value);
  virtual void createVelmString(const VelmString& value);
  virtual void createVelmStringList(const std::deque<VelmString>& value);
  virtual void createIntVector(const std::vector<int32_t>& value);
  virtual void createObjectPtr(CBaseCore* object);

  // Forgets the held value without freeing it and leaves the variant empty; the value's
  // owner is then whoever took it (through the accessor) before.
  virtual void reset();

 private:
  template <class T>
  void Store(Kind kind, const T& value);
  template <class T>
  T& As() const {
    return *static_cast<T*>(fValue);
  }

  uint32_t fKind = kEmpty;
  void* fValue = nullptr;
};
