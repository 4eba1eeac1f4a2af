/*
 * Boxes numbers and booleans as runtime objects. Each of the sixteen CFNumberType codes maps
 * through kTypeInfo to one of six fixed-width canonical types. A __CFNumber keeps only a 64-bit
 * integer or a double, plus that canonical type. CFNumberCreate reads the caller's bytes at the
 * canonical width, and CFNumberGetValue converts the stored value to any requested type through
 * the Store helpers, which write a result and report whether it was exact. Comparison and hashing
 * go by mathematical value, so 3 and 3.0 are equal and hash alike, while booleans and the infinity
 * and NaN numbers are static singletons.
 */
#include "CFNumber.h"

#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "CFCollections.h"
#include "CFRuntime.h"

namespace {

struct TypeInfo {
  CFNumberType canonical;  // the fixed-width type the value is kept as
  // Byte width of the canonical type; CFNumberGetByteSize reads it using the stored type as index.
  CFIndex size;
  bool isFloat;
};

// Indexed by CFNumberType; entry 0 marks an invalid type.
constexpr TypeInfo kTypeInfo[] = {
    {static_cast<CFNumberType>(0), 0, false},
    {kCFNumberSInt8Type, 1, false},   {kCFNumberSInt16Type, 2, false}, {kCFNumberSInt32Type, 4, false},
    {kCFNumberSInt64Type, 8, false},  {kCFNumberFloat32Type, 4, true}, {kCFNumberFloat64Type, 8, true},
    {kCFNumberSInt8Type, 1, false},   {kCFNumberSInt16Type, 2, false}, {kCFNumberSInt32Type, 4, false},
    {kCFNumberSInt64Type, 8, false},  {kCFNumberSInt64Type, 8, false}, {kCFNumberFloat32Type, 4, true},
    {kCFNumberFloat64Type, 8, true},  {kCFNumberSInt64Type, 8, false}, {kCFNumberSInt64Type, 8, false},
    {kCFNumberFloat64Type, 8, true},
};
// kCFNumberLongType maps to the 8-byte SInt64 entry, so this stops the build where long is
// narrower, where CFNumberCreate would read 8 bytes from a 4-byte long.
static_assert(sizeof(long) == 8, "kCFNumberLongType is kept as SInt64");

// Only codes 1 through kCFNumberMaxType pass, so entry 0 is never returned and the canonical field
// of the result is always one of the six fixed-width codes.
const TypeInfo* InfoFor(CFNumberType type) {
  if (type < kCFNumberSInt8Type || type > kCFNumberMaxType) return nullptr;
  return &kTypeInfo[type];
}

// 2^63 as an exact double: the first value above INT64_MAX and the negation of INT64_MIN.
constexpr double kTwoTo63 = 9223372036854775808.0;

// The real as an integer when it is integral and fits in 64 bits.
bool RealIsInteger(double value, int64_t* out) {
  // Written so that NaN fails the range test, since every NaN comparison is false. The bounds
  // admit exactly the doubles that convert to int64_t without overflow: 3.0 gives 3, while 2.5,
  // 2^63 and infinity are rejected.
  if (!(value >= -kTwoTo63 && value < kTwoTo63) || std::trunc(value) != value) return false;
  *out = static_cast<int64_t>(value);
  return true;
}

template <class T>
CFComparisonResult Order(T a, T b) {
  // Uses only operator<, so a NaN operand would give kCFCompareEqualTo; Compare deals with NaN
  // before calling it for doubles.
  return a < b ? kCFCompareLessThan : (b < a ? kCFCompareGreaterThan : kCFCompareEqualTo);
}

}  // namespace

struct __CFBoolean : cf::Object {
  explicit __CFBoolean(bool v) : cf::Object(cf::kTypeBoolean), value(v) { immortal = true; }
  CFHashCode Hash() const override { return value ? 1 : 0; }
  CFStringRef CopyDescription() const override { return cf::CreateStringFromUTF8(value ? "true" : "false"); }
  const bool value;
};

// A number keeps either a 64-bit integer or a double; Float32 values widen exactly.
struct __CFNumber : cf::Object {
  // The integer form; canonicalType must already be canonical, as CFNumberCreate passes
  // info->canonical.
  __CFNumber(CFNumberType canonicalType, int64_t value)
      : cf::Object(cf::kTypeNumber), type(canonicalType), isFloat(false), integer(value) {}
  __CFNumber(CFNumberType canonicalType, double value)
      : cf::Object(cf::kTypeNumber), type(canonicalType), isFloat(true), real(value) {}

  // A total order: NaN equals NaN and is below every other number; integers and
  // reals compare by exact value.
  CFComparisonResult Compare(const __CFNumber& other) const {
    if (!isFloat && !other.isFloat) return Order(integer, other.integer);
    if (isFloat && other.isFloat) {
      // NaN maps to false and every other value to true, so NaN sorts below every real and two
      // NaNs compare equal.
      if (std::isnan(real) || std::isnan(other.real)) return Order(!std::isnan(real), !std::isnan(other.real));
      return Order(real, other.real);
    }
    // A real on the left is handled by swapping the operands and negating the answer, which relies
    // on kCFCompareLessThan and kCFCompareGreaterThan being negatives of each other.
    if (isFloat) {
      const CFComparisonResult reversed = other.Compare(*this);
      return static_cast<CFComparisonResult>(-reversed);
    }
    // This is the integer, other the real.
    const double d = other.real;
    // NaN is below every number, so the integer is the greater.
    if (std::isnan(d)) return kCFCompareGreaterThan;
    // Reals outside [-2^63, 2^63) lie beyond every int64_t; these checks also keep the cast of
    // whole below in range.
    if (d >= kTwoTo63) return kCFCompareLessThan;
    if (d < -kTwoTo63) return kCFCompareGreaterThan;
    const double whole = std::trunc(d);
    const CFComparisonResult byWhole = Order(integer, static_cast<int64_t>(whole));
    if (byWhole != kCFCompareEqualTo) return byWhole;
    // When the integer parts tie, the sign of the dropped fraction decides. Integer 3 against 3.5:
    // whole is 3, and Order(0.0, 0.5) gives less, so 3 < 3.5. Integer -3 against -3.5: trunc gives
    // -3, and Order(0.0, -0.5) gives greater.
    return Order(0.0, d - whole);
  }

  bool Equal(const cf::Object& other) const override {
    // Equality follows Compare, so 0, 0.0 and -0.0 are equal and NaN equals NaN.
    return Compare(static_cast<const __CFNumber&>(other)) == kCFCompareEqualTo;
  }

  // Equal numbers hash alike: an integral real hashes as the integer.
  CFHashCode Hash() const override {
    if (!isFloat) return static_cast<CFHashCode>(integer);
    int64_t whole = 0;
    // Integral reals in int64_t range take the integer's hash, so 3.0 hashes as 3 and -0.0 as 0,
    // which keeps Hash consistent with Equal.
    if (RealIsInteger(real, &whole)) return static_cast<CFHashCode>(whole);
    // All NaNs compare equal, so every NaN bit pattern gets this one hash.
    if (std::isnan(real)) return 0x7ff8000000000000ULL;
    uint64_t bits = 0;
    std::memcpy(&bits, &real, sizeof bits);
    return cf::MixHash(bits);
  }

  CFStringRef CopyDescription() const override {
    char text[64];
    // %.17g prints enough significant digits to read the same double back; 64 bytes hold that text
    // or any int64_t.
    if (isFloat)
      std::snprintf(text, sizeof text, "%.17g", real);
    else
      std::snprintf(text, sizeof text, "%" PRId64, integer);
    return cf::CreateStringFromUTF8(text);
  }

  // The canonical code, which also indexes kTypeInfo.
  const CFNumberType type;
  // Selects which of integer and real holds the value; the other stays 0.
  const bool isFloat;
  int64_t integer = 0;
  double real = 0;
};

namespace {
__CFBoolean gTrue(true);
__CFBoolean gFalse(false);

struct ImmortalNumber : __CFNumber {
  explicit ImmortalNumber(double value) : __CFNumber(kCFNumberFloat64Type, value) { immortal = true; }
};
ImmortalNumber gPositiveInfinity(HUGE_VAL);
ImmortalNumber gNegativeInfinity(-HUGE_VAL);
ImmortalNumber gNaN(NAN);

const __CFNumber* AsNumber(CFTypeRef ref) { return cf::As<__CFNumber>(ref, cf::kTypeNumber); }

template <class T>
bool StoreInteger(int64_t value, void* out) {
  // The narrowing keeps the low bits, and the bytes are written even when the value does not fit;
  // the round trip reports the loss, e.g. 300 as int8_t stores 44 and returns false.
  const T narrowed = static_cast<T>(value);
  std::memcpy(out, &narrowed, sizeof narrowed);
  return static_cast<int64_t>(narrowed) == value;
}

template <class T>
bool StoreTruncatedReal(double value, void* out) {
  // kMin is -2^(bits-1), e.g. -128 for int8_t with kLimit 128; both are exact doubles even for
  // int64_t.
  constexpr double kMin = static_cast<double>(INT64_C(-1) << (8 * sizeof(T) - 1));
  constexpr double kLimit = -kMin;  // first value above the range
  T result = 0;
  bool exact = false;
  // NaN stores 0 and reports inexact.
  if (std::isnan(value)) {
    result = 0;
  } else {
    const double whole = std::trunc(value);
    // Out-of-range values clamp and report false: 200.0 as int8_t stores 127, and -1e30 stores
    // -128.
    if (whole < kMin) {
      result = std::numeric_limits<T>::min();
    } else if (whole >= kLimit) {
      result = std::numeric_limits<T>::max();
    } else {
      result = static_cast<T>(whole);
      // Truncates toward zero: 2.7 stores 2 and -2.7 stores -2, both inexact, while -128.0 stores
      // -128 exactly.
      exact = whole == value;
    }
  }
  std::memcpy(out, &result, sizeof result);
  return exact;
}

bool StoreFloat64(const __CFNumber& number, void* out) {
  double result = number.real;
  bool exact = true;
  if (!number.isFloat) {
    result = static_cast<double>(number.integer);
    // INT64_MAX rounds up to 2^63 as a double, and the bound keeps the cast back in range. The
    // round trip catches lost low bits, e.g. 2^53+1 becomes 2^53 and reports false.
    exact = result < kTwoTo63 && static_cast<int64_t>(result) == number.integer;
  }
  std::memcpy(out, &result, sizeof result);
  return exact;
}

bool StoreFloat32(const __CFNumber& number, void* out) {
  float result = 0;
  bool exact = true;
  if (!number.isFloat) {
    result = static_cast<float>(number.integer);
    // Same test at float precision: 2^24+1 becomes 2^24 and reports false.
    exact = result < static_cast<float>(kTwoTo63) && static_cast<int64_t>(result) == number.integer;
  } else if (std::isfinite(number.real) && std::fabs(number.real) > FLT_MAX) {
    result = number.real > 0 ? HUGE_VALF : -HUGE_VALF;
    exact = false;
  } else {
    result = static_cast<float>(number.real);
    // NaN never equals itself, so it is counted as exact here; 0.1 is inexact because the float
    // differs from the double.
    exact = std::isnan(number.real) || static_cast<double>(result) == number.real;
  }
  std::memcpy(out, &result, sizeof result);
  return exact;
}

}  // namespace

const CFBooleanRef kCFBooleanTrue = &gTrue;
const CFBooleanRef kCFBooleanFalse = &gFalse;
const CFNumberRef kCFNumberPositiveInfinity = &gPositiveInfinity;
const CFNumberRef kCFNumberNegativeInfinity = &gNegativeInfinity;
const CFNumberRef kCFNumberNaN = &gNaN;

CFTypeID CFBooleanGetTypeID(void) { return cf::kTypeBoolean; }

Boolean CFBooleanGetValue(CFBooleanRef boolean) {
  const __CFBoolean* b = cf::As<__CFBoolean>(boolean, cf::kTypeBoolean);
  return b != nullptr && b->value;
}

CFTypeID CFNumberGetTypeID(void) { return cf::kTypeNumber; }

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType theType, const void* valuePtr) {
  const TypeInfo* info = InfoFor(theType);
  // A null valuePtr or a code outside 1..kCFNumberMaxType yields NULL; the allocator is ignored.
  if (info == nullptr || valuePtr == nullptr) return nullptr;
  // valuePtr must hold at least the canonical size, read with memcpy so no alignment is needed:
  // kCFNumberIntType reads 4 bytes, kCFNumberCGFloatType 8.
  switch (info->canonical) {
    case kCFNumberSInt8Type: {
      int8_t v;
      std::memcpy(&v, valuePtr, sizeof v);
      return new __CFNumber(info->canonical, int64_t{v});
    }
    case kCFNumberSInt16Type: {
      int16_t v;
      std::memcpy(&v, valuePtr, sizeof v);
      return new __CFNumber(info->canonical, int64_t{v});
    }
    case kCFNumberSInt32Type: {
      int32_t v;
      std::memcpy(&v, valuePtr, sizeof v);
      return new __CFNumber(info->canonical, int64_t{v});
    }
    case kCFNumberSInt64Type: {
      int64_t v;
      std::memcpy(&v, valuePtr, sizeof v);
      return new __CFNumber(info->canonical, v);
    }
    case kCFNumberFloat32Type: {
      float v;
      std::memcpy(&v, valuePtr, sizeof v);
      return new __CFNumber(info->canonical, double{v});
    }
    // Only kCFNumberFloat64Type reaches here, because canonical is one of six codes.
    default: {
      double v;
      std::memcpy(&v, valuePtr, sizeof v);
      return new __CFNumber(info->canonical, v);
    }
  }
}

CFNumberType CFNumberGetType(CFNumberRef number) {
  const __CFNumber* n = AsNumber(number);
  // Returns the canonical code, not the one passed at creation: a number made with
  // kCFNumberIntType reports kCFNumberSInt32Type. Non-numbers give 0.
  return n == nullptr ? static_cast<CFNumberType>(0) : n->type;
}

CFIndex CFNumberGetByteSize(CFNumberRef number) {
  const __CFNumber* n = AsNumber(number);
  return n == nullptr ? 0 : kTypeInfo[n->type].size;
}

Boolean CFNumberIsFloatType(CFNumberRef number) {
  const __CFNumber* n = AsNumber(number);
  return n != nullptr && n->isFloat;
}

Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr) {
  const __CFNumber* n = AsNumber(number);
  const TypeInfo* info = InfoFor(theType);
  if (n == nullptr || info == nullptr || valuePtr == nullptr) return false;
  // Dispatch is on the requested type's canonical form, so kCFNumberCFIndexType converts as
  // SInt64. valuePtr is written even when FALSE is returned.
  switch (info->canonical) {
    case kCFNumberFloat64Type:
      return StoreFloat64(*n, valuePtr);
    case kCFNumberFloat32Type:
      return StoreFloat32(*n, valuePtr);
    case kCFNumberSInt8Type:
      return n->isFloat ? StoreTruncatedReal<int8_t>(n->real, valuePtr) : StoreInteger<int8_t>(n->integer, valuePtr);
    case kCFNumberSInt16Type:
      return n->isFloat ? StoreTruncatedReal<int16_t>(n->real, valuePtr)
                        : StoreInteger<int16_t>(n->integer, valuePtr);
    case kCFNumberSInt32Type:
      return n->isFloat ? StoreTruncatedReal<int32_t>(n->real, valuePtr)
                        : StoreInteger<int32_t>(n->integer, valuePtr);
    default:
      return n->isFloat ? StoreTruncatedReal<int64_t>(n->real, valuePtr)
                        : StoreInteger<int64_t>(n->integer, valuePtr);
  }
}

CFComparisonResult CFNumberCompare(CFNumberRef number, CFNumberRef otherNumber, void*) {
  const __CFNumber* a = AsNumber(number);
  const __CFNumber* b = AsNumber(otherNumber);
  // A missing or non-number operand sorts below any number, and two of them compare equal; the
  // context is ignored.
  if (a == nullptr || b == nullptr) return Order(a != nullptr, b != nullptr);
  return a->Compare(*b);
}
