#include "LogFormatUTF8.h"

#include <charconv>
#include <cstring>
#include <vector>

#include "CBaseLoggerFile.h"

namespace {

bool IsHighSurrogate(UniChar c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLowSurrogate(UniChar c) { return c >= 0xDC00 && c < 0xE000; }

// Length of text when it is valid UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF), else kLogFormatNotPlain.
size_t ValidUTF8Length(const char* text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  const auto* begin = p;
  while (*p != 0) {
    const unsigned c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int extra = 0;
    unsigned value = 0;
    unsigned min = 0;
    if ((c & 0xE0) == 0xC0) {
      extra = 1, min = 0x80, value = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, min = 0x800, value = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, min = 0x10000, value = c & 0x07;
    } else {
      return kLogFormatNotPlain;
    }
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) return kLogFormatNotPlain;  // also stops at the terminator
      value = (value << 6) | (p[i] & 0x3F);
    }
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return kLogFormatNotPlain;
    p += extra + 1;
  }
  return static_cast<size_t>(p - begin);
}

// Writes into the caller's buffer; every call answers false when the piece does not fit
// or cannot be written on its own.
class Writer {
 public:
  Writer(char* out, size_t capacity) : fStart(out), fPut(out), fEnd(out + capacity) {}

  size_t Length() const { return static_cast<size_t>(fPut - fStart); }

  bool Bytes(const char* bytes, size_t length) {
    if (static_cast<size_t>(fEnd - fPut) < length) return false;
    std::memcpy(fPut, bytes, length);
    fPut += length;
    return true;
  }

  // A piece of UTF-16 converts alone as it would inside the whole message when it
  // neither starts with the second half of a surrogate pair nor ends with the first half.
  bool Units(const UniChar* units, size_t length) {
    if (length == 0) return true;
    if (IsLowSurrogate(units[0]) || IsHighSurrogate(units[length - 1])) return false;
    if (static_cast<size_t>(fEnd - fPut) / 3 < length) return false;
    fPut += CBaseLoggerFile::EncodeUTF8(units, length, fPut);
    return true;
  }

  template <class T>
  bool Integer(T value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return Bytes(digits, static_cast<size_t>(result.ptr - digits));
  }

  bool Text(const char* text) {
    if (text == nullptr) return Bytes("(null)", 6);
    const size_t length = ValidUTF8Length(text);
    return length != kLogFormatNotPlain && Bytes(text, length);
  }

  bool Object(const void* value) {
    if (value == nullptr) return Bytes("(null)", 6);
    if (CFGetTypeID(value) != CFStringGetTypeID()) return false;  // described by its type
    auto text = static_cast<CFStringRef>(value);
    const CFIndex length = CFStringGetLength(text);
    if (length <= 0) return true;
    const UniChar* units = CFStringGetCharactersPtr(text);
    if (units != nullptr) return Units(units, static_cast<size_t>(length));
    std::vector<UniChar> copy(static_cast<size_t>(length));
    CFStringGetCharacters(text, CFRangeMake(0, length), copy.data());
    return Units(copy.data(), copy.size());
  }

 private:
  char* fStart;
  char* fPut;
  char* fEnd;
};

// Writes the conversion at format[at] (just after '%'); the index after it, or 0 when the
// conversion is not a plain one or does not fit.
size_t Convert(Writer& out, const UniChar* format, size_t length, size_t at, va_list* arguments) {
  int longs = 0;
  while (at < length && format[at] == 'l' && longs < 2) ++longs, ++at;
  if (at >= length) return 0;
  bool written = false;
  switch (format[at]) {
    case '%':
      written = longs == 0 && out.Bytes("%", 1);
      break;
    case 'd':
    case 'i':
      if (longs == 0) written = out.Integer(va_arg(*arguments, int));
      else if (longs == 1) written = out.Integer(va_arg(*arguments, long));
      else written = out.Integer(va_arg(*arguments, long long));
      break;
    case 'u':
      if (longs == 0) written = out.Integer(va_arg(*arguments, unsigned));
      else if (longs == 1) written = out.Integer(va_arg(*arguments, unsigned long));
      else written = out.Integer(va_arg(*arguments, unsigned long long));
      break;
    case 's':
      written = longs == 0 && out.Text(va_arg(*arguments, const char*));
      break;
    case '@':
      written = longs == 0 && out.Object(va_arg(*arguments, const void*));
      break;
    default:
      break;
  }
  return written ? at + 1 : 0;
}

size_t Format(char* out, size_t capacity, const UniChar* units, size_t length, va_list* arguments) {
  Writer writer(out, capacity);
  size_t literal = 0;  // where the current piece of literal text starts
  for (size_t i = 0; i < length; ++i) {
    const UniChar c = units[i];
    if (c == '%') {
      const size_t next = Convert(writer, units, length, i + 1, arguments);
      if (next == 0) return kLogFormatNotPlain;
      literal = next;
      i = next - 1;
    } else if (c < 0x80) {
      const char byte = static_cast<char>(c);
      if (!writer.Bytes(&byte, 1)) return kLogFormatNotPlain;
    } else {
      // The rest of this piece goes whole, so that its ends can be checked.
      size_t end = i + 1;
      while (end < length && units[end] != '%') ++end;
      if (IsLowSurrogate(units[literal])) return kLogFormatNotPlain;
      if (!writer.Units(units + i, end - i)) return kLogFormatNotPlain;
      i = end - 1;
    }
  }
  return writer.Length();
}

}  // namespace

size_t LogFormatUTF8(char* out, size_t capacity, CFStringRef format, va_list arguments) {
  if (format == nullptr || CFGetTypeID(format) != CFStringGetTypeID()) return kLogFormatNotPlain;
  const size_t length = static_cast<size_t>(CFStringGetLength(format));
  const UniChar* units = CFStringGetCharactersPtr(format);
  std::vector<UniChar> copy;
  if (units == nullptr && length > 0) {
    copy.resize(length);
    CFStringGetCharacters(format, CFRangeMake(0, static_cast<CFIndex>(length)), copy.data());
    units = copy.data();
  }
  va_list args;
  va_copy(args, arguments);
  const size_t written = Format(out, capacity, units, length, &args);
  va_end(args);
  return written;
}
