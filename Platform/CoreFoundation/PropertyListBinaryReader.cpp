/*
 * Parses a "bplist00" buffer into property list objects. Read makes a reader on the stack, and
 * ReadAll checks the header and trailer and charges the memory budget for the per-object tables.
 * For mutable results it then runs Measure over the whole graph, which makes no objects, before
 * ReadObject builds the result recursively. ReadContainer reads each element through ReadObject,
 * and each dictionary key through ReadKey, which maps key objects of equal text to the first one
 * through the keyTexts_ hash table. Elements wait in held_ until their container takes them, and
 * cache_, onPath_, budget_ and written_ are shared by every level of the recursion.
 */
#include "PropertyListBinaryReader.h"

#include <cstring>
#include <utility>

#include "CFArray.h"
#include "CFCollections.h"
#include "CFDictionary.h"
#include "CFNumber.h"
#include "CFRef.h"
#include "CFRuntime.h"
#include "CFString.h"
#include "KeyedHash.h"
#include "PropertyListSupport.h"

namespace cf {

namespace {

// The header is the 8-byte magic string, and the trailer is the last 32 bytes of the data.
constexpr size_t kHeaderSize = 8;
constexpr size_t kTrailerSize = 32;
// The budget's units stand for bytes of memory: every object the reader creates (a copy
// made per reference included) costs plist::kObjectUnits, each reference a container holds
// plist::kSlotUnits, and a string or data its characters or bytes. Objects referred to from several
// places are copied for mutable results; the budget keeps what one input creates linear in
// its length: kInflation units per input byte, and kAllowance units whatever the length.
using plist::kObjectUnits;
using plist::kSlotUnits;
// Example: a 1000-byte input may create 16 * 1000 + 1048576 = 1064576 units of objects.
constexpr uint64_t kInflation = 16;
constexpr uint64_t kAllowance = uint64_t{1} << 20;

// Marks a measured_ entry not yet computed; a real entry never reaches it, as Capped stops sums at
// budget_ + 1.
constexpr uint64_t kUnmeasured = UINT64_MAX;

// The memory budget's charge for the reader's tables: bytes per object of the data (the
// shared objects and what writing each takes, with mutable results what measuring each
// found, with mutable leaves the keys made; the byte beyond the two tables of pointers pays
// for the bits of the path being read), and once for their blocks.
constexpr uint64_t kTableBytesPerObject = 17;
// The two 8-byte values stand for an element each of measured_ and keys_; the 17 covers cache_,
// written_ and one onPath_ bit.
constexpr uint64_t kMeasuredBytesPerObject = 8;
constexpr uint64_t kKeyBytesPerObject = 8;
constexpr uint64_t kTableAllowance = 512;

using plist::kArrayBytes;
using plist::kArraySlotBytes;
using plist::kDataBytes;
using plist::kDictionaryBytes;
using plist::kDictionaryEntryBytes;
using plist::kScalarBytes;
using plist::kStringBytes;

// Offsets and references may take any width from 1 to 8 bytes (writers pick the smallest).
bool ValidSize(int size) { return size >= 1 && size <= 8; }

}  // namespace

// With no memory budget, Charge always succeeds, so only the unit budget limits the read.
CFPropertyListRef PropertyListBinaryReader::Read(const uint8_t* bytes, size_t length, CFOptionFlags options,
                                                 std::string* error) {
  return Read(bytes, length, options, error, nullptr);
}

CFPropertyListRef PropertyListBinaryReader::Read(const uint8_t* bytes, size_t length, CFOptionFlags options,
                                                 std::string* error, Budget* memory) {
  // The result carries its own references, while held_ can still hold elements that a failed
  // container read had collected; they are released here.
  PropertyListBinaryReader reader(bytes, length, options, memory);
  CFPropertyListRef result = reader.ReadAll();
  for (CFTypeRef held : reader.held_) CFRelease(held);  // left by a failure
  if (result == nullptr) *error = reader.error_;
  return result;
}

// Error keeps only the first message, so when a nested read fails, the outer frames' Fail calls
// leave the innermost reason in place.
CFTypeRef PropertyListBinaryReader::Fail(const std::string& what) {
  Error(what);
  return nullptr;
}

bool PropertyListBinaryReader::Error(const std::string& what) {
  if (error_.empty()) error_ = "Binary property list: " + what;
  return false;
}

// Reads big-endian, with no bounds check: every caller checks the range first with Fits or the
// trailer length. Example: bytes 01 2C with size 2 give 300.
uint64_t PropertyListBinaryReader::ReadUnsigned(uint64_t at, int size) const {
  uint64_t value = 0;
  for (int i = 0; i < size; ++i) value = (value << 8) | bytes_[at + i];
  return value;
}

// On refusal the budget is left unchanged.
bool PropertyListBinaryReader::Spend(uint64_t units) {
  if (units > budget_) return false;
  budget_ -= units;
  return true;
}

// Budget::kRefusal is recorded only if no earlier problem was, keeping the rule that the first
// problem wins.
bool PropertyListBinaryReader::Charge(uint64_t bytes) {
  if (memory_ == nullptr || memory_->Take(bytes)) return true;
  if (error_.empty()) error_ = Budget::kRefusal;
  return false;
}

// Checking at first keeps the subtraction from wrapping, and dividing avoids an overflowing count
// * itemSize. Example: tableOffset_ 100, at 90, itemSize 2 allows a count of at most 5. Every
// object must end before the offset table.
bool PropertyListBinaryReader::Fits(uint64_t at, uint64_t count, uint64_t itemSize) const {
  return at <= tableOffset_ && count <= (tableOffset_ - at) / itemSize;
}

CFPropertyListRef PropertyListBinaryReader::ReadAll() {
  // The minimum is the header, the trailer, one object byte and one offset byte of at least 1
  // byte.
  if (length_ < kHeaderSize + kTrailerSize + 2) return Fail("the data is too short");
  if (std::memcmp(bytes_, "bplist00", kHeaderSize) != 0) return Fail("unknown version");
  // Trailer layout: bytes 6 and 7 hold the two widths, 8..15 the object count, 16..23 the root
  // index and 24..31 the table offset; bytes 0..5 are not read.
  const uint64_t trailer = length_ - kTrailerSize;
  offsetSize_ = bytes_[trailer + 6];
  refSize_ = bytes_[trailer + 7];
  objectCount_ = ReadUnsigned(trailer + 8, 8);
  const uint64_t top = ReadUnsigned(trailer + 16, 8);
  tableOffset_ = ReadUnsigned(trailer + 24, 8);
  if (!ValidSize(offsetSize_) || !ValidSize(refSize_)) return Fail("invalid offset or reference size in the trailer");
  // The offset table must leave at least one byte for objects after the header and must end before
  // the trailer.
  if (tableOffset_ < kHeaderSize + 1 || tableOffset_ > trailer) return Fail("offset table out of range");
  // Each object's offset entry must lie between the table start and the trailer.
  if (objectCount_ == 0 || objectCount_ > (trailer - tableOffset_) / static_cast<uint64_t>(offsetSize_))
    return Fail("object count out of range");
  if (top >= objectCount_) return Fail("root object out of range");
  budget_ = kInflation * length_ + kAllowance;
  // Example: 1000 objects read immutable charge 17 * 1000 + 512 = 17512 bytes; with mutable
  // leaves, 33 * 1000 + 512.
  uint64_t perObject = kTableBytesPerObject;
  if (options_ != kCFPropertyListImmutable) perObject += kMeasuredBytesPerObject;
  if (options_ == kCFPropertyListMutableContainersAndLeaves) perObject += kKeyBytesPerObject;
  if (!Charge(objectCount_ * perObject + kTableAllowance)) return nullptr;
  // onPath_ marks the containers on the current path, for both Measure and ReadObject, so that a
  // cycle is refused.
  onPath_.assign(objectCount_, false);
  if (options_ != kCFPropertyListImmutable) {
    // Measuring reports nothing: the read finds the same faults and says so itself.
    const std::string earlier = error_;
    // measured_ and keysMeasured_ are freed right after, and onPath_ is cleared again because
    // Measure returns early on failure and leaves bits set.
    measured_.assign(objectCount_, kUnmeasured);
    Units units;
    const bool measured = Measure(top, 0, &units);
    measured_ = std::vector<uint64_t>();
    keysMeasured_ = std::vector<bool>();
    onPath_.assign(objectCount_, false);
    error_ = earlier;
    // When measuring fails, the read itself meets the same fault and reports it; only a successful
    // measure is compared with the budget.
    if (measured && units.first > budget_) return Fail("shared containers expand beyond the allowed size");
  }
  // Both tables are sized only now, so their memory is not held while measuring.
  cache_.assign(objectCount_, nullptr);
  written_.assign(objectCount_, 0);
  CFRef<CFTypeRef> result = CFRef<CFTypeRef>::Adopt(ReadObject(top, 0));
  // Whatever reads can be written: shared objects must not expand beyond the write budget,
  // nor XML text beyond its own. Most lists fit the first on what their containers alone
  // hold, and then the second when they nest no deeper than plist::kShallowDepth; the others
  // are measured. (A list that shares nothing fits both.)
  if (!result || !shared_ ||
      (!keysDropped_ && deepest_ <= plist::kShallowDepth && plist::WithinBudget(written_[top], containersHeld_)))
    return result.release();
  // The full check walks the result as the writers would, so its cost is charged from the counts
  // of what was made.
  if (!Charge(containersMade_ * plist::kCheckContainerBytes + leavesMade_ * plist::kCheckLeafBytes +
              slotsMade_ * plist::kCheckSlotBytes + plist::kCheckAllowance))
    return nullptr;
  std::string why;
  // Both formats are checked, and why holds the first refusal.
  if (!plist::ValidateForWriting(result, kCFPropertyListBinaryFormat_v1_0, &why) ||
      !plist::ValidateForWriting(result, kCFPropertyListXMLFormat_v1_0, &why))
    return Fail(why);
  return result.release();
}

// Saturating sum: when it would pass budget_ it answers budget_ + 1. Example: with budget_ 100,
// Capped(90, 20) gives 101, and Capped(40, 20) gives 60.
uint64_t PropertyListBinaryReader::Capped(uint64_t a, uint64_t b) const {
  return a > budget_ || b > budget_ - a ? budget_ + 1 : a + b;
}

bool PropertyListBinaryReader::Measure(uint64_t index, int depth, Units* units) {
  // A later visit costs only the again units, since the leaves it shares were made on the first
  // visit.
  if (measured_[index] != kUnmeasured) {
    *units = {measured_[index], measured_[index]};
    return true;
  }
  const uint64_t offset = ReadUnsigned(tableOffset_ + index * static_cast<uint64_t>(offsetSize_), offsetSize_);
  if (offset < kHeaderSize || offset >= tableOffset_) return false;
  const uint8_t marker = bytes_[offset];
  uint64_t at = offset + 1;
  // Measure runs only for mutable results, so containers are copied per reference; leaves are
  // shared unless leaves are mutable too.
  const bool leavesShared = options_ != kCFPropertyListMutableContainersAndLeaves;
  uint64_t count = 0;
  switch (marker >> 4) {
    case 0x0:  // true and false are never made
      *units = {};
      break;
    case 0x1:
    case 0x2:
    // ReadObject caches numbers and dates whatever the options, so only their first read spends
    // units.
    case 0x3:  // numbers and dates are made once
      *units = {kObjectUnits, 0};
      break;
    case 0x4:
    case 0x5:
    // These match ReadObject's Spend: data costs one unit per byte, and a string two per character
    // in either encoding.
    case 0x6: {
      const uint64_t unit = (marker >> 4) == 0x6 ? 2 : 1;
      if (!ReadCount(marker, &at, &count) || !Fits(at, count, unit)) return false;
      const uint64_t made = kObjectUnits + ((marker >> 4) == 0x4 ? count : 2 * count);
      *units = {made, leavesShared ? 0 : made};
      break;
    }
    case 0xA:
    case 0xD: {
      // These checks refuse the same inputs that ReadObject refuses, so the measure counts only
      // what a read would reach.
      if (onPath_[index] || depth >= plist::kMaxDepth || !ReadCount(marker, &at, &count)) return false;
      const bool isDict = (marker >> 4) == 0xD;
      const uint64_t refs = isDict ? 2 : 1;
      // The first test keeps count * refs from overflowing before Fits runs.
      if (count > UINT64_MAX / 2 || !Fits(at, count * refs, static_cast<uint64_t>(refSize_))) return false;
      // The same units that ReadContainer spends; each reference to a container pays them again.
      const uint64_t own = kObjectUnits + count * refs * kSlotUnits;
      Units sum{own, own};
      onPath_[index] = true;
      // The loop stops once the sum has passed the budget, so its work stays bounded by the
      // budget.
      for (uint64_t i = 0; i < count * refs && sum.first <= budget_; ++i) {
        const uint64_t child = ReadUnsigned(at + i * static_cast<uint64_t>(refSize_), refSize_);
        Units part;
        if (child >= objectCount_ || !Measure(child, depth + 1, &part)) return false;
        // With mutable leaves each key object is read once, then shared (ReadKey).
        if (isDict && i < count && !leavesShared) {
          if (keysMeasured_.empty()) keysMeasured_.resize(objectCount_);
          // A key object is made once and then shared by ReadKey: its first use costs its first
          // units and nothing again, and later uses cost nothing.
          part = keysMeasured_[child] ? Units{} : Units{part.first, 0};
          keysMeasured_[child] = true;
        }
        sum.first = Capped(sum.first, part.first);
        sum.again = Capped(sum.again, part.again);
      }
      onPath_[index] = false;
      *units = sum;
      break;
    }
    default:  // refused by the read
      return false;
  }
  // Only the again units are kept, as any later visit costs just those.
  measured_[index] = units->again;
  return true;
}

// A low nibble of 0xF means an integer object follows with 1, 2, 4 or 8 bytes. Example: marker
// 0x5F then 0x10 0x20 gives count 32 and moves *at on by 2.
bool PropertyListBinaryReader::ReadCount(uint8_t marker, uint64_t* at, uint64_t* count) {
  if ((marker & 0x0F) != 0x0F) {
    *count = marker & 0x0F;
    return true;
  }
  if (*at >= tableOffset_) return Error("truncated count");
  const uint8_t intMarker = bytes_[*at];
  if ((intMarker & 0xF0) != 0x10 || (intMarker & 0x0F) > 3) return Error("malformed count");
  const int size = 1 << (intMarker & 0x0F);
  if (!Fits(*at + 1, 1, static_cast<uint64_t>(size))) return Error("truncated count");
  *count = ReadUnsigned(*at + 1, size);
  // An 8-byte count is refused above INT64_MAX.
  if (size == 8 && *count > static_cast<uint64_t>(INT64_MAX)) return Error("negative count");
  *at += 1 + static_cast<uint64_t>(size);
  return true;
}

CFTypeRef PropertyListBinaryReader::ReadObject(uint64_t index, int depth) {
  // deepest_ lets ReadAll skip the full write check for shallow results.
  if (depth > deepest_) deepest_ = depth;
  // A cached object is handed out with one more reference, and the read is marked as sharing.
  if (cache_[index]) {
    shared_ = true;
    return CFRef<CFTypeRef>(cache_[index]).release();
  }
  const uint64_t offset = ReadUnsigned(tableOffset_ + index * static_cast<uint64_t>(offsetSize_), offsetSize_);
  if (offset < kHeaderSize || offset >= tableOffset_) return Fail("object offset out of range");
  const uint8_t marker = bytes_[offset];
  uint64_t at = offset + 1;
  CFRef<CFTypeRef> result;
  // Leaves are shared unless leaves are mutable; numbers and dates override this below.
  bool shareable = options_ != kCFPropertyListMutableContainersAndLeaves;
  // Every object's estimated write cost starts at one object's units; strings, data and containers
  // add their contents.
  uint64_t written = kObjectUnits;
  switch (marker >> 4) {
    case 0x0:
      if (marker == 0x08 || marker == 0x09) {
        result = CFRef<CFTypeRef>(marker == 0x09 ? kCFBooleanTrue : kCFBooleanFalse);
        break;
      }
      // Marker 0x00 and fill markers are refused.
      return Fail("unsupported object (null or fill)");
    case 0x1: {
      // The low nibble sets the width 1 << n; nibbles above 4 give widths past 16, which are
      // refused.
      const int size = 1 << (marker & 0x0F);
      if (size > 16 || !Fits(at, 1, static_cast<uint64_t>(size))) return Fail("truncated or malformed integer");
      int64_t value;
      if (size == 16) {
        const uint64_t high = ReadUnsigned(at, 8);
        const uint64_t low = ReadUnsigned(at + 8, 8);
        // A 16-byte integer is accepted only when its high half is the sign extension of the low
        // half. Example: high 0 and low 5 give 5; high all ones and low all ones give -1.
        const bool fits = (high == 0 && low <= static_cast<uint64_t>(INT64_MAX)) ||
                          (high == UINT64_MAX && low > static_cast<uint64_t>(INT64_MAX));
        if (!fits) return Fail("integer out of the 64-bit range");
        value = static_cast<int64_t>(low);
      } else {
        value = static_cast<int64_t>(ReadUnsigned(at, size));  // 8 bytes are signed, fewer unsigned
      }
      if (!Spend(kObjectUnits)) return Fail("copied leaves expand beyond the allowed size");
      if (!Charge(kScalarBytes)) return nullptr;
      result.reset(plist::MakeInteger(value));
      shareable = true;
      break;
    }
    case 0x2: {
      const int size = 1 << (marker & 0x0F);
      // Only 4- and 8-byte reals are accepted; a 4-byte value is widened from float.
      if ((size != 4 && size != 8) || !Fits(at, 1, static_cast<uint64_t>(size)))
        return Fail("truncated or malformed real");
      double value;
      if (size == 4) {
        const auto bits = static_cast<uint32_t>(ReadUnsigned(at, 4));
        float f;
        std::memcpy(&f, &bits, sizeof f);
        value = f;
      } else {
        const uint64_t bits = ReadUnsigned(at, 8);
        std::memcpy(&value, &bits, sizeof value);
      }
      if (!Spend(kObjectUnits)) return Fail("copied leaves expand beyond the allowed size");
      if (!Charge(kScalarBytes)) return nullptr;
      result.reset(plist::MakeReal(value));
      shareable = true;
      break;
    }
    case 0x3: {
      // Only marker 0x33, an 8-byte double, is a date.
      if (marker != 0x33 || !Fits(at, 1, 8)) return Fail("truncated or malformed date");
      const uint64_t bits = ReadUnsigned(at, 8);
      double value;
      std::memcpy(&value, &bits, sizeof value);
      if (!Spend(kObjectUnits)) return Fail("copied leaves expand beyond the allowed size");
      if (!Charge(kScalarBytes)) return nullptr;
      result.reset(plist::MakeDate(value));
      shareable = true;
      break;
    }
    case 0x4: {
      uint64_t count;
      if (!ReadCount(marker, &at, &count)) return nullptr;
      if (!Fits(at, count, 1)) return Fail("data runs past the objects");
      if (!Spend(kObjectUnits + count)) return Fail("copied leaves expand beyond the allowed size");
      if (!Charge(kDataBytes + count)) return nullptr;
      result.reset(plist::MakeData(bytes_ + at, count, options_));
      written += count;
      break;
    }
    case 0x5:
    case 0x6: {
      uint64_t count;
      if (!ReadCount(marker, &at, &count)) return nullptr;
      const uint64_t unit = (marker >> 4) == 0x5 ? 1 : 2;
      if (!Fits(at, count, unit)) return Fail("string runs past the objects");
      // The charge is two bytes per character for both encodings, as characters are held as
      // char16_t.
      if (!Spend(kObjectUnits + 2 * count)) return Fail("copied leaves expand beyond the allowed size");
      if (!Charge(kStringBytes + 2 * count)) return nullptr;
      std::u16string chars(count, u'\0');
      for (uint64_t i = 0; i < count; ++i)
        chars[i] = static_cast<char16_t>(unit == 1 ? bytes_[at + i] : ReadUnsigned(at + 2 * i, 2));
      result.reset(plist::MakeString(std::move(chars), options_));
      written += 2 * count;
      break;
    }
    case 0xA:
    case 0xD:
      // The bit is cleared after the container is read, so the same container may still appear on
      // other paths; only a cycle is refused.
      if (onPath_[index]) return Fail("a container holds itself");
      if (depth >= plist::kMaxDepth) return Fail("nesting too deep");
      onPath_[index] = true;
      result.reset(ReadContainer(marker, at, depth, &written));
      onPath_[index] = false;
      if (!result) return nullptr;
      // Containers are cached only for immutable results; mutable results get a fresh copy for
      // each reference.
      shareable = options_ == kCFPropertyListImmutable;
      break;
    case 0x8:
      return Fail("unsupported object (UID)");
    case 0xB:
    case 0xC:
      return Fail("unsupported object (set)");
    default:
      return Fail("unknown object type");
  }
  // leavesMade_ counts made leaves only, not booleans or containers, for the check's charge.
  if ((marker >> 4) != 0x0 && (marker >> 4) != 0xA && (marker >> 4) != 0xD) ++leavesMade_;
  written_[index] = written;
  if (shareable) cache_[index] = result;
  return result.release();
}

CFTypeRef PropertyListBinaryReader::KeyAt(uint64_t index) const {
  // Keys are strings, which are cached unless leaves are mutable; with mutable leaves, ReadKey
  // keeps immutable copies in keys_.
  return options_ == kCFPropertyListMutableContainersAndLeaves ? keys_[index].get() : cache_[index].get();
}

// Linear probing from PlaceHash of the key's hash. AddKeyText keeps the table at most half full,
// so an empty slot always ends the probe. Stored hashes are compared before CFEqual.
uint64_t PropertyListBinaryReader::FindKeyText(CFTypeRef key) const {
  if (keyTexts_.empty()) return kNoKey;
  const CFHashCode hash = CFHash(key);  // kept by the string: taken once per object
  const size_t mask = keyTexts_.size() - 1;
  uint64_t steps = 1;
  for (size_t i = PlaceHash(hash) & mask; keyTexts_[i] != kNoKey; i = (i + 1) & mask, ++steps) {
    CFTypeRef other = KeyAt(keyTexts_[i]);
    if (CFHash(other) == hash && CFEqual(other, key)) {
      CountProbeSteps(steps);
      return keyTexts_[i];
    }
  }
  CountProbeSteps(steps);
  return kNoKey;
}

bool PropertyListBinaryReader::AddKeyText(uint64_t index) {
  // Growth keeps the load at most half: before the n+1th key, the table must have at least 2(n+1)
  // slots. Example: the first key makes 16 slots; the ninth needs 18 and doubles them to 32.
  if (2 * (keyTextCount_ + 1) > keyTexts_.size()) {
    const size_t size = keyTexts_.empty() ? 16 : 2 * keyTexts_.size();
    if (!Charge(size * sizeof(uint64_t))) return false;
    // Sizes stay powers of two so that & (size - 1) wraps probes; the old entries are placed again
    // under the new mask.
    std::vector<uint64_t> old = std::exchange(keyTexts_, std::vector<uint64_t>(size, kNoKey));
    for (uint64_t earlier : old)
      if (earlier != kNoKey) {
        size_t i = PlaceHash(CFHash(KeyAt(earlier))) & (size - 1);
        uint64_t steps = 1;
        for (; keyTexts_[i] != kNoKey; ++steps) i = (i + 1) & (size - 1);
        CountProbeSteps(steps);
        keyTexts_[i] = earlier;
      }
  }
  const size_t mask = keyTexts_.size() - 1;
  size_t i = PlaceHash(CFHash(KeyAt(index))) & mask;
  uint64_t steps = 1;
  for (; keyTexts_[i] != kNoKey; ++steps) i = (i + 1) & mask;
  CountProbeSteps(steps);
  keyTexts_[i] = index;
  ++keyTextCount_;
  return true;
}

CFRef<CFTypeRef> PropertyListBinaryReader::ReadKey(uint64_t index, int depth) {
  // keyOf_ remembers an object already read as a key, so its text is neither hashed nor compared
  // again.
  if (!keyOf_.empty() && keyOf_[index] != kNoKey) {
    shared_ = true;
    return CFRef<CFTypeRef>(KeyAt(keyOf_[index]));
  }
  CFRef<CFTypeRef> key = CFRef<CFTypeRef>::Adopt(ReadObject(index, depth));
  if (!key) return key;
  // A non-string key is refused here, after ReadObject has made it; the reference goes with key.
  if (CFGetTypeID(key) != CFStringGetTypeID()) {
    Fail("dictionary key is not a string");
    return CFRef<CFTypeRef>();
  }
  if (keyOf_.empty()) {
    // keyOf_ is made only on the first dictionary key, so lists without dictionaries never pay for
    // it.
    if (!Charge(objectCount_ * sizeof(uint64_t))) return CFRef<CFTypeRef>();
    keyOf_.assign(objectCount_, kNoKey);
  }
  // Another key object of the same text: the first one stands for it as a key from now on,
  // so its text is compared this once.
  const uint64_t first = FindKeyText(key);
  // A duplicate text maps to the first key object, so equal keys in a dictionary are the same
  // object.
  if (first != kNoKey) {
    keyOf_[index] = first;
    shared_ = true;
    return CFRef<CFTypeRef>(KeyAt(first));
  }
  if (options_ == kCFPropertyListMutableContainersAndLeaves) {
    // Keys stay immutable: one copy of each key object, shared by the dictionaries using it,
    // in place of the mutable string read (which goes at once: only it takes units, while
    // the memory budget is charged for both, as both are held a moment).
    const std::u16string_view chars = Chars(static_cast<CFStringRef>(key.get()));
    if (!Charge(kStringBytes + 2 * chars.size())) return CFRef<CFTypeRef>();
    if (keys_.empty()) keys_.resize(objectCount_);
    // The mutable string read stays in key and is released when this function returns; the
    // immutable copy in keys_ lives for the read.
    keys_[index] = CFRef<CFTypeRef>::Adopt(CreateString(std::u16string(chars)));
    ++leavesMade_;
  }
  if (!AddKeyText(index)) return CFRef<CFTypeRef>();
  keyOf_[index] = index;
  return CFRef<CFTypeRef>(KeyAt(index));
}

CFTypeRef PropertyListBinaryReader::ReadContainer(uint8_t marker, uint64_t at, int depth, uint64_t* written) {
  const bool isDict = (marker >> 4) == 0xD;
  uint64_t count;
  if (!ReadCount(marker, &at, &count)) return nullptr;
  const uint64_t refs = isDict ? 2 : 1;
  // References must fit before the offset table; dictionaries hold count key references and then
  // count value references.
  if (count > UINT64_MAX / 2 || !Fits(at, count * refs, static_cast<uint64_t>(refSize_)))
    return Fail("container runs past the objects");
  // A container spends its own units each time it is read, which is how a mutable copy per
  // reference is bounded.
  if (!Spend(kObjectUnits + count * refs * kSlotUnits)) return Fail("shared containers expand beyond the allowed size");
  // Within the unit budget, count is far below the range of the products.
  if (!Charge(isDict ? kDictionaryBytes + count * kDictionaryEntryBytes : kArrayBytes + count * kArraySlotBytes))
    return nullptr;
  // The write estimate starts with the container's own units and adds each element's written_
  // value, saturating at UINT64_MAX.
  uint64_t sum = kObjectUnits + count * refs * kSlotUnits;
  auto add = [&](uint64_t index) { sum = written_[index] > UINT64_MAX - sum ? UINT64_MAX : sum + written_[index]; };

  auto ref = [&](uint64_t i) { return ReadUnsigned(at + i * static_cast<uint64_t>(refSize_), refSize_); };
  const size_t base = held_.size();
  held_.reserve(base + static_cast<size_t>(count * refs));
  // Keys are read from the first half of the references and values from the second, with each key
  // read before its value.
  for (uint64_t i = 0; i < count; ++i) {
    if (isDict) {
      const uint64_t keyIndex = ref(i);
      if (keyIndex >= objectCount_) return Fail("object reference out of range");
      CFRef<CFTypeRef> key = ReadKey(keyIndex, depth + 1);
      if (!key) return nullptr;
      // References wait in held_ so that a failure at any depth leaves them for Read to release.
      held_.push_back(key.release());
      add(keyIndex);
    }
    const uint64_t valueIndex = ref(isDict ? count + i : i);
    if (valueIndex >= objectCount_) return Fail("object reference out of range");
    CFTypeRef value = ReadObject(valueIndex, depth + 1);
    if (value == nullptr) return nullptr;
    held_.push_back(value);
    add(valueIndex);
  }
  // The container takes over the count references from held_, which then shrinks back to where
  // this container started, leaving its parent's elements in place.
  CFTypeRef result = isDict ? plist::MakeDictionaryAdopting(held_.data() + base, count, options_)
                            : plist::MakeArrayAdopting(held_.data() + base, count, options_);
  held_.resize(base);
  if (result == nullptr) return nullptr;
  // Repeated keys leave fewer entries (and the values they drop go): what the containers
  // hold is then known only by measuring the result.
  const auto made = static_cast<uint64_t>(isDict ? CFDictionaryGetCount(static_cast<CFDictionaryRef>(result))
                                                 : CFArrayGetCount(static_cast<CFArrayRef>(result)));
  // Fewer entries than references means keys repeated, so sum and containersHeld_ no longer
  // describe the result, and ReadAll runs the full check.
  if (made != count) keysDropped_ = true;
  containersHeld_ += kObjectUnits + made * refs * kSlotUnits;
  ++containersMade_;
  // slotsMade_ counts the references read, even those of dropped entries.
  slotsMade_ += count * refs;
  *written = sum;
  return result;
}

}  // namespace cf
