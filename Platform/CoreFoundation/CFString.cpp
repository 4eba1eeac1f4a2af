/*
 * Implements the UTF-8 and UTF-16 helpers the cf layer shares, and the CFString calls built on
 * them. A string is a __CFString holding UTF-16 units in chars plus a mutability flag. Readers get
 * a view through cf::Chars, which is empty for NULL or non-strings, and mutators get the object
 * through cf::AsMutableString. Constant strings are interned once per process and marked immortal.
 * Case mapping and normalisation go through ICU by way of MapChars, which sizes the output and
 * leaves the text untouched on failure, and numbers are parsed from a leading prefix of the text.
 */
#include "CFString.h"

#include <locale.h>
#include <stdlib.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "CFArray.h"
#include "CFRef.h"
#include "CFStringObject.h"
#include "KeyedHash.h"

namespace cf {

namespace {

// Decodes one UTF-8 sequence at p; its length, or 0 when it is invalid (overlong,
// truncated, a surrogate code point or beyond U+10FFFF).
int DecodeUTF8(const unsigned char* p, const unsigned char* end, uint32_t* codePoint) {
  uint32_t c = *p;
  int extra = 0;
  uint32_t min = 0;
  if (c < 0x80) {
    *codePoint = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    extra = 1, min = 0x80, c &= 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2, min = 0x800, c &= 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3, min = 0x10000, c &= 0x07;
  } else {
    return 0;
  }
  // A sequence needs extra bytes after the lead: with lead E2 and only two bytes left, end - p is
  // 2, not more than extra, so it counts as truncated.
  if (end - p <= extra) return 0;
  // Example: C3 A9 takes the two-byte branch, c starts as 0x03, and (0x03 << 6) | 0x29 gives 0xE9.
  for (int i = 1; i <= extra; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    c = (c << 6) | (p[i] & 0x3F);
  }
  // min rejects overlong forms: C0 80 decodes to 0, below 0x80, and returns 0; the other tests
  // rule out values past U+10FFFF and UTF-16 surrogates.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  *codePoint = c;
  return extra + 1;
}

// In lossy mode each bad byte becomes one U+FFFD and decoding resumes at the next byte, so a
// truncated E2 82 at the end yields two replacements; in strict mode the first bad byte clears ok
// and gives an empty result.
std::u16string DecodeUTF8Text(std::string_view text, bool lossy, bool* ok) {
  std::u16string out;
  out.reserve(text.size());
  *ok = true;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    uint32_t c = 0;
    const int n = DecodeUTF8(p, end, &c);
    if (n == 0) {
      if (!lossy) {
        *ok = false;
        return {};
      }
      c = 0xFFFD;
    }
    AppendUTF16(out, c);
    p += n == 0 ? 1 : n;
  }
  return out;
}

}  // namespace

std::u16string UTF8ToUTF16(std::string_view text, bool* ok) { return DecodeUTF8Text(text, false, ok); }

// Never fails; ok is needed only by the shared decoder.
std::u16string LossyUTF8ToUTF16(std::string_view text) {
  bool ok = false;
  return DecodeUTF8Text(text, true, &ok);
}

// Each unit needs at least one byte, hence the reservation; a surrogate CodePointAt could not pair
// is written as U+FFFD and clears lossless when it is asked for.
std::string UTF16ToUTF8(std::u16string_view chars, bool* lossless) {
  std::string out;
  out.reserve(chars.size());
  bool clean = true;
  for (size_t i = 0; i < chars.size();) {
    size_t units = 1;
    uint32_t c = CodePointAt(chars, i, &units);
    if (IsSurrogate(c)) {
      c = 0xFFFD;
      clean = false;
    }
    AppendUTF8(out, c);
    i += units;
  }
  if (lossless != nullptr) *lossless = clean;
  return out;
}

CFHashCode HashChars(std::u16string_view chars) {
  // Keyed: text from outside becomes keys of tables.
  return static_cast<CFHashCode>(KeyedHash(chars.data(), chars.size() * sizeof(char16_t)));
}

// New objects start with one reference, which the caller owns.
CFStringRef CreateString(std::u16string chars) { return new __CFString(std::move(chars), false); }

CFMutableStringRef CreateMutableString(std::u16string chars) { return new __CFString(std::move(chars), true); }

CFStringRef CreateStringFromUTF8(std::string_view text) {
  bool ok = false;
  std::u16string chars = UTF8ToUTF16(text, &ok);
  return ok ? CreateString(std::move(chars)) : nullptr;
}

std::string ToUTF8(CFStringRef str) { return UTF16ToUTF8(Chars(str), nullptr); }

// The view points into the string's own buffer, so it is valid only while the string lives and is
// unchanged; mutators below copy such views before altering chars.
std::u16string_view Chars(CFStringRef str) {
  const __CFString* s = AsString(str);
  return s == nullptr ? std::u16string_view() : std::u16string_view(s->chars);
}

}  // namespace cf

// A string describes itself: the same object comes back with one more retain for the caller.
CFStringRef __CFString::CopyDescription() const {
  return CFRef<CFStringRef>(this).release();
}

CFTypeID CFStringGetTypeID(void) { return cf::kTypeString; }

// Every call with equal text returns the same object; it is immortal, so retains and releases on
// it have no effect.
CFStringRef __CFStringMakeConstantString(const char* cStr) {
  // Interned for the life of the process; the table is reachable from static storage.
  static std::mutex* mutex = new std::mutex;
  static auto* table = new std::unordered_map<std::string, __CFString*>;
  std::lock_guard<std::mutex> lock(*mutex);
  auto found = table->find(cStr);
  if (found != table->end()) return found->second;
  bool ok = false;
  std::u16string chars = cf::UTF8ToUTF16(cStr, &ok);
  // Text that is not valid UTF-8 still gets an entry, but as an empty string.
  auto* str = new __CFString(ok ? std::move(chars) : std::u16string(), false);
  str->immortal = true;
  bool ascii = true;
  for (const char* p = cStr; *p; ++p) ascii = ascii && static_cast<unsigned char>(*p) < 0x80;
  // asciiLiteral keeps the caller's pointer, not the copy used as the table key, so cStr must stay
  // valid for the life of the process, as a literal does.
  if (ascii) str->asciiLiteral = cStr;
  table->emplace(cStr, str);
  return str;
}

// The length comes from strlen, so the text ends at the first NUL byte; decoding is left to
// CFStringCreateWithBytes.
CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* cStr, CFStringEncoding encoding) {
  if (cStr == nullptr) return nullptr;
  return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(cStr),
                                 static_cast<CFIndex>(std::strlen(cStr)), encoding, false);
}

// NULL chars with a zero count makes an empty string.
CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar* chars, CFIndex numChars) {
  if (numChars < 0 || (chars == nullptr && numChars > 0)) return nullptr;
  return cf::CreateString(std::u16string(reinterpret_cast<const char16_t*>(chars), static_cast<size_t>(numChars)));
}

CFIndex CFStringGetLength(CFStringRef theString) { return static_cast<CFIndex>(cf::Chars(theString).size()); }

// An index outside the string gives 0, which cannot be told apart from a stored NUL unit.
UniChar CFStringGetCharacterAtIndex(CFStringRef theString, CFIndex idx) {
  std::u16string_view chars = cf::Chars(theString);
  if (idx < 0 || static_cast<size_t>(idx) >= chars.size()) return 0;
  return chars[static_cast<size_t>(idx)];
}

// A range outside the string, or no buffer, copies nothing and leaves buffer as it was.
void CFStringGetCharacters(CFStringRef theString, CFRange range, UniChar* buffer) {
  std::u16string_view chars = cf::Chars(theString);
  if (buffer == nullptr || !cf::RangeInside(range, chars.size())) return;
  std::memcpy(buffer, chars.data() + range.location, static_cast<size_t>(range.length) * sizeof(UniChar));
}

const UniChar* CFStringGetCharactersPtr(CFStringRef theString) {
  const __CFString* s = cf::AsString(theString);
  // A mutable string's buffer moves as it changes: only immutable strings expose it.
  if (s == nullptr || s->isMutable) return nullptr;
  return reinterpret_cast<const UniChar*>(s->chars.data());
}

// Only interned constant strings made of ASCII bytes carry asciiLiteral, so every other string
// gives NULL here.
const char* CFStringGetCStringPtr(CFStringRef theString, CFStringEncoding encoding) {
  const __CFString* s = cf::AsString(theString);
  if (s == nullptr || s->asciiLiteral == nullptr) return nullptr;
  // ASCII text reads the same in every byte encoding offered here.
  if (encoding != kCFStringEncodingUTF8 && encoding != kCFStringEncodingASCII &&
      encoding != kCFStringEncodingISOLatin1 && encoding != kCFStringEncodingWindowsLatin1 &&
      encoding != kCFStringEncodingMacRoman)
    return nullptr;
  return s->asciiLiteral;
}

// Immutable strings are shared rather than copied; a mutable one gets a new immutable string
// holding its current text.
CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef theString) {
  const __CFString* s = cf::AsString(theString);
  if (s == nullptr) return nullptr;
  if (!s->isMutable) return CFRef<CFStringRef>(s).release();
  return cf::CreateString(s->chars);
}

CFMutableStringRef CFStringCreateMutable(CFAllocatorRef, CFIndex) { return cf::CreateMutableString({}); }

// A NULL or non-string source gives an empty mutable string.
CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef, CFIndex, CFStringRef theString) {
  return cf::CreateMutableString(std::u16string(cf::Chars(theString)));
}

void CFStringAppend(CFMutableStringRef theString, CFStringRef appendedString) {
  __CFString* s = cf::AsMutableString(theString);
  if (s == nullptr) return;
  // Copy first: appending a string to itself must see the old contents.
  std::u16string tail(cf::Chars(appendedString));
  s->chars += tail;
}


// Non-strings are refused first because their empty view would otherwise accept a zero range.
// Example: "hello" with range {1, 3} gives "ell".
CFStringRef CFStringCreateWithSubstring(CFAllocatorRef, CFStringRef str, CFRange range) {
  std::u16string_view chars = cf::Chars(str);
  if (cf::AsString(str) == nullptr || !cf::RangeInside(range, chars.size())) return nullptr;
  return cf::CreateString(
      std::u16string(chars.substr(static_cast<size_t>(range.location), static_cast<size_t>(range.length))));
}

// Example: "a,,b" split on "," gives "a", "", "b"; "a," gives "a" and ""; an empty separator or no
// match gives one piece holding the whole text. The caller owns the returned array.
CFArrayRef CFStringCreateArrayBySeparatingStrings(CFAllocatorRef, CFStringRef theString, CFStringRef separatorString) {
  if (cf::AsString(theString) == nullptr || cf::AsString(separatorString) == nullptr) return nullptr;
  std::u16string_view text = cf::Chars(theString);
  std::u16string_view separator = cf::Chars(separatorString);
  CFMutableArrayRef pieces = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  size_t start = 0;
  while (true) {
    const size_t at = separator.empty() ? std::u16string_view::npos : text.find(separator, start);
    CFRef<CFStringRef> piece = CFRef<CFStringRef>::Adopt(cf::CreateString(std::u16string(
        text.substr(start, at == std::u16string_view::npos ? std::u16string_view::npos : at - start))));
    // The array retains the piece, and the CFRef gives back the creation reference at the end of
    // each pass; when at is npos the piece runs to the end of the text.
    CFArrayAppendValue(pieces, piece);
    if (at == std::u16string_view::npos) break;
    start = at + separator.size();
  }
  return pieces;
}

// Elements that are not strings contribute their description; a NULL or non-string separator joins
// them with nothing between.
CFStringRef CFStringCreateByCombiningStrings(CFAllocatorRef, CFArrayRef theArray, CFStringRef separatorString) {
  if (theArray == nullptr) return nullptr;
  std::u16string_view separator = cf::Chars(separatorString);
  std::u16string text;
  const CFIndex count = CFArrayGetCount(theArray);
  for (CFIndex i = 0; i < count; ++i) {
    if (i > 0) text += separator;
    const void* value = CFArrayGetValueAtIndex(theArray, i);
    if (cf::AsString(value) != nullptr) {
      text += cf::Chars(static_cast<CFStringRef>(value));
    } else {
      CFRef<CFStringRef> description = CFRef<CFStringRef>::Adopt(CFCopyDescription(value));
      text += cf::Chars(description);
    }
  }
  return cf::CreateString(std::move(text));
}

// Numeric values.

namespace {

// Whitespace is the Unicode White_Space property as ICU reports it.
bool IsWhitespace(char16_t c) { return u_isUWhiteSpace(c); }
// Only ASCII digits count, so digits of other scripts end a number.
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

size_t SkipWhitespace(std::u16string_view chars) {
  size_t i = 0;
  while (i < chars.size() && IsWhitespace(chars[i])) ++i;
  return i;
}

}  // namespace

// Reads optional whitespace, one sign and ASCII digits, stopping at the first other unit; no
// digits give 0.
SInt32 CFStringGetIntValue(CFStringRef str) {
  std::u16string_view chars = cf::Chars(str);
  size_t i = SkipWhitespace(chars);
  bool negative = false;
  if (i < chars.size() && (chars[i] == u'+' || chars[i] == u'-')) negative = chars[i++] == u'-';
  int64_t value = 0;
  for (; i < chars.size() && IsDigit(chars[i]); ++i) {
    // Saturates at the ends of the 32-bit range.
    if (value <= INT32_MAX) value = value * 10 + (chars[i] - u'0');
  }
  // Once value passes INT32_MAX it stops growing, and at most INT32_MAX * 10 + 9 fits in int64_t.
  // Example: "-2147483648" builds 2147483648, which negates to exactly INT32_MIN, while
  // "-2147483649" clamps to INT32_MIN.
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<SInt32>(value);
}

double CFStringGetDoubleValue(CFStringRef str) {
  // The leading decimal number: sign, digits, fraction, exponent; read in the "C" locale.
  std::u16string_view chars = cf::Chars(str);
  size_t i = SkipWhitespace(chars);
  std::string number;
  if (i < chars.size() && (chars[i] == u'+' || chars[i] == u'-')) number.push_back(static_cast<char>(chars[i++]));
  // digits counts integer and fraction digits together, so "." or "-" alone gives 0.0 while ".5"
  // gives 0.5.
  size_t digits = 0;
  for (; i < chars.size() && IsDigit(chars[i]); ++i, ++digits) number.push_back(static_cast<char>(chars[i]));
  if (i < chars.size() && chars[i] == u'.') {
    number.push_back('.');
    for (++i; i < chars.size() && IsDigit(chars[i]); ++i, ++digits) number.push_back(static_cast<char>(chars[i]));
  }
  if (digits == 0) return 0.0;
  // The exponent is kept only when a digit follows the e and its optional sign: "1e" and "1e+"
  // read as 1, and "-3.5e2x" as -350.
  if (i < chars.size() && (chars[i] == u'e' || chars[i] == u'E')) {
    size_t j = i + 1;
    std::string exponent = "e";
    if (j < chars.size() && (chars[j] == u'+' || chars[j] == u'-')) exponent.push_back(static_cast<char>(chars[j++]));
    if (j < chars.size() && IsDigit(chars[j])) {
      for (; j < chars.size() && IsDigit(chars[j]); ++j) exponent.push_back(static_cast<char>(chars[j]));
      number += exponent;
    }
  }
  // Made once and reused; with "C" the point is the decimal separator whatever the process locale.
  // The assembled text holds only sign, digits, point and exponent, so strtod_l never sees hex,
  // inf or nan forms.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return strtod_l(number.c_str(), nullptr, cLocale);
}

// Mutation. Every mutating function leaves immutable strings alone.

void CFStringAppendCharacters(CFMutableStringRef theString, const UniChar* chars, CFIndex numChars) {
  __CFString* s = cf::AsMutableString(theString);
  // A non-positive count or NULL chars appends nothing.
  if (s == nullptr || numChars <= 0 || chars == nullptr) return;
  s->chars.append(reinterpret_cast<const char16_t*>(chars), static_cast<size_t>(numChars));
}

void CFStringAppendCString(CFMutableStringRef theString, const char* cStr, CFStringEncoding encoding) {
  __CFString* s = cf::AsMutableString(theString);
  if (s == nullptr || cStr == nullptr) return;
  std::u16string chars;
  // Text is appended only when decoding succeeds; otherwise the string is unchanged.
  if (cf::DecodeBytes(cStr, encoding, false, &chars)) s->chars += chars;
}

void CFStringInsert(CFMutableStringRef str, CFIndex idx, CFStringRef insertedStr) {
  __CFString* s = cf::AsMutableString(str);
  // idx may equal the length, which appends; the inserted text is copied first because it may be
  // str itself.
  if (s == nullptr || idx < 0 || static_cast<size_t>(idx) > s->chars.size()) return;
  std::u16string inserted(cf::Chars(insertedStr));
  s->chars.insert(static_cast<size_t>(idx), inserted);
}

void CFStringDelete(CFMutableStringRef theString, CFRange range) {
  __CFString* s = cf::AsMutableString(theString);
  if (s == nullptr || !cf::RangeInside(range, s->chars.size())) return;
  s->chars.erase(static_cast<size_t>(range.location), static_cast<size_t>(range.length));
}

void CFStringReplace(CFMutableStringRef theString, CFRange range, CFStringRef replacement) {
  __CFString* s = cf::AsMutableString(theString);
  if (s == nullptr || !cf::RangeInside(range, s->chars.size())) return;
  // Copied because replacement may be theString, whose buffer replace alters.
  std::u16string text(cf::Chars(replacement));
  s->chars.replace(static_cast<size_t>(range.location), static_cast<size_t>(range.length), text);
}

void CFStringReplaceAll(CFMutableStringRef theString, CFStringRef replacement) {
  __CFString* s = cf::AsMutableString(theString);
  if (s == nullptr) return;
  // The temporary is built before the assignment, so replacement can be theString; a non-string
  // empties the text.
  s->chars = std::u16string(cf::Chars(replacement));
}

CFIndex CFStringFindAndReplace(CFMutableStringRef theString, CFStringRef stringToFind, CFStringRef replacementString,
                               CFRange rangeToSearch, CFStringCompareFlags compareOptions) {
  __CFString* s = cf::AsMutableString(theString);
  // A search range outside the string changes nothing and counts 0.
  if (s == nullptr || !cf::RangeInside(rangeToSearch, s->chars.size())) return 0;
  // Copies: either argument may be the string being changed.
  const std::u16string pattern(cf::Chars(stringToFind));
  const std::u16string replacement(cf::Chars(replacementString));
  std::vector<CFRange> matches = cf::FindAllChars(s->chars, pattern, rangeToSearch, compareOptions);
  if (matches.empty()) return 0;
  // The rebuild needs matches in ascending, non-overlapping order, because copied only moves
  // forward. Example: "aXbX" with "X" replaced by "yy" joins "a", "yy", "b", "yy" into "ayybyy"
  // and returns 2.
  if (compareOptions & kCFCompareBackwards) std::reverse(matches.begin(), matches.end());
  std::u16string result;
  result.reserve(s->chars.size());
  size_t copied = 0;
  for (const CFRange& match : matches) {
    result.append(s->chars, copied, static_cast<size_t>(match.location) - copied);
    result += replacement;
    copied = static_cast<size_t>(match.location + match.length);
  }
  result.append(s->chars, copied);
  s->chars = std::move(result);
  return static_cast<CFIndex>(matches.size());
}

// Shorter targets truncate even with an empty pad; longer ones repeat pad from indexIntoPad.
// Example: "ab" padded to 6 with "xyz" from index 1 becomes "abyzxy".
void CFStringPad(CFMutableStringRef theString, CFStringRef padString, CFIndex length, CFIndex indexIntoPad) {
  __CFString* s = cf::AsMutableString(theString);
  if (s == nullptr || length < 0) return;
  const size_t target = static_cast<size_t>(length);
  if (target <= s->chars.size()) {
    s->chars.resize(target);
    return;
  }
  const std::u16string pad(cf::Chars(padString));
  // An empty pad or an index outside it leaves a string that needed growing as it was.
  if (pad.empty() || indexIntoPad < 0 || static_cast<size_t>(indexIntoPad) >= pad.size()) return;
  size_t k = static_cast<size_t>(indexIntoPad);
  while (s->chars.size() < target) {
    s->chars.push_back(pad[k]);
    k = (k + 1) % pad.size();
  }
}

// Removes whole repeated copies of trimString from both ends. Example: "ababXab" trimmed by "ab"
// loses two copies at the front and one at the back, leaving "X"; the length tests keep both loops
// inside the text.
void CFStringTrim(CFMutableStringRef theString, CFStringRef trimString) {
  __CFString* s = cf::AsMutableString(theString);
  // Copied before any change, since trimString may be theString.
  const std::u16string trim(cf::Chars(trimString));
  if (s == nullptr || trim.empty()) return;
  std::u16string_view chars = s->chars;
  size_t start = 0, end = chars.size();
  while (end - start >= trim.size() && chars.substr(start, trim.size()) == trim) start += trim.size();
  while (end - start >= trim.size() && chars.substr(end - trim.size(), trim.size()) == trim) end -= trim.size();
  s->chars = std::u16string(chars.substr(start, end - start));
}

// A string holding only whitespace becomes empty.
void CFStringTrimWhitespace(CFMutableStringRef theString) {
  __CFString* s = cf::AsMutableString(theString);
  if (s == nullptr) return;
  size_t start = 0, end = s->chars.size();
  while (start < end && IsWhitespace(s->chars[start])) ++start;
  while (end > start && IsWhitespace(s->chars[end - 1])) --end;
  s->chars = s->chars.substr(start, end - start);
}

namespace {

// Runs an ICU mapping with the usual preflight; the text is left as it is on failure.
template <class Mapping>
void MapChars(std::u16string& chars, Mapping mapping) {
  // Empty text stays empty without calling ICU.
  if (chars.empty()) return;
  // The first try allows 16 extra units; on overflow ICU reports the exact length needed, and the
  // second try uses it.
  std::u16string out(chars.size() + 16, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = mapping(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                      reinterpret_cast<const UChar*>(chars.data()), static_cast<int32_t>(chars.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    status = U_ZERO_ERROR;
    out.assign(static_cast<size_t>(n), u'\0');
    n = mapping(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                reinterpret_cast<const UChar*>(chars.data()), static_cast<int32_t>(chars.size()), &status);
  }
  // Any other ICU error, or a failed retry, leaves chars as they were.
  if (U_FAILURE(status)) return;
  out.resize(static_cast<size_t>(n));
  chars = std::move(out);
}

// Case mappings are the locale-independent (root) ones.
constexpr const char* kRootLocale = "";

}  // namespace

// The locale argument is not consulted.
void CFStringLowercase(CFMutableStringRef theString, CFLocaleRef) {
  __CFString* s = cf::AsMutableString(theString);
  if (s == nullptr) return;
  MapChars(s->chars, [](UChar* dest, int32_t cap, const UChar* src, int32_t len, UErrorCode* status) {
    return u_strToLower(dest, cap, src, len, kRootLocale, status);
  });
}

void CFStringUppercase(CFMutableStringRef theString, CFLocaleRef) {
  __CFString* s = cf::AsMutableString(theString);
  if (s == nullptr) return;
  MapChars(s->chars, [](UChar* dest, int32_t cap, const UChar* src, int32_t len, UErrorCode* status) {
    return u_strToUpper(dest, cap, src, len, kRootLocale, status);
  });
}

void CFStringCapitalize(CFMutableStringRef theString, CFLocaleRef) {
  __CFString* s = cf::AsMutableString(theString);
  if (s == nullptr) return;
  // The first letter of every word upper (title) case, the rest lower case.
  MapChars(s->chars, [](UChar* dest, int32_t cap, const UChar* src, int32_t len, UErrorCode* status) {
    // A null break iterator makes ICU use its default word boundaries.
    return u_strToTitle(dest, cap, src, len, nullptr, kRootLocale, status);
  });
}

void CFStringNormalize(CFMutableStringRef theString, CFStringNormalizationForm theForm) {
  __CFString* s = cf::AsMutableString(theString);
  if (s == nullptr) return;
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* normalizer = nullptr;
  // ICU owns the normaliser instances these return, so they are not deleted; a form outside the
  // four cases leaves normalizer null and the text unchanged.
  switch (theForm) {
    case kCFStringNormalizationFormD: normalizer = unorm2_getNFDInstance(&status); break;
    case kCFStringNormalizationFormKD: normalizer = unorm2_getNFKDInstance(&status); break;
    case kCFStringNormalizationFormC: normalizer = unorm2_getNFCInstance(&status); break;
    case kCFStringNormalizationFormKC: normalizer = unorm2_getNFKCInstance(&status); break;
  }
  if (normalizer == nullptr || U_FAILURE(status)) return;
  MapChars(s->chars, [normalizer](UChar* dest, int32_t cap, const UChar* src, int32_t len, UErrorCode* err) {
    // unorm2_normalize takes source before destination, so the lambda reorders the arguments to
    // fit MapChars.
    return unorm2_normalize(normalizer, src, len, dest, cap, err);
  });
}
