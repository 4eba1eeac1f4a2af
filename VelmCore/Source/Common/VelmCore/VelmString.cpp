/*
 * Implements VelmString as a wrapper around one mutable CoreFoundation string held in fStorage,
 * which stays null when a constructor gets bad input. Each search, split and append overload first
 * turns its argument into a CoreFoundation string plus a missing flag; Text arguments come through
 * From, and VelmString arguments pass their storage directly. It then calls one private worker,
 * which records kVelmErrCannotOperate when fStorage is null and kVelmErrBadParameter when the
 * argument is missing. Comparisons copy both sides to UTF-16 units and compare them unit by unit.
 * Errors are recorded with VELM_TRAIL and otherwise become neutral results such as 0, false or an
 * empty deque.
 */
#include "VelmString.h"

#include <CoreFoundation/CFRef.h>

#include <string>
#include <utility>

#include "VelmErrorStatus.h"
#include "VelmUtilsStrings.h"

namespace {

// One text argument made a CoreFoundation string.
struct Text {
  // Null either because the argument was null or because conversion failed; missing tells these
  // two cases apart.
  CFRef<CFStringRef> string;  // null when the text could not be converted
  bool missing = false;       // the argument itself was null
};

Text From(CFStringRef x) {
  Text t;
  // Uses the plain constructor rather than Adopt, unlike the conversions below, because this
  // string was not created here.
  t.string = CFRef<CFStringRef>(x);
  t.missing = x == nullptr;
  return t;
}

Text From(const unsigned short* x) {
  Text t;
  t.missing = x == nullptr;
  if (x != nullptr) {
    t.string = CFRef<CFStringRef>::Adopt(
        CFStringCreateWithCharacters(kCFAllocatorDefault, x, VelmUtilsGetUniCharStringLength(x)));
  }
  return t;
}

Text From(const char* x) {
  Text t;
  t.missing = x == nullptr;
  if (x != nullptr) {
    // Bytes that are not valid UTF-8 make CFStringCreateWithCString return NULL. That leaves
    // string null with missing false, which the workers treat as no match rather than as an error.
    t.string = CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(kCFAllocatorDefault, x, kCFStringEncodingUTF8));
  }
  return t;
}

Text From(unsigned short x) {
  Text t;
  // A single code unit becomes a one-character string; this argument is never missing.
  t.string = CFRef<CFStringRef>::Adopt(CFStringCreateWithCharacters(kCFAllocatorDefault, &x, 1));
  return t;
}

std::u16string Units(CFStringRef s) {
  // Sized by CFStringGetLength, which counts UTF-16 units, so the copy fills it exactly; an empty
  // string skips the copy.
  std::u16string units(static_cast<size_t>(CFStringGetLength(s)), u'\0');
  if (!units.empty()) {
    CFStringGetCharacters(s, CFRangeMake(0, CFIndex(units.size())), reinterpret_cast<UniChar*>(units.data()));
  }
  return units;
}

CFMutableStringRef NewStorage(CFStringRef text) {
  // Null text gives an empty mutable string; a capacity of 0 means no size limit.
  return text != nullptr ? CFStringCreateMutableCopy(kCFAllocatorDefault, 0, text)
                         : CFStringCreateMutable(kCFAllocatorDefault, 0);
}

}  // namespace

VelmString::VelmString() : fStorage(CFRef<CFMutableStringRef>::Adopt(NewStorage(nullptr))) {}

// Copying a string that has no storage records kVelmErrBadParameter and leaves the copy without
// storage too.
VelmString::VelmString(const VelmString& other) : fStorage(nullptr) {
  if (other.fStorage == nullptr) {
    VELM_TRAIL(kVelmErrBadParameter);
    return;
  }
  fStorage.reset(NewStorage(other.fStorage));
}

VelmString::VelmString(const unsigned short* chars, int length) : fStorage(nullptr) {
  if (chars == nullptr) {
    VELM_TRAIL(kVelmErrBadParameter);
    return;
  }
  // A negative length leaves fStorage null without recording an error, unlike a null chars
  // pointer.
  if (length < 0) {
    return;
  }
  CFRef<CFStringRef> text = CFRef<CFStringRef>::Adopt(CFStringCreateWithCharacters(kCFAllocatorDefault, chars, length));
  if (text) {
    fStorage.reset(NewStorage(text));
  }
}

VelmString::VelmString(CFStringRef text) : fStorage(nullptr) {
  if (text == nullptr) {
    VELM_TRAIL(kVelmErrBadParameter);
    return;
  }
  fStorage.reset(NewStorage(text));
}

VelmString::VelmString(const char* utf8) : fStorage(nullptr) {
  if (utf8 == nullptr) {
    VELM_TRAIL(kVelmErrBadParameter);
    return;
  }
  CFRef<CFStringRef> text =
      CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(kCFAllocatorDefault, utf8, kCFStringEncodingUTF8));
  // UTF-8 that does not decode leaves the string without storage and records nothing.
  if (text) {
    fStorage.reset(NewStorage(text));
  }
}

VelmString::~VelmString() = default;

VelmString& VelmString::operator=(const VelmString& other) {
  // Assigning from a string with no storage keeps this string's current text.
  if (other.fStorage == nullptr) {
    VELM_TRAIL(kVelmErrBadParameter);
    return *this;
  }
  if (&other == this) {
    return *this;
  }
  // The copy is made before fStorage is replaced, so a failed allocation leaves the old text in
  // place.
  auto copy = CFRef<CFMutableStringRef>::Adopt(NewStorage(other.fStorage));
  if (!copy) {
    VELM_TRAIL(kVelmErrOutOfMemory);
    return *this;
  }
  fStorage = std::move(copy);
  return *this;
}

VelmString VelmString::pathSeparator() { return VelmString(CFSTR("/")); }

void VelmString::clear() {
  // Also gives fresh, empty storage to a string that had none.
  fStorage.reset(NewStorage(nullptr));
}

int VelmString::size() const {
  // Without storage the size reads as 0, so isEmpty is also true for such a string.
  if (fStorage == nullptr) {
    VELM_TRAIL(kVelmErrCannotOperate);
    return 0;
  }
  return int(CFStringGetLength(fStorage));
}

bool VelmString::isEmpty() const { return size() == 0; }

CFStringRef VelmString::toCFString() const {
  if (fStorage == nullptr) {
    VELM_TRAIL(kVelmErrCannotOperate);
  }
  // Hands out the stored string itself, which later edits through this object change; null when
  // there is no storage.
  return fStorage;
}

unsigned short* VelmString::ucs2Copy() const {
  if (fStorage == nullptr) {
    VELM_TRAIL(kVelmErrCannotOperate);
    return nullptr;
  }
  return VelmUtilsGetUniCharStringCopy(fStorage);
}

char* VelmString::utf8Copy() const {
  if (fStorage == nullptr) {
    VELM_TRAIL(kVelmErrCannotOperate);
    return nullptr;
  }
  return VelmUtilsGetUTF8StringCopy(fStorage);
}

unsigned short* ucs2Copy(CFStringRef text) {
  if (text == nullptr) {
    VELM_TRAIL(kVelmErrBadParameter);
    return nullptr;
  }
  return VelmUtilsGetUniCharStringCopy(text);
}

char* utf8Copy(CFStringRef text) {
  if (text == nullptr) {
    VELM_TRAIL(kVelmErrBadParameter);
    return nullptr;
  }
  return VelmUtilsGetUTF8StringCopy(text);
}

// Searches.

bool VelmString::endsWithText(CFStringRef x, bool missing, bool caseSensitive) const {
  if (fStorage == nullptr) {
    VELM_TRAIL(kVelmErrCannotOperate);
    return false;
  }
  if (missing) {
    VELM_TRAIL(kVelmErrBadParameter);
    return false;
  }
  // Text that could not be converted (x null, missing false) simply answers false.
  return x != nullptr && VelmUtilsCFStringEndsWith(fStorage, x, caseSensitive);
}

int VelmString::findText(CFStringRef x, bool missing, bool caseSensitive, bool backwards) const {
  if (fStorage == nullptr) {
    VELM_TRAIL(kVelmErrCannotOperate);
    return 0;
  }
  if (missing) {
    VELM_TRAIL(kVelmErrBadParameter);
    return 0;
  }
  // Unconvertible text gives -1, but the two error cases above give 0, which is also the index of
  // a match at the start.
  if (x == nullptr) {
    return -1;
  }
  return int(backwards ? VelmUtilsCFStringLastIndexOf(fStorage, x, caseSensitive)
                       : VelmUtilsCFStringIndexOf(fStorage, x, caseSensitive));
}

bool VelmString::endsWith(CFStringRef x, bool cs) const {
  Text t = From(x);
  return endsWithText(t.string, t.missing, cs);
}
bool VelmString::endsWith(const VelmString& x, bool cs) const {
  // A VelmString argument counts as missing exactly when it has no storage.
  return endsWithText(x.fStorage, x.fStorage == nullptr, cs);
}
bool VelmString::endsWith(const unsigned short* x, bool cs) const {
  Text t = From(x);
  return endsWithText(t.string, t.missing, cs);
}
bool VelmString::endsWith(const char* x, bool cs) const {
  Text t = From(x);
  return endsWithText(t.string, t.missing, cs);
}
bool VelmString::endsWith(unsigned short x, bool cs) const {
  Text t = From(x);
  return endsWithText(t.string, t.missing, cs);
}

int VelmString::indexOf(CFStringRef x, int, bool cs) const {
  Text t = From(x);
  return findText(t.string, t.missing, cs, false);
}
int VelmString::indexOf(const VelmString& x, int, bool cs) const {
  return findText(x.fStorage, x.fStorage == nullptr, cs, false);
}
int VelmString::indexOf(const unsigned short* x, int, bool cs) const {
  Text t = From(x);
  return findText(t.string, t.missing, cs, false);
}
int VelmString::indexOf(const char* x, int, bool cs) const {
  Text t = From(x);
  return findText(t.string, t.missing, cs, false);
}
int VelmString::indexOf(unsigned short x, int, bool cs) const {
  Text t = From(x);
  return findText(t.string, t.missing, cs, false);
}

int VelmString::lastIndexOf(CFStringRef x, int, bool cs) const {
  Text t = From(x);
  return findText(t.string, t.missing, cs, true);
}
int VelmString::lastIndexOf(const VelmString& x, int, bool cs) const {
  return findText(x.fStorage, x.fStorage == nullptr, cs, true);
}
int VelmString::lastIndexOf(const unsigned short* x, int, bool cs) const {
  Text t = From(x);
  return findText(t.string, t.missing, cs, true);
}
int VelmString::lastIndexOf(const char* x, int, bool cs) const {
  Text t = From(x);
  return findText(t.string, t.missing, cs, true);
}
int VelmString::lastIndexOf(unsigned short x, int, bool cs) const {
  Text t = From(x);
  return findText(t.string, t.missing, cs, true);
}

bool VelmString::contains(const VelmString& x, bool caseSensitive) const {
  if (fStorage == nullptr) {
    VELM_TRAIL(kVelmErrCannotOperate);
    return false;
  }
  if (x.fStorage == nullptr) {
    VELM_TRAIL(kVelmErrBadParameter);
    return false;
  }
  return VelmUtilsCFStringContains(fStorage, x.fStorage, caseSensitive);
}

// Split and edit.

std::deque<VelmString> VelmString::splitText(CFStringRef x, bool missing) const {
  std::deque<VelmString> pieces;
  if (fStorage == nullptr) {
    VELM_TRAIL(kVelmErrCannotOperate);
    return pieces;
  }
  if (missing) {
    VELM_TRAIL(kVelmErrBadParameter);
    return pieces;
  }
  const CFIndex length = CFStringGetLength(fStorage);
  CFIndex start = 0;
  // An empty or unconvertible separator skips the loop, so the whole string comes back as one
  // piece.
  if (x != nullptr && CFStringGetLength(x) > 0) {
    CFRange found;
    // Each match adds the text before it and moves start past it. Splitting "a,b," on "," gives
    // "a", then "b"; at start 4 the search over an empty range fails, and the rest adds a final
    // empty piece.
    while (start <= length &&
           CFStringFindWithOptions(fStorage, x, CFRangeMake(start, length - start), 0, &found)) {
      CFRef<CFStringRef> piece = CFRef<CFStringRef>::Adopt(
          CFStringCreateWithSubstring(kCFAllocatorDefault, fStorage, CFRangeMake(start, found.location - start)));
      // emplace_back uses the CFStringRef constructor, which copies the piece into new storage of
      // its own.
      pieces.emplace_back(piece.get());
      start = found.location + found.length;
    }
  }
  CFRef<CFStringRef> rest = CFRef<CFStringRef>::Adopt(
      CFStringCreateWithSubstring(kCFAllocatorDefault, fStorage, CFRangeMake(start, length - start)));
  pieces.emplace_back(rest.get());
  return pieces;
}

std::deque<VelmString> VelmString::split(CFStringRef x) const {
  Text t = From(x);
  return splitText(t.string, t.missing);
}
std::deque<VelmString> VelmString::split(const VelmString& x) const {
  return splitText(x.fStorage, x.fStorage == nullptr);
}
std::deque<VelmString> VelmString::split(const unsigned short* x) const {
  Text t = From(x);
  return splitText(t.string, t.missing);
}
std::deque<VelmString> VelmString::split(const char* x) const {
  Text t = From(x);
  return splitText(t.string, t.missing);
}
std::deque<VelmString> VelmString::split(unsigned short x) const {
  Text t = From(x);
  return splitText(t.string, t.missing);
}

// chop can be const because it edits the CoreFoundation string that fStorage points to, not the
// pointer itself.
void VelmString::chop(int n) const {
  if (fStorage == nullptr) {
    VELM_TRAIL(kVelmErrCannotOperate);
    return;
  }
  VelmUtilsCFStringChop(fStorage, n);
}

void VelmString::appendText(CFStringRef x, bool missing) {
  if (fStorage == nullptr) {
    VELM_TRAIL(kVelmErrCannotOperate);
    return;
  }
  if (missing) {
    VELM_TRAIL(kVelmErrBadParameter);
    return;
  }
  // Unconvertible text appends nothing and records no error.
  if (x != nullptr) {
    CFStringAppend(fStorage, x);
  }
}

VelmString& VelmString::operator+=(CFStringRef x) {
  Text t = From(x);
  appendText(t.string, t.missing);
  return *this;
}
VelmString& VelmString::operator+=(const VelmString& x) {
  // Appending a string to itself appends a snapshot of its text.
  CFRef<CFStringRef> text(x.fStorage);
  // Without the copy, the source and the target of CFStringAppend would be the same mutable
  // string.
  if (text && &x == this) {
    text = CFRef<CFStringRef>::Adopt(CFStringCreateCopy(kCFAllocatorDefault, x.fStorage));
  }
  appendText(text, x.fStorage == nullptr);
  return *this;
}
VelmString& VelmString::operator+=(const unsigned short* x) {
  Text t = From(x);
  appendText(t.string, t.missing);
  return *this;
}
VelmString& VelmString::operator+=(const char* x) {
  Text t = From(x);
  appendText(t.string, t.missing);
  return *this;
}
VelmString& VelmString::operator+=(unsigned short x) {
  Text t = From(x);
  appendText(t.string, t.missing);
  return *this;
}

// Comparison.

bool VelmString::compareText(CFStringRef other, int* order) const {
  if (fStorage == nullptr) {
    VELM_TRAIL(kVelmErrCannotOperate);
    return false;
  }
  if (other == nullptr) {
    VELM_TRAIL(kVelmErrBadParameter);
    return false;
  }
  // Compares raw UTF-16 code units, so the order ignores case rules and locale; "B" (0x42) sorts
  // before "a" (0x61).
  const int c = Units(fStorage).compare(Units(other));
  *order = c < 0 ? -1 : (c > 0 ? 1 : 0);
  return true;
}

bool VelmString::operator==(CFStringRef other) const {
  int order = 0;
  return compareText(other, &order) && order == 0;
}
bool VelmString::operator==(const VelmString& other) const {
  int order = 0;
  return compareText(other.fStorage, &order) && order == 0;
}
// An error makes compareText return false, so == and != both answer false when either side has no
// storage.
bool VelmString::operator!=(CFStringRef other) const {
  int order = 0;
  return compareText(other, &order) && order != 0;
}
bool VelmString::operator!=(const VelmString& other) const {
  int order = 0;
  return compareText(other.fStorage, &order) && order != 0;
}
bool VelmString::operator<(const VelmString& other) const {
  int order = 0;
  return compareText(other.fStorage, &order) && order < 0;
}
bool VelmString::operator>(const VelmString& other) const {
  int order = 0;
  return compareText(other.fStorage, &order) && order > 0;
}
bool VelmString::operator<=(const VelmString& other) const {
  int order = 0;
  // On error <= and >= also answer false, so they are not simply the negation of > and <.
  return compareText(other.fStorage, &order) && !(order > 0);
}
bool VelmString::operator>=(const VelmString& other) const {
  int order = 0;
  return compareText(other.fStorage, &order) && !(order < 0);
}
