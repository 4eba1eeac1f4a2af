// printf-style formatting into strings, with "%@" for CoreFoundation objects.
#include <locale.h>
#include <sys/types.h>
#include <wchar.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "CFRef.h"
#include "CFString.h"
#include "CFStringObject.h"

namespace cf {
namespace {

// How an argument is read from the argument list.
enum class ArgKind : uint8_t { Unknown, Int, Long, LongLong, IntMax, Size, PtrDiff, Double, LongDouble, Pointer, WInt };

// Holds one argument as read from the list; Read fills the member that matches its ArgKind, and
// the emitters read that same member back.
union ArgValue {
  int i;
  long l;
  long long ll;
  intmax_t im;
  size_t z;
  ptrdiff_t t;
  double d;
  long double ld;
  const void* p;
  wint_t wc;
};

// One conversion of a format. Arguments are numbered from 1; 0 means none.
struct Conversion {
  // Offsets are in UTF-16 units of the format; Run copies the text between one conversion's end
  // and the next one's start literally.
  size_t start = 0;  // index of '%'
  size_t end = 0;    // index after the conversion character
  std::string flags;
  // -1 means no width was written. Parse stores a written width of 0 as -1 too, since a leading
  // '0' is taken as a flag.
  int width = -1;
  // The 1-based position of the argument that gives the width for '*'. It stays 0 when the width
  // is written out or absent; precisionArg works the same way.
  int widthArg = 0;
  int precision = -1;
  int precisionArg = 0;
  std::string_view length;  // "", "hh", "h", "l", "ll", "j", "z", "t", "L"
  char16_t type = 0;
  int arg = 0;
};

bool IsIntegerType(char16_t c) { return c == 'd' || c == 'i' || c == 'u' || c == 'o' || c == 'x' || c == 'X'; }
bool IsFloatType(char16_t c) {
  return c == 'f' || c == 'F' || c == 'e' || c == 'E' || c == 'g' || c == 'G' || c == 'a' || c == 'A';
}

// The promoted type to pull with va_arg. "hh" and "h" integers and plain 'c' are read as int
// because variadic promotion widens them, and 'n' is a pointer so it still takes its argument.
// Integer "L" is read as long long, and EmitNumber prints it with "ll".
ArgKind KindOf(const Conversion& conv) {
  const std::string_view len = conv.length;
  if (IsIntegerType(conv.type)) {
    if (len == "l") return ArgKind::Long;
    if (len == "ll" || len == "L") return ArgKind::LongLong;
    if (len == "j") return ArgKind::IntMax;
    if (len == "z") return ArgKind::Size;
    if (len == "t") return ArgKind::PtrDiff;
    return ArgKind::Int;
  }
  if (IsFloatType(conv.type)) return len == "L" ? ArgKind::LongDouble : ArgKind::Double;
  switch (conv.type) {
    case 'c': return len == "l" ? ArgKind::WInt : ArgKind::Int;
    case 'C': return ArgKind::Int;
    case 's': case 'S': case '@': case 'p': case 'n': return ArgKind::Pointer;
    default: return ArgKind::Unknown;
  }
}

// Reads "digits$" at i; the number, or 0 when there is none (i is then unchanged).
int ReadPosition(std::u16string_view format, size_t& i) {
  // Digits stop being read once the value reaches 100000, so a longer number is not followed by
  // '$' and is not taken as a position. A "0$" is also rejected.
  size_t j = i;
  int value = 0;
  while (j < format.size() && format[j] >= '0' && format[j] <= '9' && value < 100000) value = value * 10 + (format[j++] - '0');
  if (j == i || j >= format.size() || format[j] != '$' || value == 0) return 0;
  i = j + 1;
  return value;
}

// Always consumes the whole run of digits but stops adding to the value at 100000000, so the int
// cannot overflow. The result is 0 when there are no digits: "%.d" gives precision 0.
int ReadNumber(std::u16string_view format, size_t& i) {
  int value = 0;
  while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
    if (value < 100000000) value = value * 10 + (format[i] - '0');
    ++i;
  }
  return value;
}

// Parses the conversion starting at format[start] == '%'. False when it is malformed or
// unknown; it is then copied literally.
bool Parse(std::u16string_view format, size_t start, int& nextArg, Conversion& conv) {
  // Reset first, because Run reuses nothing but each call must start from defaults.
  conv = Conversion();
  conv.start = start;
  size_t i = start + 1;
  // The order here follows the printf grammar: position, flags, width, precision, length, then
  // type. Each step only advances i past what it recognizes.
  const int position = ReadPosition(format, i);
  while (i < format.size() && (format[i] == '-' || format[i] == '+' || format[i] == ' ' || format[i] == '#' ||
                               format[i] == '0' || format[i] == '\'')) {
    conv.flags.push_back(static_cast<char>(format[i++]));
  }
  if (i < format.size() && format[i] == '*') {
    ++i;
    conv.widthArg = ReadPosition(format, i);
    // A '*' without "n$" takes the next sequential argument before the value's own argument. So
    // "%*d" uses argument 1 for the width and argument 2 for the value.
    if (conv.widthArg == 0) conv.widthArg = nextArg++;
  } else {
    conv.width = ReadNumber(format, i);
    if (conv.width == 0) conv.width = -1;
  }
  if (i < format.size() && format[i] == '.') {
    ++i;
    if (i < format.size() && format[i] == '*') {
      ++i;
      conv.precisionArg = ReadPosition(format, i);
      if (conv.precisionArg == 0) conv.precisionArg = nextArg++;
    } else {
      conv.precision = ReadNumber(format, i);
    }
  }
  if (i < format.size()) {
    switch (format[i]) {
      case 'h':
        conv.length = (i + 1 < format.size() && format[i + 1] == 'h') ? "hh" : "h";
        i += conv.length.size();
        break;
      case 'l':
        conv.length = (i + 1 < format.size() && format[i + 1] == 'l') ? "ll" : "l";
        i += conv.length.size();
        break;
      // 'q' is treated as a synonym of "ll".
      case 'q': conv.length = "ll", ++i; break;
      case 'j': conv.length = "j", ++i; break;
      case 'z': conv.length = "z", ++i; break;
      case 't': conv.length = "t", ++i; break;
      case 'L': conv.length = "L", ++i; break;
      default: break;
    }
  }
  // A '%' at the very end, or one whose length runs to the end, is malformed and stays literal.
  if (i >= format.size()) return false;
  conv.type = format[i++];
  // The old capital forms of the long conversions.
  if (conv.type == 'D' || conv.type == 'U' || conv.type == 'O') {
    // Maps 'D', 'U' and 'O' to lowercase by offset: 'D' - 'A' + 'a' == 'd'.
    conv.type = static_cast<char16_t>(conv.type - 'A' + 'a');
    conv.length = "l";
  }
  conv.end = i;
  // "%%" consumes no argument, so conv.arg stays 0.
  if (conv.type == '%') return true;
  if (KindOf(conv) == ArgKind::Unknown) return false;
  // An explicit "n$" position does not advance nextArg, so mixing numbered and unnumbered
  // conversions counts the unnumbered ones on their own.
  conv.arg = position != 0 ? position : nextArg++;
  return true;
}

// Grows kinds to cover position, filling any gap with Unknown. When a position is used twice, the
// first kind noted wins.
void Note(std::vector<ArgKind>& kinds, int position, ArgKind kind) {
  if (position <= 0) return;
  if (kinds.size() < static_cast<size_t>(position)) kinds.resize(static_cast<size_t>(position), ArgKind::Unknown);
  if (kinds[static_cast<size_t>(position) - 1] == ArgKind::Unknown) kinds[static_cast<size_t>(position) - 1] = kind;
}

// Must be called for positions 1, 2, 3… in order, because va_arg can only walk forward.
void Read(va_list& arguments, ArgKind kind, ArgValue& value) {
  switch (kind) {
    case ArgKind::Unknown:  // a position the format skips: read as an int
    case ArgKind::Int: value.i = va_arg(arguments, int); break;
    case ArgKind::Long: value.l = va_arg(arguments, long); break;
    case ArgKind::LongLong: value.ll = va_arg(arguments, long long); break;
    case ArgKind::IntMax: value.im = va_arg(arguments, intmax_t); break;
    case ArgKind::Size: value.z = va_arg(arguments, size_t); break;
    case ArgKind::PtrDiff: value.t = va_arg(arguments, ptrdiff_t); break;
    case ArgKind::Double: value.d = va_arg(arguments, double); break;
    case ArgKind::LongDouble: value.ld = va_arg(arguments, long double); break;
    case ArgKind::Pointer: value.p = va_arg(arguments, const void*); break;
    case ArgKind::WInt: value.wc = va_arg(arguments, wint_t); break;
  }
}

// snprintf in the "C" locale, whatever the process locale is.
template <class T>
std::string Print(const std::string& spec, T value) {
  // Created once and shared by every call. uselocale switches only the calling thread and is
  // restored below, so the decimal point and grouping never follow the process locale.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const locale_t previous = uselocale(cLocale);
  char small[128];
  // First try a 128-byte stack buffer. If snprintf reports a longer result, allocate n + 1 bytes,
  // print again, and drop the terminator. A negative result (an encoding error) yields an empty
  // string.
  int n = std::snprintf(small, sizeof small, spec.c_str(), value);
  std::string text;
  if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
    text.assign(small, static_cast<size_t>(n));
  } else if (n >= 0) {
    text.resize(static_cast<size_t>(n) + 1);
    std::snprintf(text.data(), text.size(), spec.c_str(), value);
    text.resize(static_cast<size_t>(n));
  }
  uselocale(previous);
  return text;
}

void AppendASCII(std::u16string& out, const std::string& text) {
  // Casting through unsigned char maps a byte above 0x7F to U+0080..U+00FF instead of
  // sign-extending it.
  for (char c : text) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
}

// A wide character from the caller; one beyond Unicode becomes U+FFFD.
void AppendCodePoint(std::u16string& out, uint32_t c) { cf::AppendUTF16(out, c > 0x10FFFF ? 0xFFFD : c); }

class Formatter {
 public:
  Formatter(std::u16string& out, std::u16string_view format) : out_(out), format_(format) {}

  void Run(va_list& arguments) {
    // First pass: the conversions and the kind of every argument, so that numbered
    // arguments can be read in order.
    int nextArg = 1;
    // Indexed by position - 1. Its size is the highest position any conversion or '*' refers to.
    std::vector<ArgKind> kinds;
    for (size_t i = 0; i < format_.size(); ++i) {
      if (format_[i] != '%') continue;
      Conversion conv;
      // An unparsed '%' is skipped one character at a time. It is not recorded, so the second loop
      // copies it as literal text.
      if (!Parse(format_, i, nextArg, conv)) continue;
      Note(kinds, conv.widthArg, ArgKind::Int);
      Note(kinds, conv.precisionArg, ArgKind::Int);
      if (conv.arg != 0) Note(kinds, conv.arg, KindOf(conv));
      conversions_.push_back(conv);
      // Resume just before end, because the loop's ++i then lands on the first character after the
      // conversion.
      i = conv.end - 1;
    }
    values_.resize(kinds.size());
    // Every position up to the highest is read, unused ones as int, so that later arguments line
    // up.
    for (size_t k = 0; k < kinds.size(); ++k) Read(arguments, kinds[k], values_[k]);

    size_t literal = 0;
    for (const Conversion& conv : conversions_) {
      // The format is copied literally from the previous conversion's end up to this '%'.
      out_.append(format_.substr(literal, conv.start - literal));
      Emit(conv);
      literal = conv.end;
    }
    out_.append(format_.substr(literal));
  }

 private:
  // position is 1-based.
  const ArgValue& Value(int position) const { return values_[static_cast<size_t>(position) - 1]; }

  // Takes conv by value because '*' widths and precisions are resolved into this copy.
  void Emit(Conversion conv) {
    if (conv.type == '%') {
      out_.push_back(u'%');
      return;
    }
    if (conv.widthArg != 0) {
      const int width = Value(conv.widthArg).i;
      if (width < 0) conv.flags.push_back('-');
      // A negative '*' width means left-justify at its magnitude: -7 becomes flag '-' with width
      // 7. INT32_MIN has no positive counterpart, so it becomes INT32_MAX.
      conv.width = width < 0 ? (width == INT32_MIN ? INT32_MAX : -width) : width;
    }
    if (conv.precisionArg != 0) {
      conv.precision = Value(conv.precisionArg).i;
      if (conv.precision < 0) conv.precision = -1;  // a negative precision is taken as omitted
    }
    const ArgValue& value = Value(conv.arg);
    // Numbers are padded by snprintf itself, through the spec built in EmitNumber; only the other
    // conversions go through Pad.
    if (IsIntegerType(conv.type) || IsFloatType(conv.type)) {
      EmitNumber(conv, value);
      return;
    }
    std::u16string text;
    switch (conv.type) {
      case 'c':
        if (conv.length == "l") AppendCodePoint(text, static_cast<uint32_t>(value.wc));
        else text.push_back(static_cast<char16_t>(static_cast<unsigned char>(value.i)));  // a byte, as Latin-1
        break;
      case 'C':
        text.push_back(static_cast<char16_t>(value.i));
        break;
      case 's':
        if (value.p == nullptr) {
          text = u"(null)";
        } else if (conv.length == "l") {
          const auto* wide = static_cast<const wchar_t*>(value.p);
          for (int k = 0; wide[k] != 0 && (conv.precision < 0 || k < conv.precision); ++k)
            AppendCodePoint(text, static_cast<uint32_t>(wide[k]));
        } else {
          const char* bytes = static_cast<const char*>(value.p);
          // For 's', the precision counts bytes, not characters. When the scan stops before the
          // terminator and bytes[n] is a continuation byte (10xxxxxx), n backs off to the lead
          // byte. For example, "é" (C3 A9) with precision 1 gives n = 1, then backs off to 0, so
          // nothing is printed.
          size_t n = 0;
          while (bytes[n] != 0 && (conv.precision < 0 || n < static_cast<size_t>(conv.precision))) ++n;
          // A precision never cuts a UTF-8 sequence in two.
          if (bytes[n] != 0)
            while (n > 0 && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80) --n;
          text = LossyUTF8ToUTF16(std::string_view(bytes, n));
        }
        // The precision was already applied while reading, in bytes or in wchar_t units. Clearing
        // it stops the cut at the end of the switch from truncating again in UTF-16 units.
        conv.precision = -1;
        break;
      case 'S':
        if (value.p == nullptr) {
          text = u"(null)";
        } else {
          const auto* units = static_cast<const char16_t*>(value.p);
          for (int k = 0; units[k] != 0 && (conv.precision < 0 || k < conv.precision); ++k) text.push_back(units[k]);
        }
        conv.precision = -1;
        break;
      case '@':
        if (value.p == nullptr) {
          text = u"(null)";
        } else {
          // Adopt takes ownership of the copied description, so it is released when description
          // goes out of scope. For '@', precision cuts the description in UTF-16 units further
          // down.
          CFRef<CFStringRef> description = CFRef<CFStringRef>::Adopt(CFCopyDescription(value.p));
          text = Chars(description);
        }
        break;
      case 'p':
        // Always printed as lowercase hex with a "0x" prefix, whatever the platform's "%p" would
        // give; width still applies through Pad.
        AppendASCII(text, Print("0x%jx", static_cast<uintmax_t>(reinterpret_cast<uintptr_t>(value.p))));
        break;
      case 'n':
        // Writing through a format argument is never done: the conversion prints nothing.
        return;
      default:
        return;
    }
    // Here precision is counted in UTF-16 units, so it can split a surrogate pair of a '@'
    // description or a 'c' code point.
    if (conv.precision >= 0 && text.size() > static_cast<size_t>(conv.precision))
      text.resize(static_cast<size_t>(conv.precision));
    Pad(text, conv);
  }

  void EmitNumber(const Conversion& conv, const ArgValue& value) {
    // Builds an ASCII snprintf spec from the parsed parts, such as "%-08.3lld", passing the flags
    // through unchanged.
    std::string spec = "%" + conv.flags;
    if (conv.width >= 0) spec += std::to_string(conv.width);
    if (conv.precision >= 0) {
      spec += '.';
      spec += std::to_string(conv.precision);
    }
    const bool isSigned = conv.type == 'd' || conv.type == 'i';
    std::string text;
    if (IsFloatType(conv.type)) {
      if (conv.length == "L") {
        text = Print(spec + "L" + static_cast<char>(conv.type), value.ld);
      } else {
        text = Print(spec + static_cast<char>(conv.type), value.d);
      }
    } else {
      spec += conv.length == "L" ? "ll" : conv.length;
      spec += static_cast<char>(conv.type);
      switch (KindOf(conv)) {
        case ArgKind::Long: text = isSigned ? Print(spec, value.l) : Print(spec, static_cast<unsigned long>(value.l)); break;
        case ArgKind::LongLong:
          text = isSigned ? Print(spec, value.ll) : Print(spec, static_cast<unsigned long long>(value.ll));
          break;
        case ArgKind::IntMax: text = isSigned ? Print(spec, value.im) : Print(spec, static_cast<uintmax_t>(value.im)); break;
        // For "%zd" the size_t is reinterpreted as ssize_t, so a huge value prints as negative.
        // For "%tu" and its relatives the ptrdiff_t is printed as size_t.
        case ArgKind::Size: text = isSigned ? Print(spec, static_cast<ssize_t>(value.z)) : Print(spec, value.z); break;
        case ArgKind::PtrDiff: text = isSigned ? Print(spec, value.t) : Print(spec, static_cast<size_t>(value.t)); break;
        default: text = isSigned ? Print(spec, value.i) : Print(spec, static_cast<unsigned>(value.i)); break;
      }
    }
    AppendASCII(out_, text);
  }

  void Pad(const std::u16string& text, const Conversion& conv) {
    // A width of -1 (none) or 0 gives no fill. For example, "ab" with width 5 becomes "   ab", or
    // "ab   " with '-'.
    const size_t width = conv.width > 0 ? static_cast<size_t>(conv.width) : 0;
    const size_t fill = width > text.size() ? width - text.size() : 0;
    // '0' and the other flags have no effect on non-numeric conversions.
    const bool left = conv.flags.find('-') != std::string::npos;
    if (!left) out_.append(fill, u' ');
    out_.append(text);
    if (left) out_.append(fill, u' ');
  }

  std::u16string& out_;
  std::u16string_view format_;
  std::vector<Conversion> conversions_;
  std::vector<ArgValue> values_;
};

}  // namespace

// Works on a va_copy, because Run advances its va_list. The caller's list stays unconsumed, and
// the caller must still va_end its own list.
void AppendFormat(std::u16string& out, std::u16string_view format, va_list arguments) {
  va_list copy;
  va_copy(copy, arguments);
  Formatter(out, format).Run(copy);
  va_end(copy);
}

}  // namespace cf

CFStringRef CFStringCreateWithFormatAndArguments(CFAllocatorRef, CFDictionaryRef, CFStringRef format,
                                                 va_list arguments) {
  // Returns nullptr when format is not a string. The allocator and format options are accepted but
  // not used.
  if (cf::AsString(format) == nullptr) return nullptr;
  std::u16string text;
  cf::AppendFormat(text, cf::Chars(format), arguments);
  return cf::CreateString(std::move(text));
}

CFStringRef CFStringCreateWithFormat(CFAllocatorRef alloc, CFDictionaryRef formatOptions, CFStringRef format, ...) {
  va_list arguments;
  va_start(arguments, format);
  CFStringRef result = CFStringCreateWithFormatAndArguments(alloc, formatOptions, format, arguments);
  va_end(arguments);
  return result;
}

void CFStringAppendFormatAndArguments(CFMutableStringRef theString, CFDictionaryRef, CFStringRef format,
                                      va_list arguments) {
  // Returns without appending when theString is immutable or not a string.
  __CFString* str = cf::AsMutableString(theString);
  if (str == nullptr || cf::AsString(format) == nullptr) return;
  // Formatted aside first: an argument may be the string itself.
  std::u16string text;
  cf::AppendFormat(text, cf::Chars(format), arguments);
  str->chars += text;
}

// The variadic form only wraps the va_list form; it does nothing on its own.
void CFStringAppendFormat(CFMutableStringRef theString, CFDictionaryRef formatOptions, CFStringRef format, ...) {
  va_list arguments;
  va_start(arguments, format);
  CFStringAppendFormatAndArguments(theString, formatOptions, format, arguments);
  va_end(arguments);
}
