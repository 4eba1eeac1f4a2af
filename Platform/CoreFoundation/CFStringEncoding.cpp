// Conversions between strings and bytes in the supported encodings.
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <unordered_map>

#include "CFData.h"
#include "CFString.h"
#include "CFStringObject.h"

namespace cf {
namespace {

// Marks a byte with no Unicode mapping in toUnicode; decoding such a byte fails and it is left out
// of fromUnicode.
constexpr char16_t kUnmapped = 0xFFFF;

// A single-byte encoding as a table in both directions.
struct ByteTable {
  std::array<char16_t, 256> toUnicode{};
  std::unordered_map<char16_t, uint8_t> fromUnicode;

  // Builds the reverse map. Walking from 255 down means that when two bytes decode to the same
  // character, the lowest byte is the one kept for encoding.
  void Index() {
    for (int b = 255; b >= 0; --b)
      if (toUnicode[b] != kUnmapped) fromUnicode[toUnicode[b]] = static_cast<uint8_t>(b);
  }
};

// Bytes below limit decode to the same code point, and the rest stay unmapped. With limit 0x80,
// decoding 0xE9 fails and encoding U+00E9 finds no byte.
ByteTable MakeLatin1Table(int limit) {
  ByteTable table;
  for (int b = 0; b < 256; ++b) table.toUnicode[b] = b < limit ? static_cast<char16_t>(b) : kUnmapped;
  table.Index();
  return table;
}

// Reads an ICU converter's mapping byte by byte; bytes it cannot map stay unmapped.
ByteTable MakeICUTable(const char* converterName) {
  ByteTable table;
  // Starts with every byte unmapped, so if ICU cannot open the converter no byte decodes and no
  // character encodes.
  table.toUnicode.fill(kUnmapped);
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(converterName, &status);
  if (U_FAILURE(status)) return table;
  // The STOP callback makes an unmappable byte an error instead of a substitution character, so
  // that byte stays unmapped.
  ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  for (int b = 0; b < 256 && U_SUCCESS(status); ++b) {
    const char byte = static_cast<char>(b);
    UChar out[4];
    UErrorCode convStatus = U_ZERO_ERROR;
    // Resets before each byte so no converter state carries over from the previous one.
    ucnv_reset(converter);
    int32_t n = ucnv_toUChars(converter, out, 4, &byte, 1, &convStatus);
    // Only bytes that decode to exactly one UTF-16 unit enter the table.
    if (U_SUCCESS(convStatus) && n == 1) table.toUnicode[b] = out[0];
  }
  ucnv_close(converter);
  table.Index();
  return table;
}

// The table of a single-byte encoding, or nullptr when the encoding is not one.
const ByteTable* TableFor(CFStringEncoding encoding) {
  // Each table is a function-local static, built once on first use of its encoding and shared
  // afterwards.
  switch (encoding) {
    case kCFStringEncodingASCII: {
      static const ByteTable table = MakeLatin1Table(0x80);
      return &table;
    }
    case kCFStringEncodingISOLatin1: {
      static const ByteTable table = MakeLatin1Table(0x100);
      return &table;
    }
    case kCFStringEncodingWindowsLatin1: {
      static const ByteTable table = MakeICUTable("windows-1252");
      return &table;
    }
    case kCFStringEncodingMacRoman: {
      static const ByteTable table = MakeICUTable("macintosh");
      return &table;
    }
    default:
      return nullptr;
  }
}

enum class Order { Big, Little };
constexpr Order kHostOrder = std::endian::native == std::endian::little ? Order::Little : Order::Big;

// A Unicode encoding form: code unit size, byte order, and whether a BOM is read and written.
struct UnicodeForm {
  int unitSize;
  Order order;
  bool usesBOM;
};

// Because kCFStringEncodingUnicode has the same value as kCFStringEncodingUTF16, it also gets the
// host-order form with a byte-order mark.
bool UnicodeFormFor(CFStringEncoding encoding, UnicodeForm* form) {
  switch (encoding) {
    case kCFStringEncodingUTF16: *form = {2, kHostOrder, true}; return true;
    case kCFStringEncodingUTF16BE: *form = {2, Order::Big, false}; return true;
    case kCFStringEncodingUTF16LE: *form = {2, Order::Little, false}; return true;
    case kCFStringEncodingUTF32: *form = {4, kHostOrder, true}; return true;
    case kCFStringEncodingUTF32BE: *form = {4, Order::Big, false}; return true;
    case kCFStringEncodingUTF32LE: *form = {4, Order::Little, false}; return true;
    default: return false;
  }
}

// Assembles size bytes into one value. For example, bytes FE FF read as 0xFEFF in big-endian order
// and 0xFFFE in little-endian order.
uint32_t ReadUnit(const unsigned char* p, int size, Order order) {
  uint32_t value = 0;
  for (int i = 0; i < size; ++i) {
    const int shift = order == Order::Big ? 8 * (size - 1 - i) : 8 * i;
    value |= static_cast<uint32_t>(p[i]) << shift;
  }
  return value;
}

// Inverse of ReadUnit: writes the low size bytes of value in the given order.
void WriteUnit(uint32_t value, int size, Order order, UInt8* out) {
  for (int i = 0; i < size; ++i) {
    const int shift = order == Order::Big ? 8 * (size - 1 - i) : 8 * i;
    out[i] = static_cast<UInt8>(value >> shift);
  }
}

bool DecodeUnicode(std::string_view bytes, const UnicodeForm& form, bool external, std::u16string* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t size = bytes.size();
  // A byte count that is not a multiple of the unit size fails; for example, 3 bytes of UTF-16.
  if (size % static_cast<size_t>(form.unitSize) != 0) return false;
  Order order = form.order;
  if (form.usesBOM) {
    // A BOM sets the order and is dropped; without one, external text is big-endian.
    if (!external) order = kHostOrder;
    else order = Order::Big;
    if (size >= static_cast<size_t>(form.unitSize)) {
      if (ReadUnit(p, form.unitSize, Order::Big) == 0xFEFF) {
        order = Order::Big;
        p += form.unitSize, size -= static_cast<size_t>(form.unitSize);
      } else if (ReadUnit(p, form.unitSize, Order::Little) == 0xFEFF) {
        order = Order::Little;
        p += form.unitSize, size -= static_cast<size_t>(form.unitSize);
      }
    }
  }
  out->clear();
  out->reserve(size / static_cast<size_t>(form.unitSize));
  for (size_t i = 0; i < size; i += static_cast<size_t>(form.unitSize)) {
    const uint32_t unit = ReadUnit(p + i, form.unitSize, order);
    if (form.unitSize == 2) {
      // UTF-16 units are copied as they are, so lone surrogates survive decoding.
      out->push_back(static_cast<char16_t>(unit));
    } else {
      // A UTF-32 value beyond U+10FFFF or in the surrogate range fails the whole decode; other
      // values become one or two UTF-16 units.
      if (unit > 0x10FFFF || IsSurrogate(unit)) return false;
      AppendUTF16(*out, unit);
    }
  }
  return true;
}

// The bytes of one character (a code point, or a lone surrogate) in an encoding; 0 when
// it cannot be represented.
int EncodeOne(uint32_t c, bool loneSurrogate, CFStringEncoding encoding, const ByteTable* table,
              const UnicodeForm* form, UInt8 out[8]) {
  if (table != nullptr) {
    // Single-byte tables hold only basic-plane characters, so any code point above 0xFFFF has no
    // byte.
    if (c > 0xFFFF) return 0;
    auto found = table->fromUnicode.find(static_cast<char16_t>(c));
    if (found == table->fromUnicode.end()) return 0;
    out[0] = found->second;
    return 1;
  }
  if (form != nullptr) {
    if (form->unitSize == 4) {
      // UTF-32 refuses a lone surrogate, while the UTF-16 path below writes one out unchanged as a
      // single unit.
      if (loneSurrogate) return 0;
      WriteUnit(c, 4, form->order, out);
      return 4;
    }
    if (c >= 0x10000) {
      // Splits the code point into a pair. For U+1F600, subtracting 0x10000 leaves 0xF600, which
      // gives high unit 0xD83D and low unit 0xDE00.
      WriteUnit(0xD800 + ((c - 0x10000) >> 10), 2, form->order, out);
      WriteUnit(0xDC00 + ((c - 0x10000) & 0x3FF), 2, form->order, out + 2);
      return 4;
    }
    WriteUnit(c, 2, form->order, out);
    return 2;
  }
  // UTF-8 also refuses a lone surrogate; any encoding not handled above yields 0 bytes.
  if (encoding == kCFStringEncodingUTF8) {
    if (loneSurrogate) return 0;
    return EncodeUTF8(c, out);
  }
  return 0;
}

// Supported means UTF-8, one of the single-byte tables, or a Unicode form.
bool IsSupported(CFStringEncoding encoding) {
  UnicodeForm form;
  return encoding == kCFStringEncodingUTF8 || TableFor(encoding) != nullptr || UnicodeFormFor(encoding, &form);
}

}  // namespace

bool DecodeBytes(std::string_view bytes, CFStringEncoding encoding, bool isExternalRepresentation,
                 std::u16string* out) {
  if (encoding == kCFStringEncodingUTF8) {
    // A UTF-8 BOM is dropped from an external representation.
    if (isExternalRepresentation && bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    bool ok = false;
    *out = UTF8ToUTF16(bytes, &ok);
    return ok;
  }
  UnicodeForm form;
  if (UnicodeFormFor(encoding, &form)) return DecodeUnicode(bytes, form, isExternalRepresentation, out);
  const ByteTable* table = TableFor(encoding);
  if (table == nullptr) return false;
  out->clear();
  out->reserve(bytes.size());
  // Single-byte decoding fails as a whole at the first unmapped byte rather than substituting.
  for (char byte : bytes) {
    const char16_t c = table->toUnicode[static_cast<unsigned char>(byte)];
    if (c == kUnmapped) return false;
    out->push_back(c);
  }
  return true;
}

// Converts one code point at a time and returns the UTF-16 units consumed, so a surrogate pair
// counts as 2; usedBufLen receives the bytes produced. With a NULL buffer it only measures and
// ignores maxBufLen. An unsupported encoding converts nothing and reports 0 bytes.
CFIndex EncodeChars(std::u16string_view chars, CFStringEncoding encoding, UInt8 lossByte,
                    bool isExternalRepresentation, UInt8* buffer, CFIndex maxBufLen, CFIndex* usedBufLen) {
  CFIndex used = 0;
  size_t i = 0;
  const ByteTable* table = TableFor(encoding);
  UnicodeForm formStorage;
  const UnicodeForm* form = UnicodeFormFor(encoding, &formStorage) ? &formStorage : nullptr;
  if (table != nullptr || form != nullptr || encoding == kCFStringEncodingUTF8) {
    UInt8 bytes[8];
    bool room = true;
    // Only external output in the host-order Unicode forms starts with a mark. The mark is written
    // in the form's own order, which tells a reader the byte order.
    if (isExternalRepresentation && form != nullptr && form->usesBOM) {
      const int n = EncodeOne(0xFEFF, false, encoding, table, form, bytes);
      room = buffer == nullptr || n <= maxBufLen;  // not even the BOM fits: nothing is converted
      if (room && buffer != nullptr) std::memcpy(buffer, bytes, static_cast<size_t>(n));
      if (room) used = n;
    }
    while (room && i < chars.size()) {
      size_t units = 1;
      const uint32_t c = CodePointAt(chars, i, &units);
      const bool lone = IsSurrogate(c);
      int n = EncodeOne(c, lone, encoding, table, form, bytes);
      if (n == 0) {
        // lossByte 0 stops at the first character that cannot be encoded, leaving i there so
        // callers can see the conversion fell short.
        if (lossByte == 0) break;
        // In a Unicode form the loss byte becomes a whole code unit of that value; for example,
        // '?' in UTF-16LE is 3F 00. In other encodings it is written as one raw byte.
        if (form != nullptr) {
          n = EncodeOne(lossByte, false, encoding, table, form, bytes);
        } else {
          bytes[0] = lossByte;
          n = 1;
        }
      }
      // A character is converted whole or not at all: a pair is never split.
      if (buffer != nullptr) {
        // For example, with 2 bytes left and a 3-byte UTF-8 character next, the loop ends and that
        // character is not counted.
        if (n > maxBufLen - used) break;
        std::memcpy(buffer + used, bytes, static_cast<size_t>(n));
      }
      used += n;
      i += units;
    }
  }
  if (usedBufLen != nullptr) *usedBufLen = used;
  return static_cast<CFIndex>(i);
}

}  // namespace cf

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex numBytes, CFStringEncoding encoding,
                                    Boolean isExternalRepresentation) {
  // Rejects a negative count and NULL bytes with a positive count; NULL with zero decodes an empty
  // byte run.
  if (numBytes < 0 || (bytes == nullptr && numBytes > 0)) return nullptr;
  std::string_view text(reinterpret_cast<const char*>(bytes), static_cast<size_t>(numBytes));
  std::u16string chars;
  if (!cf::DecodeBytes(text, encoding, isExternalRepresentation, &chars)) return nullptr;
  return cf::CreateString(std::move(chars));
}

CFIndex CFStringGetBytes(CFStringRef theString, CFRange range, CFStringEncoding encoding, UInt8 lossByte,
                         Boolean isExternalRepresentation, UInt8* buffer, CFIndex maxBufLen, CFIndex* usedBufLen) {
  std::u16string_view chars = cf::Chars(theString);
  // A non-string, a range outside the text, or a negative capacity with a buffer converts nothing
  // and reports 0 bytes.
  if (cf::AsString(theString) == nullptr || !cf::RangeInside(range, chars.size()) ||
      (buffer != nullptr && maxBufLen < 0)) {
    if (usedBufLen != nullptr) *usedBufLen = 0;
    return 0;
  }
  return cf::EncodeChars(chars.substr(static_cast<size_t>(range.location), static_cast<size_t>(range.length)),
                         encoding, lossByte, isExternalRepresentation, buffer, maxBufLen, usedBufLen);
}

Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize, CFStringEncoding encoding) {
  if (buffer == nullptr || bufferSize <= 0) return false;
  buffer[0] = 0;
  if (cf::AsString(theString) == nullptr || !cf::IsSupported(encoding)) return false;
  std::u16string_view chars = cf::Chars(theString);
  // The terminator is one code unit of the encoding.
  cf::UnicodeForm form;
  const CFIndex terminator = cf::UnicodeFormFor(encoding, &form) ? form.unitSize : 1;
  if (bufferSize < terminator) return false;
  CFIndex used = 0;
  // Converts into bufferSize minus the terminator with lossByte 0, so a character the encoding
  // lacks, or too little room, leaves the text unfinished. For example, abc in UTF-8 needs
  // bufferSize 4; with 3, only two characters fit and the call fails.
  const CFIndex converted = cf::EncodeChars(chars, encoding, 0, false, reinterpret_cast<UInt8*>(buffer),
                                            bufferSize - terminator, &used);
  if (static_cast<size_t>(converted) != chars.size()) {
    // On failure the start of the buffer is zeroed, so it reads as an empty string.
    std::memset(buffer, 0, static_cast<size_t>(std::min(terminator, bufferSize)));
    return false;
  }
  // Writes terminator zero bytes right after the text, for example two zero bytes for UTF-16.
  std::memset(buffer + used, 0, static_cast<size_t>(terminator));
  return true;
}

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding) {
  if (length < 0) return kCFNotFound;
  CFIndex perUnit = 0;
  cf::UnicodeForm form;
  if (encoding == kCFStringEncodingUTF8) {
    perUnit = 3;  // a pair of units takes 4 bytes, a single unit at most 3
  } else if (cf::UnicodeFormFor(encoding, &form)) {
    perUnit = form.unitSize;
  } else if (cf::TableFor(encoding) != nullptr) {
    perUnit = 1;
  } else {
    return kCFNotFound;
  }
  // Rejects any length whose product with perUnit would come within 8 of INTPTR_MAX, so the result
  // and small additions such as the NUL byte cannot overflow.
  if (length > (INTPTR_MAX - 8) / perUnit) return kCFNotFound;
  return length * perUnit;
}

CFStringEncoding CFStringGetSystemEncoding(void) { return kCFStringEncodingUTF8; }

CFStringEncoding CFStringGetFastestEncoding(CFStringRef theString) {
  for (char16_t c : cf::Chars(theString))
    if (c >= 0x80) return kCFStringEncodingUnicode;
  return kCFStringEncodingASCII;
}

CFStringEncoding CFStringGetSmallestEncoding(CFStringRef theString) {
  std::u16string_view chars = cf::Chars(theString);
  char16_t widest = 0;
  for (char16_t c : chars) widest = std::max(widest, c);
  if (widest < 0x80) return kCFStringEncodingASCII;
  if (widest < 0x100) return kCFStringEncodingISOLatin1;
  CFIndex utf8 = 0;
  // Measures the UTF-8 size with '?' as the loss byte, so a lone surrogate counts one byte instead
  // of ending the count. The size is weighed against two bytes per unit; three units at U+4E00
  // take 9 UTF-8 bytes against 6, so the result is UTF-16.
  cf::EncodeChars(chars, kCFStringEncodingUTF8, '?', false, nullptr, 0, &utf8);
  return utf8 <= static_cast<CFIndex>(chars.size() * 2) ? kCFStringEncodingUTF8 : kCFStringEncodingUnicode;
}

CFDataRef CFStringCreateExternalRepresentation(CFAllocatorRef, CFStringRef theString, CFStringEncoding encoding,
                                               UInt8 lossByte) {
  if (cf::AsString(theString) == nullptr || !cf::IsSupported(encoding)) return nullptr;
  std::u16string_view chars = cf::Chars(theString);
  CFIndex size = 0;
  // The first pass measures with a NULL buffer. If it stops short, some character could not be
  // encoded with this lossByte and the result is NULL. The second pass fills a buffer of exactly
  // the measured size.
  if (static_cast<size_t>(cf::EncodeChars(chars, encoding, lossByte, true, nullptr, 0, &size)) != chars.size())
    return nullptr;
  std::string bytes(static_cast<size_t>(size), '\0');
  cf::EncodeChars(chars, encoding, lossByte, true, reinterpret_cast<UInt8*>(bytes.data()), size, &size);
  return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), size);
}

CFStringRef CFStringCreateFromExternalRepresentation(CFAllocatorRef, CFDataRef data, CFStringEncoding encoding) {
  if (data == nullptr) return nullptr;
  return CFStringCreateWithBytes(nullptr, CFDataGetBytePtr(data), CFDataGetLength(data), encoding, true);
}

CFIndex CFStringGetMaximumSizeOfFileSystemRepresentation(CFStringRef string) {
  if (cf::AsString(string) == nullptr) return kCFNotFound;
  const CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(string), kCFStringEncodingUTF8);
  // Passes kCFNotFound through unchanged; otherwise adds one byte for the NUL.
  return size < 0 ? size : size + 1;
}

// File names are UTF-8 bytes taken as they are: no normalisation either way.
Boolean CFStringGetFileSystemRepresentation(CFStringRef string, char* buffer, CFIndex maxBufLen) {
  return CFStringGetCString(string, buffer, maxBufLen, kCFStringEncodingUTF8);
}

CFStringRef CFStringCreateWithFileSystemRepresentation(CFAllocatorRef, const char* buffer) {
  return CFStringCreateWithCString(nullptr, buffer, kCFStringEncodingUTF8);
}
