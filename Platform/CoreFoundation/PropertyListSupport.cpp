#include "PropertyListSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string_view>
#include <unordered_set>

#include "CFArray.h"
#include "CFCollections.h"
#include "CFData.h"
#include "CFDate.h"
#include "CFDictionary.h"
#include "CFNumber.h"
#include "CFRuntime.h"
#include "CFString.h"
#include "KeyedHash.h"

namespace cf::plist {

namespace {

constexpr double kSecondsFrom1970 = 978307200.0;

// How the leaves a list holds are counted: not at all (a lower bound, cheap to take),
// each object once, or equal leaves once.
enum class Leaves { kNone, kObjects, kValues };

// Checks a list once per container and measures each leaf object once, however often they
// are shared, and measures what it holds and what writing it takes (see kWriteInflation):
// the time is linear in what the list holds.
class Validator {
 public:
  Validator(CFPropertyListFormat format, std::string* why, Leaves leaves)
      : format_(format), why_(why), leaves_(leaves) {}

  bool Run(CFTypeRef value) {
    Visit visit;
    if (!Check(value, 0, &visit)) return false;
    written_ = visit.written;
    text_ = Add(visit.text, kDocumentBytes);
    return true;
  }
  uint64_t held() const { return held_; }
  uint64_t written() const { return written_; }
  // The XML document's length, from above.
  uint64_t text() const { return text_; }

 private:
  // What a container (or leaf) takes written out, and the levels of containers in it. Its
  // XML text, at the depth of the value written: text bytes and lines, each of which takes
  // a tab more a level deeper. Kept for each container met, in as little as before the text
  // was measured (kCheckContainerBytes).
  struct Visit {
    uint64_t written = 0;
    uint64_t text = 0;
    uint64_t lines : 52 = 0;  // stops at kMaxLines
    uint64_t height : 11 = 0;
    uint64_t open : 1 = 0;  // a container on the path being checked
  };
  static_assert(sizeof(Visit) == 24);
  static constexpr uint64_t kMaxLines = (uint64_t{1} << 52) - 1;
  static uint64_t AddLines(uint64_t a, uint64_t b) { return std::min(a + b, kMaxLines); }
  // The XML header and the closing tag of the document.
  static constexpr uint64_t kDocumentBytes = 256;
  // The longest text of a number or date, and what an escaped UTF-16 unit may take ("&amp;").
  static constexpr uint64_t kScalarText = 24;
  static constexpr uint64_t kUnitText = 5;
  static constexpr uint64_t kDataLine = 16;
  // A leaf's XML text from above; as a dictionary key when key.
  static Visit LeafText(CFTypeRef value, Kind kind, bool key) {
    switch (kind) {
      case Kind::kString: {
        const uint64_t escaped = kUnitText * Chars(static_cast<CFStringRef>(value)).size();
        return Visit{0, escaped + (key ? 12 : 18), 1, 0};  // <key></key> or <string></string>, a newline
      }
      case Kind::kData: {
        const auto length = static_cast<uint64_t>(CFDataGetLength(static_cast<CFDataRef>(value)));
        const uint64_t base64 = 4 * ((length + 2) / 3);
        const uint64_t lines = (base64 + kDataLine - 1) / kDataLine;
        return Visit{0, 15 + base64 + lines, 2 + lines, 0};  // <data>, the lines, </data>
      }
      case Kind::kBoolean:
        return Visit{0, 9, 1, 0};
      default:
        return Visit{0, 20 + kScalarText, 1, 0};  // <integer></integer> and the like
    }
  }
  using Seen = Visit;
  // The containers met: open addressing on their addresses, without an allocation each.
  class SeenTable {
   public:
    // The entry of key (valid while grown() stays the same), and whether it is new.
    std::pair<Seen*, bool> Insert(CFTypeRef key) {
      if (2 * (count_ + 1) > slots_.size()) Grow();
      for (size_t i = Home(key);; i = (i + 1) & (slots_.size() - 1)) {
        if (slots_[i].key == key) return {&slots_[i].seen, false};
        if (slots_[i].key == nullptr) {
          slots_[i].key = key;
          ++count_;
          return {&slots_[i].seen, true};
        }
      }
    }

   private:
    struct Slot {
      CFTypeRef key = nullptr;
      Seen seen;
    };
    size_t Home(CFTypeRef key) const {
      return static_cast<size_t>((reinterpret_cast<uintptr_t>(key) * 0x9E3779B97F4A7C15ULL) >> (64 - bits_));
    }
    void Grow() {
      ++grown_;
      std::vector<Slot> old = std::move(slots_);
      bits_ = old.empty() ? 6 : bits_ + 1;
      slots_.assign(size_t{1} << bits_, Slot{});
      count_ = 0;
      for (const Slot& slot : old)
        if (slot.key != nullptr) *Insert(slot.key).first = slot.seen;
    }
    std::vector<Slot> slots_;
    size_t count_ = 0;
    int bits_ = 0;
    int grown_ = 0;

   public:
    int grown() const { return grown_; }
  };
  // A leaf counted by value, with its hash taken once: a set's lookups never hash content again.
  struct Leaf {
    CFTypeRef value;
    size_t hash;
  };
  // Keyed, as leaves come from outside: a string's kept hash, the bytes of a data.
  static size_t HashOf(CFTypeRef leaf) {
    switch (KindOf(leaf)) {
      case Kind::kString:
        return CFHash(leaf);
      case Kind::kData: {
        const auto data = static_cast<CFDataRef>(leaf);
        return KeyedHash(CFDataGetBytePtr(data), static_cast<size_t>(CFDataGetLength(data)));
      }
      default:
        return PlaceHash(CFHash(leaf));
    }
  }
  struct LeafHash {
    size_t operator()(const Leaf& leaf) const { return leaf.hash; }
  };
  struct LeafEqual {
    bool operator()(const Leaf& a, const Leaf& b) const {
      return a.value == b.value ||
             (a.hash == b.hash && KindOf(a.value) == KindOf(b.value) && CFEqual(a.value, b.value));
    }
  };

  static uint64_t Add(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

  bool Check(CFTypeRef value, int depth, Visit* visit) {
    const Kind kind = KindOf(value);
    if (kind == Kind::kInvalid) return Fail(value);
    if (format_ == kCFPropertyListOpenStepFormat && kind != Kind::kString && kind != Kind::kData &&
        kind != Kind::kArray && kind != Kind::kDictionary)
      return Fail(value);
    if (kind != Kind::kArray && kind != Kind::kDictionary) {
      uint64_t units = kObjectUnits;
      if (kind == Kind::kString) units += 2 * Chars(static_cast<CFStringRef>(value)).size();
      if (kind == Kind::kData) units += static_cast<uint64_t>(CFDataGetLength(static_cast<CFDataRef>(value)));
      // Each leaf object is measured once, however often it is shared; by value, its
      // content is hashed that once too.
      bool fresh = leaves_ != Leaves::kNone && objects_.insert(value).second;
      if (fresh && leaves_ == Leaves::kValues) fresh = values_.insert(Leaf{value, HashOf(value)}).second;
      if (fresh) held_ = Add(held_, units);
      *visit = LeafText(value, kind, false);
      visit->written = units;
      return true;
    }
    if (depth >= kMaxDepth) return TooDeep();
    const auto [found, fresh] = containers_.Insert(value);
    const int grown = containers_.grown();
    if (!fresh) {
      const Seen& seen = *found;
      if (seen.open) {
        *why_ = "property list contains a container that holds itself";
        return false;
      }
      if (depth + static_cast<int>(seen.height) > kMaxDepth) return TooDeep();
      *visit = seen;
      return true;
    }
    found->open = 1;
    std::vector<CFTypeRef> children;  // elements, or keys then values
    size_t count = 0;
    if (kind == Kind::kArray) {
      children = ArrayValues(static_cast<CFArrayRef>(value));
      count = children.size();
    } else {
      const auto dict = static_cast<CFDictionaryRef>(value);
      count = static_cast<size_t>(CFDictionaryGetCount(dict));
      children.resize(2 * count);
      if (count > 0) CFDictionaryGetKeysAndValues(dict, children.data(), children.data() + count);
    }
    const uint64_t own = kObjectUnits + kSlotUnits * children.size();
    held_ = Add(held_, own);
    // <array/>, or <array> and </array> about the children a tab deeper (dictionaries alike).
    Visit sum{own, count == 0 ? 9u : 17u, count == 0 ? 1u : 2u, 1};
    for (size_t i = 0; i < count; ++i) {
      Visit part;
      if (kind == Kind::kDictionary) {
        if (CFGetTypeID(children[i]) != CFStringGetTypeID()) {
          *why_ = "dictionary keys must be strings";
          return false;
        }
        Check(children[i], depth + 1, &part);  // a string: always valid
        sum.written = Add(sum.written, part.written);
        const Visit key = LeafText(children[i], Kind::kString, true);
        sum.text = Add(sum.text, key.text + key.lines);
        sum.lines = AddLines(sum.lines, 1);
      }
      if (!Check(children[kind == Kind::kDictionary ? count + i : i], depth + 1, &part)) return false;
      sum.written = Add(sum.written, part.written);
      sum.text = Add(sum.text, Add(part.text, part.lines));
      sum.lines = AddLines(sum.lines, part.lines);
      if (part.height + 1 > sum.height) sum.height = part.height + 1;
    }
    *(containers_.grown() == grown ? found : containers_.Insert(value).first) = sum;
    *visit = sum;
    return true;
  }

  bool TooDeep() {
    *why_ = "property list nests deeper than 512 levels";
    return false;
  }

  bool Fail(CFTypeRef value) {
    std::string typeName = "NULL";
    if (value != nullptr) {
      CFRef<CFStringRef> name = CFRef<CFStringRef>::Adopt(CFCopyTypeIDDescription(CFGetTypeID(value)));
      typeName = name ? ToUTF8(name) : "unknown";
    }
    char text[160];
    std::snprintf(text, sizeof text, "property lists of format %ld cannot contain objects of type '%s'",
                  static_cast<long>(format_), typeName.c_str());
    *why_ = text;
    return false;
  }

  CFPropertyListFormat format_;
  std::string* why_;
  Leaves leaves_;
  SeenTable containers_;
  std::unordered_set<CFTypeRef> objects_;
  std::unordered_set<Leaf, LeafHash, LeafEqual> values_;
  uint64_t held_ = 0;
  uint64_t written_ = 0;
  uint64_t text_ = 0;
};

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t* year, unsigned* month, unsigned* day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *day = doy - (153 * mp + 2) / 5 + 1;
  *month = mp < 10 ? mp + 3 : mp - 9;
  *year = static_cast<int64_t>(yoe) + era * 400 + (*month <= 2);
}

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysInMonth(int64_t y, unsigned m) {
  static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Reads exactly `digits` decimal digits at *p.
bool ReadDigits(std::string_view text, size_t* p, size_t digits, int64_t* value) {
  if (text.size() - *p < digits) return false;
  int64_t v = 0;
  for (size_t i = 0; i < digits; ++i) {
    const char c = text[*p + i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *p += digits;
  *value = v;
  return true;
}

bool Expect(std::string_view text, size_t* p, char c) {
  if (*p >= text.size() || text[*p] != c) return false;
  ++*p;
  return true;
}

}  // namespace

Kind KindOf(CFTypeRef value) {
  if (value == nullptr) return Kind::kInvalid;
  const CFTypeID id = CFGetTypeID(value);
  if (id == CFStringGetTypeID()) return Kind::kString;
  if (id == CFNumberGetTypeID())
    return CFNumberIsFloatType(static_cast<CFNumberRef>(value)) ? Kind::kReal : Kind::kInteger;
  if (id == CFBooleanGetTypeID()) return Kind::kBoolean;
  if (id == CFDataGetTypeID()) return Kind::kData;
  if (id == CFDateGetTypeID()) return Kind::kDate;
  if (id == CFArrayGetTypeID()) return Kind::kArray;
  if (id == CFDictionaryGetTypeID()) return Kind::kDictionary;
  return Kind::kInvalid;
}

bool WithinBudget(uint64_t written, uint64_t held) {
  return held > (UINT64_MAX - kWriteAllowance) / kWriteInflation || written <= kWriteInflation * held + kWriteAllowance;
}

bool WithinTextBudget(uint64_t bytes, uint64_t held) {
  return held > (UINT64_MAX / kTextPerUnit - kWriteAllowance) / kWriteInflation ||
         bytes <= kTextPerUnit * (kWriteInflation * held + kWriteAllowance);
}

namespace {

// What a list is measured against: nothing, the write budget (deep copies), or that and, for
// the XML form, the text budget (writes).
enum class Limit { kNone, kCopy, kWrite };

bool Run(CFTypeRef value, CFPropertyListFormat format, std::string* why, Limit limit) {
  std::string ignored;
  std::string* reason = why != nullptr ? why : &ignored;
  if (format != kCFPropertyListXMLFormat_v1_0 && format != kCFPropertyListBinaryFormat_v1_0 &&
      format != kCFPropertyListOpenStepFormat) {
    *reason = "unknown property-list format";
    return false;
  }
  Validator validator(format, reason, Leaves::kNone);
  if (!validator.Run(value)) return false;
  // Most lists are within the budget on their containers alone; the others are measured
  // again with their leaves. The binary form keeps equal leaves once, and reads back
  // sharing them: it is measured so, and what it holds counts them once.
  const bool xml = format == kCFPropertyListXMLFormat_v1_0 && limit == Limit::kWrite;
  auto within = [xml](const Validator& measured) {
    return WithinBudget(measured.written(), measured.held()) &&
           (!xml || WithinTextBudget(measured.text(), measured.held()));
  };
  if (limit == Limit::kNone || within(validator)) return true;
  Validator exact(format, reason, format == kCFPropertyListBinaryFormat_v1_0 ? Leaves::kValues : Leaves::kObjects);
  if (exact.Run(value) && within(exact)) return true;
  *reason = "property list expands beyond the allowed size when written";
  return false;
}

}  // namespace

bool Validate(CFTypeRef value, CFPropertyListFormat format, std::string* why) {
  return Run(value, format, why, Limit::kNone);
}

bool ValidateForWriting(CFTypeRef value, CFPropertyListFormat format, std::string* why) {
  return Run(value, format, why, Limit::kWrite);
}

bool ValidateForCopying(CFTypeRef value, std::string* why) {
  return Run(value, kCFPropertyListXMLFormat_v1_0, why, Limit::kCopy);
}

std::vector<CFTypeRef> ArrayValues(CFArrayRef array) {
  std::vector<CFTypeRef> values(static_cast<size_t>(CFArrayGetCount(array)));
  if (!values.empty()) CFArrayGetValues(array, CFRangeMake(0, static_cast<CFIndex>(values.size())), values.data());
  return values;
}

std::vector<std::pair<CFTypeRef, CFTypeRef>> SortedEntries(CFDictionaryRef dict) {
  const CFIndex count = CFDictionaryGetCount(dict);
  std::vector<const void*> keys(count), values(count);
  if (count > 0) CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
  std::vector<std::pair<CFTypeRef, CFTypeRef>> entries;
  entries.reserve(count);
  for (CFIndex i = 0; i < count; ++i) entries.emplace_back(keys[i], values[i]);
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return Chars(static_cast<CFStringRef>(a.first)) < Chars(static_cast<CFStringRef>(b.first));
  });
  return entries;
}

int64_t IntegerValue(CFTypeRef number) {
  int64_t value = 0;
  CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberSInt64Type, &value);
  return value;
}

double RealValue(CFTypeRef number) {
  double value = 0;
  CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberFloat64Type, &value);
  return value;
}

double DateValue(CFTypeRef date) { return CFDateGetAbsoluteTime(static_cast<CFDateRef>(date)); }

CFTypeRef MakeString(std::u16string chars, CFOptionFlags options) {
  if (options == kCFPropertyListMutableContainersAndLeaves) return CreateMutableString(std::move(chars));
  return CreateString(std::move(chars));
}

CFTypeRef MakeData(const uint8_t* bytes, size_t length, CFOptionFlags options) {
  if (options == kCFPropertyListMutableContainersAndLeaves) {
    CFMutableDataRef data = CFDataCreateMutable(nullptr, 0);
    CFDataAppendBytes(data, bytes, static_cast<CFIndex>(length));
    return data;
  }
  return CFDataCreate(nullptr, bytes, static_cast<CFIndex>(length));
}

CFTypeRef MakeInteger(int64_t value) { return CFNumberCreate(nullptr, kCFNumberSInt64Type, &value); }

CFTypeRef MakeReal(double value) { return CFNumberCreate(nullptr, kCFNumberFloat64Type, &value); }

CFTypeRef MakeDate(double absoluteTime) { return CFDateCreate(nullptr, absoluteTime); }

CFTypeRef MakeArray(const std::vector<CFRef<CFTypeRef>>& values, CFOptionFlags options) {
  std::vector<const void*> raw;
  raw.reserve(values.size());
  for (const auto& value : values) raw.push_back(value.get());
  // Made in one block of its size; the references it takes over are its own once it is made.
  CFTypeRef array = CreateArrayAdopting(raw.data(), raw.size(), options != kCFPropertyListImmutable);
  for (const void* value : raw) CFRetain(value);
  return array;
}

CFTypeRef MakeDictionary(const std::vector<CFRef<CFTypeRef>>& keys, const std::vector<CFRef<CFTypeRef>>& values,
                         CFOptionFlags options) {
  const size_t count = std::min(keys.size(), values.size());
  std::vector<CFTypeRef> pairs;
  pairs.reserve(2 * count);
  for (size_t i = 0; i < count; ++i) {
    pairs.push_back(keys[i].get());
    pairs.push_back(values[i].get());
  }
  // Made in one table of its size, taking over a reference of each key and value.
  for (CFTypeRef item : pairs) CFRetain(item);
  try {
    return CreateDictionaryAdopting(pairs.data(), count, options != kCFPropertyListImmutable);
  } catch (...) {
    for (CFTypeRef item : pairs) CFRelease(item);
    throw;
  }
}

CFTypeRef MakeArrayAdopting(const CFTypeRef* values, size_t count, CFOptionFlags options) {
  return CreateArrayAdopting(values, count, options != kCFPropertyListImmutable);
}

CFTypeRef MakeDictionaryAdopting(const CFTypeRef* pairs, size_t count, CFOptionFlags options) {
  return CreateDictionaryAdopting(pairs, count, options != kCFPropertyListImmutable);
}

std::string FormatDate(double absoluteTime) {
  double seconds = std::floor(absoluteTime + kSecondsFrom1970);
  if (!std::isfinite(seconds)) seconds = 0;
  // Keep years within 4 or 5 digits (and the arithmetic within range).
  seconds = std::clamp(seconds, -1e12, 1e12);
  const auto total = static_cast<int64_t>(seconds);
  int64_t days = total / 86400;
  int64_t rest = total % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  int64_t year;
  unsigned month, day;
  CivilFromDays(days, &year, &month, &day);
  char text[64];
  std::snprintf(text, sizeof text, "%s%04lld-%02u-%02uT%02d:%02d:%02dZ", year < 0 ? "-" : "",
                static_cast<long long>(year < 0 ? -year : year), month, day, static_cast<int>(rest / 3600),
                static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
  return text;
}

bool ParseDate(std::string_view text, double* absoluteTime) {
  size_t p = 0;
  bool negative = false;
  if (!text.empty() && text[0] == '-') {
    negative = true;
    p = 1;
  }
  size_t yearDigits = 0;
  while (p + yearDigits < text.size() && text[p + yearDigits] >= '0' && text[p + yearDigits] <= '9') ++yearDigits;
  if (yearDigits < 4 || yearDigits > 6) return false;
  int64_t year, month, day, hour, minute, second;
  if (!ReadDigits(text, &p, yearDigits, &year) || !Expect(text, &p, '-') || !ReadDigits(text, &p, 2, &month) ||
      !Expect(text, &p, '-') || !ReadDigits(text, &p, 2, &day) || !Expect(text, &p, 'T') ||
      !ReadDigits(text, &p, 2, &hour) || !Expect(text, &p, ':') || !ReadDigits(text, &p, 2, &minute) ||
      !Expect(text, &p, ':') || !ReadDigits(text, &p, 2, &second) || !Expect(text, &p, 'Z') || p != text.size())
    return false;
  if (negative) year = -year;
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, static_cast<unsigned>(month)) || hour > 23 ||
      minute > 59 || second > 59)
    return false;
  const int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  *absoluteTime = static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second) - kSecondsFrom1970;
  return true;
}

}  // namespace cf::plist
