#pragma once
// Private: writes a property list in the binary form "bplist00": the objects, their
// offset table and the 32-byte trailer. Equal leaves are written once; a leaf object met
// again is found by its address, without encoding it again.
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "CFBase.h"

namespace cf {

class PropertyListBinaryWriter {
 public:
  // Appends the encoding of plist, which must have passed plist::ValidateForWriting.
  static void Write(CFPropertyListRef plist, std::string* out);

 private:
  struct Node {
    std::string bytes;              // leaves: the whole encoding; containers: marker and count
    std::vector<uint64_t> children;  // containers: keys then values, or elements
  };

  // The node of value: a leaf object met before answers its node.
  uint64_t Flatten(CFTypeRef value);
  uint64_t FlattenAnew(CFTypeRef value);
  uint64_t AddLeaf(std::string bytes);

  std::vector<Node> nodes_;
  std::map<std::string, uint64_t> leaves_;
  std::unordered_map<CFTypeRef, uint64_t> leafObjects_;  // the node of each leaf object met
};

}  // namespace cf
