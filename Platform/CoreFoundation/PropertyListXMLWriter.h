#pragma once
// Private: writes a property list as the platform's XML text.
#include <string>

#include "CFBase.h"

namespace cf {

class PropertyListXMLWriter {
 public:
  // Appends the whole document for plist, which must have passed plist::ValidateForWriting.
  static void Write(CFPropertyListRef plist, std::string* out);

 private:
  explicit PropertyListXMLWriter(std::string* out) : out_(*out) {}
  void WriteValue(CFTypeRef value, int indent);
  void WriteData(CFTypeRef data, int indent);
  void WriteEscaped(CFStringRef text);
  void Indent(int indent) { out_.append(static_cast<size_t>(indent), '\t'); }

  std::string& out_;
};

}  // namespace cf
