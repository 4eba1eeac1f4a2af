#pragma once
// Private: reads a property list in the binary form "bplist00". Every offset, count and
// object reference is checked against the data before use, containers may not hold
// themselves, and objects shared by several containers may not inflate the result beyond
// a fixed multiple of the input: every object created (mutable containers copy a shared
// container for each reference to it, mutable leaves also each leaf), its container slots
// and the bytes of its characters or data are taken from one budget. For mutable results
// the objects are first measured without making any, so that an input beyond the budget is
// refused in time linear in its length, before anything is made. A result that shares
// objects is then measured as the writers would expand it, and refused beyond their budget
// (plist::ValidateForWriting), so that whatever reads can be written.
//
// A read may also be given a memory budget, as the XML reader is: the bytes of every object
// it makes, of its own tables (per object of the data) and of the check of what writing the
// result takes are taken from it before they are allocated, and a read that the budget does
// not hold fails.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CFBase.h"
#include "CFRef.h"
#include "PropertyListXMLReader.h"

namespace cf {

class PropertyListBinaryReader {
 public:
  // The parsed list (owned by the caller) or NULL with the reason in *error.
  static CFPropertyListRef Read(const uint8_t* bytes, size_t length, CFOptionFlags options, std::string* error);
  // The same, with the memory the read takes charged to memory (see above). The entry the
  // local message server reads its bodies' fields with.
  using Budget = PropertyListXMLReader::Budget;
  __attribute__((visibility("default"))) static CFPropertyListRef Read(const uint8_t* bytes, size_t length,
                                                                       CFOptionFlags options, std::string* error,
                                                                       Budget* memory);

 private:
  PropertyListBinaryReader(const uint8_t* bytes, size_t length, CFOptionFlags options, Budget* memory)
      : bytes_(bytes), length_(length), options_(options), memory_(memory) {}

  // What reading an object takes from the budget: the first time, and every later time
  // (when the leaves it shares have been made already).
  struct Units {
    uint64_t first = 0;
    uint64_t again = 0;
  };

  CFPropertyListRef ReadAll();
  // The units that reading the object would take, counted as ReadObject spends them (sums
  // beyond the budget stop at budget + 1); false for data that ReadObject refuses itself.
  bool Measure(uint64_t index, int depth, Units* units);
  uint64_t Capped(uint64_t a, uint64_t b) const;
  CFTypeRef ReadObject(uint64_t index, int depth);
  // *written: what writing the container takes (see plist::kWriteInflation), counted
  // from the data: an upper bound when keys repeat.
  CFTypeRef ReadContainer(uint8_t marker, uint64_t at, int depth, uint64_t* written);
  // A dictionary key: a string, immutable whatever the options. Key objects of equal text
  // read as the first of them, so that a dictionary compares keys by identity: each key
  // object's text is hashed once and compared with another's at most once in a read.
  CFRef<CFTypeRef> ReadKey(uint64_t index, int depth);
  // The key made for the object at index, which ReadKey has read.
  CFTypeRef KeyAt(uint64_t index) const;
  // The index of the key object read earlier with the text of key, or kNoKey.
  uint64_t FindKeyText(CFTypeRef key) const;
  // Records the key object at index (its key made) as the first of its text.
  bool AddKeyText(uint64_t index);
  // The count of a marker (low nibble, or a following integer) and where the payload starts.
  bool ReadCount(uint8_t marker, uint64_t* at, uint64_t* count);
  // Checks that count items of itemSize bytes fit between at and the offset table.
  bool Fits(uint64_t at, uint64_t count, uint64_t itemSize) const;
  uint64_t ReadUnsigned(uint64_t at, int size) const;
  // Takes units from the budget; false when it does not hold them.
  bool Spend(uint64_t units);
  // Takes bytes from the memory budget (when there is one); false, with the problem
  // recorded, when it does not hold them.
  bool Charge(uint64_t bytes);
  // Record the first problem; Fail answers NULL, Error false.
  CFTypeRef Fail(const std::string& what);
  bool Error(const std::string& what);

  const uint8_t* bytes_;
  size_t length_;
  CFOptionFlags options_;
  Budget* memory_ = nullptr;
  int offsetSize_ = 0;
  int refSize_ = 0;
  uint64_t objectCount_ = 0;
  uint64_t tableOffset_ = 0;
  uint64_t budget_ = 0;  // units that objects created from now on may still take
  std::vector<bool> onPath_;
  std::vector<uint64_t> measured_;  // Units::again of each object measured, or kUnmeasured
  std::vector<CFRef<CFTypeRef>> cache_;  // shared objects already read
  std::vector<CFRef<CFTypeRef>> keys_;   // with mutable leaves: the immutable keys made
  std::vector<bool> keysMeasured_;       // with mutable leaves: the keys Measure has counted
  static constexpr uint64_t kNoKey = UINT64_MAX;
  std::vector<uint64_t> keyOf_;          // per object read as a key: the first key object of its text
  std::vector<uint64_t> keyTexts_;       // open addressing on the keys' hashes: first key objects
  uint64_t keyTextCount_ = 0;
  bool shared_ = false;                  // an object read was used again
  std::vector<uint64_t> written_;        // what writing each object read takes
  uint64_t containersHeld_ = 0;          // what the containers made hold (each counted once)
  bool keysDropped_ = false;             // a dictionary made had fewer entries than its data
  int deepest_ = 0;                      // the deepest level an object was read at
  // Elements read for the containers being built, innermost last (one reference each).
  std::vector<CFTypeRef> held_;
  // What was made, for the charge of checking the result: containers, other objects, and
  // the references the containers hold.
  uint64_t containersMade_ = 0;
  uint64_t leavesMade_ = 0;
  uint64_t slotsMade_ = 0;
  std::string error_;
};

}  // namespace cf
