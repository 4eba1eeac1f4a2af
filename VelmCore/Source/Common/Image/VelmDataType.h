#pragma once
// Sample data types of the processing images: their names (the tokens of raw-dump file
// names), sample sizes, signedness and value ranges. Any value outside 1..5, 0 included,
// is no type: size 0, unsigned, ranges (0, 0), no name.
#include <stdint.h>

#include "VelmCore/VelmCoreExport.h"

enum VelmDataType : int32_t {
  kVelmDataTypeNone = 0,
  kVelmDataTypeUInt8 = 1,   // "uint8"
  kVelmDataTypeUInt16 = 2,  // "uint16"
  kVelmDataTypeInt16 = 3,   // "int16"
  kVelmDataTypeInt32 = 4,   // "int32"
  kVelmDataTypeFlt32 = 5    // "flt32"
};

// True for the five types.
inline bool VelmDataTypeIsValid(VelmDataType type) { return type >= kVelmDataTypeUInt8 && type <= kVelmDataTypeFlt32; }

// Bytes per sample; 0 for no type.
VELM_EXPORT int VelmDataTypeSizeOf(VelmDataType type);
VELM_EXPORT bool VelmDataTypeIsSigned(VelmDataType type);
// The range a new buffer of the type records; both outputs are always written.
VELM_EXPORT void VelmDefaultPixelValues(VelmDataType type, float& low, float& high);
// Copies the name with the semantics of a bounded string copy of length bytes: the rest is
// filled with NUL bytes, and a name of length characters or more is left unterminated.
// Nothing is written for no type or a length below 1.
VELM_EXPORT void VelmDataTypeEncode(VelmDataType type, char* text, int length);
// The type whose name equals text exactly (case-sensitive); 0 when none does.
VELM_EXPORT VelmDataType VelmDataTypeDecode(const char* text);

// Internal: the widest range a sample of the type is taken to hold.
void VelmExtremePixelValues(VelmDataType type, float& low, float& high);
// Internal: the name, or null for no type.
const char* VelmDataTypeName(VelmDataType type);

// The type code of a sample type; 0 for any other.
template <typename T>
inline constexpr VelmDataType kVelmDataTypeOf = kVelmDataTypeNone;
template <>
inline constexpr VelmDataType kVelmDataTypeOf<unsigned char> = kVelmDataTypeUInt8;
template <>
inline constexpr VelmDataType kVelmDataTypeOf<unsigned short> = kVelmDataTypeUInt16;
template <>
inline constexpr VelmDataType kVelmDataTypeOf<short> = kVelmDataTypeInt16;
template <>
inline constexpr VelmDataType kVelmDataTypeOf<int> = kVelmDataTypeInt32;
template <>
inline constexpr VelmDataType kVelmDataTypeOf<float> = kVelmDataTypeFlt32;

// Calls visit with a null pointer of the type's sample type and answers true; false for no
// type.
template <typename Visit>
bool VelmVisitDataType(VelmDataType type, Visit&& visit) {
  switch (type) {
    case kVelmDataTypeUInt8: visit(static_cast<unsigned char*>(nullptr)); return true;
    case kVelmDataTypeUInt16: visit(static_cast<unsigned short*>(nullptr)); return true;
    case kVelmDataTypeInt16: visit(static_cast<short*>(nullptr)); return true;
    case kVelmDataTypeInt32: visit(static_cast<int*>(nullptr)); return true;
    case kVelmDataTypeFlt32: visit(static_cast<float*>(nullptr)); return true;
    default: return false;
  }
}
