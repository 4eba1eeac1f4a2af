/*
 * Table-driven tests of the VelmDataType helpers: size, signedness, default pixel range, encoding
 * a name into a fixed-width field padded with NUL bytes, and exact decoding. Codes without a name
 * (0, 6 and -1) report size 0, unsigned and a range of 0..0, and encode nothing.
 */
#include "Image/VelmDataType.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct TypeCase {
  int code;
  const char* name;
  int size;
  bool isSigned;
  float low, high;
};

// Each row gives the code, its name (or none), its size in bytes, whether it is signed, and its
// default low and high pixel values.
const TypeCase kTypes[] = {
    {0, nullptr, 0, false, 0.0f, 0.0f},
    {1, "uint8", 1, false, 0.0f, 255.0f},
    {2, "uint16", 2, false, 0.0f, 65535.0f},
    {3, "int16", 2, true, 0.0f, 32767.0f},
    {4, "int32", 4, true, -2.0f, 2147483648.0f},
    {5, "flt32", 4, true, 0.0f, 1.0f},
    {6, nullptr, 0, false, 0.0f, 0.0f},
    {-1, nullptr, 0, false, 0.0f, 0.0f},
};

TEST(VelmDataType, SizesSignsRangesAndNamesFollowTheTable) {
  for (const TypeCase& c : kTypes) {
    SCOPED_TRACE(c.code);
    const auto type = static_cast<VelmDataType>(c.code);
    EXPECT_EQ(VelmDataTypeSizeOf(type), c.size);
    EXPECT_EQ(VelmDataTypeIsSigned(type), c.isSigned);
    // Both values start at 99, so the check shows that even codes with no name overwrite them with
    // 0.
    float low = 99.0f, high = 99.0f;
    VelmDefaultPixelValues(type, low, high);
    EXPECT_EQ(low, c.low);
    EXPECT_EQ(high, c.high);
    // Twelve bytes filled with '#', so any write past the length of 10 would show.
    char text[12];
    memset(text, '#', sizeof text);
    VelmDataTypeEncode(type, text, 10);
    if (c.name == nullptr) {
      EXPECT_EQ(text[0], '#') << "nothing is written for no type";
    } else {
      EXPECT_STREQ(text, c.name);
      for (size_t i = strlen(c.name); i < 10; ++i) EXPECT_EQ(text[i], '\0') << "padded with NUL bytes";
      EXPECT_EQ(text[10], '#') << "no byte beyond the length";
      EXPECT_EQ(VelmDataTypeDecode(c.name), type);
    }
  }
}

TEST(VelmDataType, EncodeIsABoundedCopyAndDecodeIsExact) {
  char text[4] = {'#', '#', '#', '#'};
  // With a length of 3, only "uin" is copied and no terminator is written.
  VelmDataTypeEncode(kVelmDataTypeUInt16, text, 3);
  EXPECT_EQ(std::string(text, 4), "uin#") << "three bytes, no terminator";
  char none[10];
  memset(none, '#', sizeof none);
  VelmDataTypeEncode(static_cast<VelmDataType>(7), none, 10);
  // Neither an unknown code nor a length of 0 writes any byte.
  VelmDataTypeEncode(kVelmDataTypeUInt8, none, 0);
  EXPECT_EQ(std::string(none, 10), "##########");

  const struct {
    const char* text;
    int code;
  } decodes[] = {{"flt32", 5}, {"FLT32", 0}, {"flt32 ", 0}, {" flt32", 0}, {"flt3", 0}, {"", 0}, {"int8", 0}};
  for (const auto& d : decodes) EXPECT_EQ(VelmDataTypeDecode(d.text), d.code) << "'" << d.text << "'";
  EXPECT_EQ(VelmDataTypeDecode(nullptr), kVelmDataTypeNone);
}

}  // namespace
