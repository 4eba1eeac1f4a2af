#pragma once
// Private: writes a property list as the platform's XML text.
#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>

#include "CFBase.h"

namespace cf {

// Writes every reference to a shared object out in full (XML has no references), but works
// out each object's text once: a long string's escaped UTF-8, and the text of a large data
// or container at a depth, are copied from where they were first written. What the whole
// text may take is bounded by plist::ValidateForWriting before anything is written.
class PropertyListXMLWriter {
 public:
  // Appends the whole document for plist, which must have passed plist::ValidateForWriting.
  static void Write(CFPropertyListRef plist, std::string* out);

 private:
  explicit PropertyListXMLWriter(std::string* out) : out_(*out) {}
  void WriteValue(CFTypeRef value, int indent);
  void WriteContent(CFTypeRef value, int indent);
  void WriteData(CFTypeRef data, int indent);
  void WriteEscaped(CFStringRef text);
  void Indent(int indent) { out_.append(static_cast<size_t>(indent), '\t'); }

  // Where a text was written in out_.
  struct Span {
    size_t at;
    size_t length;
  };
  struct Placed {
    CFTypeRef value;
    int indent;
    bool operator==(const Placed& other) const { return value == other.value && indent == other.indent; }
  };
  struct PlacedHash {
    size_t operator()(const Placed& placed) const {
      return std::hash<const void*>()(placed.value) ^ (static_cast<size_t>(placed.indent) << 1);
    }
  };

  std::string& out_;
  std::unordered_map<CFTypeRef, Span> escaped_;          // long strings' escaped text
  std::unordered_map<Placed, Span, PlacedHash> placed_;  // large data and containers at a depth
};

}  // namespace cf
