// Comparison and search: a character-by-character compare over folded text.
#include <unicode/uchar.h>
#include <unicode/unorm2.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "CFArray.h"
#include "CFString.h"
#include "CFStringObject.h"

namespace cf {
namespace {

// These are the options that route comparison and search through FoldedText; with none of them
// set, both work on the raw UTF-16 units.
constexpr CFStringCompareFlags kFoldingOptions = kCFCompareCaseInsensitive | kCFCompareNonliteral |
                                                 kCFCompareWidthInsensitive | kCFCompareDiacriticInsensitive;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Text with the compare options applied, and where each folded unit came from. Text is
// folded by elements: a code point, or with canonical equivalence a normalisation
// segment (a starter and the marks that follow it). Matches start and end only at
// element boundaries.
class FoldedText {
 public:
  // base is added to every recorded origin, so a FoldedText over a slice reports indices into the
  // whole string. For n folded units, origin_ and boundary_ end with n + 1 entries: one per unit
  // plus the end sentinel.
  FoldedText(std::u16string_view text, CFIndex base, CFStringCompareFlags options) {
    // Nonliteral and diacritic insensitivity both need canonical decomposition. Nonliteral needs
    // it so composed and decomposed spellings fold alike; diacritic insensitivity needs it so
    // marks become separate code points that can be dropped.
    const bool decompose = (options & (kCFCompareNonliteral | kCFCompareDiacriticInsensitive)) != 0;
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfd = decompose ? unorm2_getNFDInstance(&status) : nullptr;
    // If ICU cannot supply NFD, elements fall back to single code points and nothing is
    // decomposed.
    if (U_FAILURE(status)) nfd = nullptr;
    units_.reserve(text.size());
    size_t i = 0;
    std::u16string element;
    while (i < text.size()) {
      size_t end = i;
      size_t n = 0;
      CodePointAt(text, end, &n);
      end += n;
      if (nfd != nullptr) {
        // Extends the element over following code points with no normalisation boundary before
        // them, such as a base letter's combining marks, so a match cannot begin or end inside
        // such a cluster.
        while (end < text.size()) {
          const uint32_t next = CodePointAt(text, end, &n);
          if (unorm2_hasBoundaryBefore(nfd, static_cast<UChar32>(next))) break;
          end += n;
        }
      }
      element.assign(text.substr(i, end - i));
      if (nfd != nullptr) element = Decompose(nfd, element);
      MarkBoundary(base + static_cast<CFIndex>(i));
      for (size_t k = 0; k < element.size(); k += n) {
        uint32_t c = CodePointAt(element, k, &n);
        // Non-spacing marks are dropped, so e plus a combining acute folds to plain e. An element
        // made only of marks emits no units at all.
        if ((options & kCFCompareDiacriticInsensitive) && u_charType(static_cast<UChar32>(c)) == U_NON_SPACING_MARK)
          continue;
        // Shifts the range 0xFF01 to 0xFF5E down by 0xFEE0; for example, 0xFF21 becomes 0x41.
        if ((options & kCFCompareWidthInsensitive) && c >= 0xFF01 && c <= 0xFF5E) c -= 0xFEE0;
        // This is simple folding: each code point maps to exactly one code point, never to a
        // longer expansion.
        if (options & kCFCompareCaseInsensitive) c = static_cast<uint32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
        const size_t before = units_.size();
        AppendUTF16(units_, c);
        // Every unit records its element's start, so Origin of any boundary points at the start of
        // an element in the source.
        for (size_t u = before; u < units_.size(); ++u) {
          origin_.push_back(base + static_cast<CFIndex>(i));
          boundary_.push_back(false);
        }
        // Only the first unit emitted after MarkBoundary becomes a boundary. The second unit of a
        // surrogate pair, or a later code point of the same element, never does.
        boundary_[before] = pendingBoundary_;
        pendingBoundary_ = false;
      }
      i = end;
    }
    // The end sentinel is a boundary at index units_.size() that maps to the source end, which
    // lets a match end on the last unit.
    MarkBoundary(base + static_cast<CFIndex>(text.size()));
    origin_.push_back(pendingOrigin_);
    boundary_.push_back(true);
  }

  const std::u16string& units() const { return units_; }
  bool IsBoundary(size_t i) const { return boundary_[i]; }
  // The source index of folded position i (a boundary).
  CFIndex Origin(size_t i) const { return origin_[i]; }

 private:
  static std::u16string Decompose(const UNormalizer2* nfd, const std::u16string& text) {
    UErrorCode status = U_ZERO_ERROR;
    // Reserves four times the input plus slack. If NFD needs more, unorm2_normalize reports
    // failure and the element is used undecomposed.
    std::u16string out(text.size() * 4 + 8, u'\0');
    const int32_t n = unorm2_normalize(nfd, reinterpret_cast<const UChar*>(text.data()),
                                       static_cast<int32_t>(text.size()), reinterpret_cast<UChar*>(out.data()),
                                       static_cast<int32_t>(out.size()), &status);
    if (U_FAILURE(status)) return text;
    out.resize(static_cast<size_t>(n));
    return out;
  }

  // An element starts here: the next folded unit is a boundary that maps to source.
  // Elements that fold to nothing hand their boundary to the next one.
  void MarkBoundary(CFIndex source) {
    pendingBoundary_ = true;
    pendingOrigin_ = source;
  }

  std::u16string units_;
  std::vector<CFIndex> origin_;
  std::vector<bool> boundary_;
  // Set by MarkBoundary and taken by the next emitted unit, so a run of elements that fold to
  // nothing leaves a single boundary for the unit that follows.
  bool pendingBoundary_ = false;
  // Only the end sentinel reads this; ordinary units take their origin from their own element.
  CFIndex pendingOrigin_ = 0;
};

CFComparisonResult Order(int difference) {
  return difference < 0 ? kCFCompareLessThan : (difference > 0 ? kCFCompareGreaterThan : kCFCompareEqualTo);
}

// This is raw code-unit order, so a surrogate pair sorts below units from U+E000 to U+FFFF.
CFComparisonResult CompareLiteral(std::u16string_view a, std::u16string_view b) { return Order(a.compare(b)); }

// Compares folded texts unit by unit; digit runs compare by value when numeric is set.
CFComparisonResult CompareUnits(std::u16string_view a, std::u16string_view b, bool numeric) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    // For digit runs, leading zeros are skipped but one digit is always kept; then the shorter run
    // is the smaller number, and equal lengths compare digit by digit. For example, 007 against 10
    // compares 7 with 10 and is less, while 007 against 7 is equal and both sides move past their
    // runs.
    if (numeric && IsDigit(a[i]) && IsDigit(b[j])) {
      size_t endA = i, endB = j;
      while (endA < a.size() && IsDigit(a[endA])) ++endA;
      while (endB < b.size() && IsDigit(b[endB])) ++endB;
      while (i + 1 < endA && a[i] == u'0') ++i;
      while (j + 1 < endB && b[j] == u'0') ++j;
      if (endA - i != endB - j) return (endA - i) < (endB - j) ? kCFCompareLessThan : kCFCompareGreaterThan;
      const CFComparisonResult digits = CompareLiteral(a.substr(i, endA - i), b.substr(j, endB - j));
      if (digits != kCFCompareEqualTo) return digits;
      i = endA, j = endB;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j] ? kCFCompareLessThan : kCFCompareGreaterThan;
    ++i, ++j;
  }
  // When one side runs out first, the longer text is greater. Texts that end together are equal,
  // even if their digit runs differed only in leading zeros.
  const bool aLeft = i < a.size(), bLeft = j < b.size();
  return aLeft == bLeft ? kCFCompareEqualTo : (aLeft ? kCFCompareGreaterThan : kCFCompareLessThan);
}

// A match needs element boundaries at both ends. at + pattern.size() can reach units().size(),
// where the end sentinel is always a boundary.
bool MatchesAt(const FoldedText& text, std::u16string_view pattern, size_t at) {
  return text.IsBoundary(at) && text.IsBoundary(at + pattern.size()) &&
         std::u16string_view(text.units()).substr(at, pattern.size()) == pattern;
}

// A range value of the arrays of find results: counted, so copies of the array share it.
// The range comes first, so a value pointer is the box pointer.
struct RangeBox {
  CFRange range;
  long refs = 1;
};

RangeBox* BoxOf(const void* value) { return reinterpret_cast<RangeBox*>(const_cast<void*>(value)); }

// A relaxed increment suffices because the caller already holds a reference. The acq_rel decrement
// in ReleaseRange orders earlier uses before the delete by whoever drops the last reference.
const void* RetainRange(CFAllocatorRef, const void* value) {
  std::atomic_ref<long>(BoxOf(value)->refs).fetch_add(1, std::memory_order_relaxed);
  return value;
}

void ReleaseRange(CFAllocatorRef, const void* value) {
  RangeBox* box = BoxOf(value);
  if (std::atomic_ref<long>(box->refs).fetch_sub(1, std::memory_order_acq_rel) == 1) delete box;
}

// Compares the ranges by value, read through the box's first member.
Boolean EqualRanges(const void* a, const void* b) {
  const auto* x = static_cast<const CFRange*>(a);
  const auto* y = static_cast<const CFRange*>(b);
  return x->location == y->location && x->length == y->length;
}

}  // namespace

// With no folding and no numeric option the result is plain code-unit order. Numeric alone runs
// CompareUnits on the raw text, so digit runs still compare by value.
CFComparisonResult CompareChars(std::u16string_view a, std::u16string_view b, CFStringCompareFlags options) {
  const bool numeric = (options & kCFCompareNumerically) != 0;
  CFComparisonResult result;
  if ((options & kFoldingOptions) == 0) {
    if (!numeric) return CompareLiteral(a, b);
    result = CompareUnits(a, b, true);
  } else {
    const FoldedText foldedA(a, 0, options);
    const FoldedText foldedB(b, 0, options);
    result = CompareUnits(foldedA.units(), foldedB.units(), numeric);
  }
  // Strings equal under the options still have one order when it is forced.
  if (result == kCFCompareEqualTo && (options & kCFCompareForcedOrdering)) result = CompareLiteral(a, b);
  return result;
}

bool FindChars(std::u16string_view text, std::u16string_view pattern, CFRange range, CFStringCompareFlags options,
               CFRange* result) {
  // An empty pattern or a range outside text never matches.
  if (pattern.empty() || !RangeInside(range, text.size())) return false;
  const bool backwards = (options & kCFCompareBackwards) != 0;
  const bool anchored = (options & kCFCompareAnchored) != 0;
  std::u16string_view within = text.substr(static_cast<size_t>(range.location), static_cast<size_t>(range.length));
  if ((options & kFoldingOptions) == 0) {
    size_t at = std::u16string_view::npos;
    if (pattern.size() <= within.size()) {
      if (anchored) {
        // Anchored checks only one position: the start of the range, or its end with Backwards.
        const size_t candidate = backwards ? within.size() - pattern.size() : 0;
        if (within.substr(candidate, pattern.size()) == pattern) at = candidate;
      } else {
        // Takes the first match, or the last one with Backwards.
        at = backwards ? within.rfind(pattern) : within.find(pattern);
      }
    }
    if (at == std::u16string_view::npos) return false;
    if (result != nullptr) *result = CFRangeMake(range.location + static_cast<CFIndex>(at), static_cast<CFIndex>(pattern.size()));
    return true;
  }
  // The slice is folded with base range.location, so its origins are indices into the whole text.
  const FoldedText folded(within, range.location, options);
  const FoldedText foldedPattern(pattern, 0, options);
  std::u16string_view needle = foldedPattern.units();
  const size_t size = folded.units().size();
  // A pattern that folds to nothing, such as one made only of dropped marks, finds nothing.
  if (needle.empty() || needle.size() > size) return false;
  const size_t last = size - needle.size();
  size_t found = std::u16string_view::npos;
  if (anchored) {
    const size_t candidate = backwards ? last : 0;
    if (MatchesAt(folded, needle, candidate)) found = candidate;
  } else if (backwards) {
    // Runs at from last down to 0; testing before decrementing keeps the unsigned index from
    // wrapping below zero.
    for (size_t at = last + 1; at-- > 0;)
      if (MatchesAt(folded, needle, at)) {
        found = at;
        break;
      }
  } else {
    for (size_t at = 0; at <= last; ++at)
      if (MatchesAt(folded, needle, at)) {
        found = at;
        break;
      }
  }
  if (found == std::u16string_view::npos) return false;
  if (result != nullptr) {
    // Maps the folded match back through element origins, so the length is in source units. With
    // Nonliteral, searching precomposed é for e plus a combining acute gives length 1.
    const CFIndex start = folded.Origin(found);
    *result = CFRangeMake(start, folded.Origin(found + needle.size()) - start);
  }
  return true;
}

// Collects successive matches by narrowing remaining after each find, so matches never overlap.
// Forward searches restart after a match and backward searches stop before its start. Anchored
// stops after the first match.
std::vector<CFRange> FindAllChars(std::u16string_view text, std::u16string_view pattern, CFRange range,
                                  CFStringCompareFlags options) {
  std::vector<CFRange> matches;
  const bool backwards = (options & kCFCompareBackwards) != 0;
  CFRange remaining = range;
  CFRange found;
  while (remaining.length > 0 && FindChars(text, pattern, remaining, options, &found)) {
    matches.push_back(found);
    const CFIndex end = remaining.location + remaining.length;
    if (backwards) {
      // For example, range {0,10} with a backward match at 6 leaves {0,6} to search next.
      remaining.length = found.location - remaining.location;
    } else {
      // The max with 1 keeps the search moving even if a match maps to zero source units.
      remaining.location = found.location + std::max<CFIndex>(found.length, 1);
      remaining.length = end - remaining.location;
    }
    if (options & kCFCompareAnchored) break;
  }
  return matches;
}

}  // namespace cf

CFComparisonResult CFStringCompareWithOptionsAndLocale(CFStringRef theString1, CFStringRef theString2,
                                                       CFRange rangeToCompare, CFStringCompareFlags compareOptions,
                                                       CFLocaleRef) {
  std::u16string_view a = cf::Chars(theString1);
  // A range that does not fit falls back to the whole first string instead of failing.
  if (!cf::RangeInside(rangeToCompare, a.size())) rangeToCompare = CFRangeMake(0, static_cast<CFIndex>(a.size()));
  a = a.substr(static_cast<size_t>(rangeToCompare.location), static_cast<size_t>(rangeToCompare.length));
  return cf::CompareChars(a, cf::Chars(theString2), compareOptions);
}

CFComparisonResult CFStringCompareWithOptions(CFStringRef theString1, CFStringRef theString2, CFRange rangeToCompare,
                                              CFStringCompareFlags compareOptions) {
  return CFStringCompareWithOptionsAndLocale(theString1, theString2, rangeToCompare, compareOptions, nullptr);
}

CFComparisonResult CFStringCompare(CFStringRef theString1, CFStringRef theString2,
                                   CFStringCompareFlags compareOptions) {
  return cf::CompareChars(cf::Chars(theString1), cf::Chars(theString2), compareOptions);
}

Boolean CFStringFindWithOptions(CFStringRef theString, CFStringRef stringToFind, CFRange rangeToSearch,
                                CFStringCompareFlags searchOptions, CFRange* result) {
  return cf::FindChars(cf::Chars(theString), cf::Chars(stringToFind), rangeToSearch, searchOptions, result);
}

CFRange CFStringFind(CFStringRef theString, CFStringRef stringToFind, CFStringCompareFlags compareOptions) {
  CFRange found;
  if (!CFStringFindWithOptions(theString, stringToFind, CFRangeMake(0, CFStringGetLength(theString)),
                               compareOptions, &found))
    return CFRangeMake(kCFNotFound, 0);
  return found;
}

Boolean CFStringHasPrefix(CFStringRef theString, CFStringRef prefix) {
  return CFStringFindWithOptions(theString, prefix, CFRangeMake(0, CFStringGetLength(theString)), kCFCompareAnchored,
                                 nullptr);
}

Boolean CFStringHasSuffix(CFStringRef theString, CFStringRef suffix) {
  return CFStringFindWithOptions(theString, suffix, CFRangeMake(0, CFStringGetLength(theString)),
                                 kCFCompareAnchored | kCFCompareBackwards, nullptr);
}

// An array of pointers to CFRange values, in search order; NULL when nothing is found.
CFArrayRef CFStringCreateArrayWithFindResults(CFAllocatorRef, CFStringRef theString, CFStringRef stringToFind,
                                              CFRange rangeToSearch, CFStringCompareFlags compareOptions) {
  std::u16string_view text = cf::Chars(theString);
  std::u16string_view pattern = cf::Chars(stringToFind);
  // A bad range gives NULL, the same result as finding no match.
  if (!cf::RangeInside(rangeToSearch, text.size())) return nullptr;
  static const CFArrayCallBacks kRangeCallBacks = {0, cf::RetainRange, cf::ReleaseRange, nullptr, cf::EqualRanges};
  CFMutableArrayRef results = nullptr;
  for (const CFRange& found : cf::FindAllChars(text, pattern, rangeToSearch, compareOptions)) {
    // The array is created lazily at the first match, which is why an empty result stays NULL.
    if (results == nullptr) results = CFArrayCreateMutable(nullptr, 0, &kRangeCallBacks);
    // The box starts with one reference. ReleaseRange drops this function's reference after the
    // append, so the box lives on through the reference the array takes with RetainRange.
    auto* box = new cf::RangeBox;
    box->range = found;
    CFArrayAppendValue(results, &box->range);
    cf::ReleaseRange(nullptr, &box->range);
  }
  return results;
}
