#include "VelmDataType.h"

#include <string.h>

namespace {

struct DataTypeInfo {
  const char* name;
  int size;
  bool isSigned;
  float defaultLow, defaultHigh;
  float extremeLow, extremeHigh;
};

// Indexed by the type code; row 0 is no type.
const DataTypeInfo kDataTypes[] = {
    {nullptr, 0, false, 0.0f, 0.0f, 0.0f, 0.0f},
    {"uint8", 1, false, 0.0f, 255.0f, 0.0f, 255.0f},
    {"uint16", 2, false, 0.0f, 65535.0f, 0.0f, 65535.0f},
    {"int16", 2, true, 0.0f, 32767.0f, -32768.0f, 32767.0f},
    {"int32", 4, true, -2.0f, 2147483648.0f, -2147483648.0f, 2147483648.0f},
    {"flt32", 4, true, 0.0f, 1.0f, -1.0e30f, 1.0e30f},
};

const DataTypeInfo& Info(VelmDataType type) { return kDataTypes[VelmDataTypeIsValid(type) ? type : 0]; }

}  // namespace

int VelmDataTypeSizeOf(VelmDataType type) { return Info(type).size; }

bool VelmDataTypeIsSigned(VelmDataType type) { return Info(type).isSigned; }

void VelmDefaultPixelValues(VelmDataType type, float& low, float& high) {
  low = Info(type).defaultLow;
  high = Info(type).defaultHigh;
}

void VelmExtremePixelValues(VelmDataType type, float& low, float& high) {
  low = Info(type).extremeLow;
  high = Info(type).extremeHigh;
}

const char* VelmDataTypeName(VelmDataType type) { return Info(type).name; }

void VelmDataTypeEncode(VelmDataType type, char* text, int length) {
  const char* name = Info(type).name;
  if (name == nullptr || text == nullptr || length < 1) return;
  const size_t n = strlen(name);
  const size_t room = static_cast<size_t>(length);
  memcpy(text, name, n < room ? n : room);
  if (n < room) memset(text + n, 0, room - n);
}

VelmDataType VelmDataTypeDecode(const char* text) {
  if (text == nullptr) return kVelmDataTypeNone;
  for (int code = kVelmDataTypeUInt8; code <= kVelmDataTypeFlt32; ++code)
    if (strcmp(text, kDataTypes[code].name) == 0) return static_cast<VelmDataType>(code);
  return kVelmDataTypeNone;
}
