/*
 * Serialises a property list into the "bplist00" form and appends it to a string. Flatten walks
 * the value depth-first, giving each object an index in nodes_ with the root first; containers get
 * a new node at each reference, while leaves are merged by identity and by their encoded bytes.
 * Write then lays out every node with its children's references, the offset table and the 32-byte
 * trailer. Reference and offset widths are the smallest of 1, 2, 4 or 8 bytes that hold the
 * largest value.
 */
#include "PropertyListBinaryWriter.h"

#include <cstring>

#include "CFData.h"
#include "CFNumber.h"
#include "CFRuntime.h"
#include "PropertyListSupport.h"

namespace cf {

namespace {

// Example: 0x012C with size 2 appends 01 2C.
void AppendBigEndian(uint64_t value, int size, std::string* out) {
  for (int shift = (size - 1) * 8; shift >= 0; shift -= 8) out->push_back(static_cast<char>(value >> shift));
}

// The number of bytes (1, 2, 4 or 8) that hold value.
int SizeFor(uint64_t value) {
  if (value <= 0xFF) return 1;
  if (value <= 0xFFFF) return 2;
  if (value <= 0xFFFFFFFFu) return 4;
  return 8;
}

int Log2(int size) { return size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : 3; }

// Negative values always take 8 bytes. Example: 300 gives 0x11 01 2C.
std::string IntegerObject(int64_t value) {
  std::string out;
  const int size = value < 0 ? 8 : SizeFor(static_cast<uint64_t>(value));
  out.push_back(static_cast<char>(0x10 | Log2(size)));
  AppendBigEndian(static_cast<uint64_t>(value), size, &out);
  return out;
}

// A marker with its count: in the low nibble, or 0xF and an integer object.
std::string Marker(uint8_t type, uint64_t count) {
  std::string out;
  // Example: a 20-character ASCII string gets 0x5F followed by the integer object 0x10 0x14.
  if (count < 15) {
    out.push_back(static_cast<char>(type | count));
  } else {
    out.push_back(static_cast<char>(type | 0x0F));
    out += IntegerObject(static_cast<int64_t>(count));
  }
  return out;
}

std::string DoubleObject(uint8_t marker, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  std::string out(1, static_cast<char>(marker));
  AppendBigEndian(bits, 8, &out);
  return out;
}

std::string StringObject(CFStringRef str) {
  // One byte per character is used only if every character is below 0x80; otherwise each is
  // written as 2 big-endian bytes.
  const std::u16string_view chars = Chars(str);
  bool ascii = true;
  for (char16_t c : chars) ascii = ascii && c < 0x80;
  std::string out = Marker(ascii ? 0x50 : 0x60, chars.size());
  for (char16_t c : chars) {
    if (ascii)
      out.push_back(static_cast<char>(c));
    else
      AppendBigEndian(c, 2, &out);
  }
  return out;
}

}  // namespace

void PropertyListBinaryWriter::Write(CFPropertyListRef plist, std::string* out) {
  PropertyListBinaryWriter writer;
  writer.Flatten(plist);
  const uint64_t count = writer.nodes_.size();
  // References must hold the largest index, count - 1. Example: 300 nodes need 2-byte references.
  const int refSize = SizeFor(count - 1);

  const size_t start = out->size();
  out->append("bplist00");
  std::vector<uint64_t> offsets;
  offsets.reserve(count);
  for (const Node& node : writer.nodes_) {
    // Offsets are counted from where this list starts, since out may already hold other bytes.
    offsets.push_back(out->size() - start);
    out->append(node.bytes);
    for (uint64_t child : node.children) AppendBigEndian(child, refSize, out);
  }
  const uint64_t tableOffset = out->size() - start;
  // The table offset is larger than every object offset, so its width holds them all.
  const int offsetSize = SizeFor(tableOffset);
  for (uint64_t offset : offsets) AppendBigEndian(offset, offsetSize, out);

  // The trailer's layout matches the one PropertyListBinaryReader reads.
  out->append(6, '\0');
  out->push_back(static_cast<char>(offsetSize));
  out->push_back(static_cast<char>(refSize));
  AppendBigEndian(count, 8, out);
  AppendBigEndian(0, 8, out);  // the root is the first object
  AppendBigEndian(tableOffset, 8, out);
}

uint64_t PropertyListBinaryWriter::AddLeaf(std::string bytes) {
  // Leaves with equal encoded bytes share one node, even when they are different objects.
  const auto found = leaves_.find(bytes);
  if (found != leaves_.end()) return found->second;
  const uint64_t index = nodes_.size();
  leaves_.emplace(bytes, index);
  nodes_.push_back(Node{std::move(bytes), {}});
  return index;
}

uint64_t PropertyListBinaryWriter::Flatten(CFTypeRef value) {
  const plist::Kind kind = plist::KindOf(value);
  // Containers are flattened anew at each reference; leaves are first looked up by object
  // identity.
  if (kind == plist::Kind::kArray || kind == plist::Kind::kDictionary) return FlattenAnew(value);
  const auto found = leafObjects_.find(value);
  if (found != leafObjects_.end()) return found->second;
  const uint64_t index = FlattenAnew(value);
  leafObjects_.emplace(value, index);
  return index;
}

uint64_t PropertyListBinaryWriter::FlattenAnew(CFTypeRef value) {
  switch (plist::KindOf(value)) {
    case plist::Kind::kString:
      return AddLeaf(StringObject(static_cast<CFStringRef>(value)));
    case plist::Kind::kInteger:
      return AddLeaf(IntegerObject(plist::IntegerValue(value)));
    case plist::Kind::kReal:
      return AddLeaf(DoubleObject(0x23, plist::RealValue(value)));
    case plist::Kind::kDate:
      return AddLeaf(DoubleObject(0x33, plist::DateValue(value)));
    case plist::Kind::kBoolean:
      return AddLeaf(std::string(1, CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? '\x09' : '\x08'));
    case plist::Kind::kData: {
      const auto data = static_cast<CFDataRef>(value);
      const auto length = static_cast<size_t>(CFDataGetLength(data));
      std::string bytes = Marker(0x40, length);
      bytes.append(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), length);
      return AddLeaf(std::move(bytes));
    }
    case plist::Kind::kArray: {
      // The index is taken before the children are flattened, so a container precedes its children
      // and the root gets index 0.
      const uint64_t index = nodes_.size();
      const std::vector<CFTypeRef> values = plist::ArrayValues(static_cast<CFArrayRef>(value));
      nodes_.push_back(Node{Marker(0xA0, values.size()), {}});
      std::vector<uint64_t> children;
      children.reserve(values.size());
      for (CFTypeRef element : values) children.push_back(Flatten(element));
      nodes_[index].children = std::move(children);
      return index;
    }
    case plist::Kind::kDictionary: {
      const uint64_t index = nodes_.size();
      const auto entries = plist::SortedEntries(static_cast<CFDictionaryRef>(value));
      nodes_.push_back(Node{Marker(0xD0, entries.size()), {}});
      // Keys fill the first half of the children and values the second, in the sorted order of the
      // entries.
      std::vector<uint64_t> children(entries.size() * 2);
      for (size_t i = 0; i < entries.size(); ++i) children[i] = Flatten(entries[i].first);
      for (size_t i = 0; i < entries.size(); ++i) children[entries.size() + i] = Flatten(entries[i].second);
      nodes_[index].children = std::move(children);
      return index;
    }
    case plist::Kind::kInvalid:
      break;
  }
  // A value of no known kind is written as a single zero byte.
  return AddLeaf(std::string(1, '\0'));
}

}  // namespace cf
