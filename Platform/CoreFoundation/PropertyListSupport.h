#pragma once
// Private: what the property-list readers and writers share: the value kinds, the
// validity check, builders honouring the mutability options, and the date text.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CFPropertyList.h"
#include "CFRef.h"

namespace cf::plist {

// Deepest nesting of containers that is read or written.
constexpr int kMaxDepth = 512;

enum class Kind { kInvalid, kString, kInteger, kReal, kBoolean, kData, kDate, kArray, kDictionary };
Kind KindOf(CFTypeRef value);

// True when value can be written in format; otherwise *why tells the reason. Containers
// shared by several others are checked once: the time is linear in what value holds.
bool Validate(CFTypeRef value, CFPropertyListFormat format, std::string* why);

// Units of memory, as the binary reader charges them: each object, each reference a
// container holds (a dictionary entry has two), and a string's UTF-16 units (2 each) or a
// data's bytes.
constexpr uint64_t kObjectUnits = 64;
constexpr uint64_t kSlotUnits = 8;
// Writing (and deep copying) spells every object out once for each reference to it, so a
// list that shares objects may expand far beyond what it holds. A list is written only
// when what that takes stays within kWriteInflation times what it holds plus
// kWriteAllowance. What it holds counts every object once; for the binary form, equal
// leaves once, as that form keeps them and reads them back shared, so that no binary data
// written expands beyond the budget when read. The binary reader refuses lists beyond it,
// so that whatever reads can be written in either form.
constexpr uint64_t kWriteInflation = 32;
constexpr uint64_t kWriteAllowance = uint64_t{4} << 20;
// XML text also grows with the depth of what it writes (each line is indented with a tab a
// level), which the units above do not count: an XML list is written only when its text
// (measured from above: 5 bytes a UTF-16 unit, data lines of 16 characters) takes at most
// kTextPerUnit bytes per unit of the write budget. Down to kShallowDepth levels no list within
// the write budget passes that; below, a list of many small objects (or one shared few
// times) could write hundreds of times its input.
constexpr uint64_t kTextPerUnit = 3;
constexpr int kShallowDepth = 16;
// Validate, and also false, with the reason, for a list beyond the write budget (for the XML
// format, or its text beyond the text budget).
bool ValidateForWriting(CFTypeRef value, CFPropertyListFormat format, std::string* why);
// Validate, and false for a list whose deep copy (every reference spelt out) passes the write
// budget; its text is not measured.
bool ValidateForCopying(CFTypeRef value, std::string* why);
// The most memory ValidateForWriting takes while it runs, in bytes: for each container and
// each other object the list holds (each counted once however often it is shared), for
// each reference its containers hold, and once.
constexpr uint64_t kCheckContainerBytes = 416;
constexpr uint64_t kCheckLeafBytes = 128;
constexpr uint64_t kCheckSlotBytes = 8;
constexpr uint64_t kCheckAllowance = uint64_t{8} << 10;

// What the objects a reader makes take from a memory budget, in bytes: the object, each
// slot of a container (with the reader's own slot while the container is built), each
// character of a string (UTF-16) and each byte of data. Measured on this library's
// objects with the allocator's own figures (PropertyListBudgetTests), with room for the
// allocator's own header of each block.
constexpr uint64_t kStringBytes = 112;
constexpr uint64_t kDataBytes = 112;
constexpr uint64_t kScalarBytes = 64;  // a number or a date
constexpr uint64_t kArrayBytes = 176;
constexpr uint64_t kArraySlotBytes = 32;
constexpr uint64_t kDictionaryBytes = 352;
constexpr uint64_t kDictionaryEntryBytes = 128;  // besides its key, when the key is made
// True when writing what takes written units fits the budget of a list holding held units.
bool WithinBudget(uint64_t written, uint64_t held);
// True when XML text of bytes fits the text budget of a list holding held units.
bool WithinTextBudget(uint64_t bytes, uint64_t held);

std::vector<CFTypeRef> ArrayValues(CFArrayRef array);
// Entries ordered by key, comparing UTF-16 units (keys are strings after Validate).
std::vector<std::pair<CFTypeRef, CFTypeRef>> SortedEntries(CFDictionaryRef dict);

int64_t IntegerValue(CFTypeRef number);
double RealValue(CFTypeRef number);
double DateValue(CFTypeRef date);

// Builders: strings and data come out mutable under kCFPropertyListMutableContainersAndLeaves,
// arrays and dictionaries under either mutable option. Each result belongs to the caller.
CFTypeRef MakeString(std::u16string chars, CFOptionFlags options);
CFTypeRef MakeData(const uint8_t* bytes, size_t length, CFOptionFlags options);
CFTypeRef MakeInteger(int64_t value);
CFTypeRef MakeReal(double value);
CFTypeRef MakeDate(double absoluteTime);
CFTypeRef MakeArray(const std::vector<CFRef<CFTypeRef>>& values, CFOptionFlags options);
// A later duplicate key replaces the earlier value.
CFTypeRef MakeDictionary(const std::vector<CFRef<CFTypeRef>>& keys, const std::vector<CFRef<CFTypeRef>>& values,
                         CFOptionFlags options);

// The same containers from elements whose references they take over (one each).
CFTypeRef MakeArrayAdopting(const CFTypeRef* values, size_t count, CFOptionFlags options);
// pairs holds key, value, key, value, ...
CFTypeRef MakeDictionaryAdopting(const CFTypeRef* pairs, size_t count, CFOptionFlags options);

// "YYYY-MM-DDTHH:MM:SSZ" in UTC, seconds rounded down.
std::string FormatDate(double absoluteTime);
// Reads that form; false when it is malformed or names no real time.
bool ParseDate(std::string_view text, double* absoluteTime);

}  // namespace cf::plist
