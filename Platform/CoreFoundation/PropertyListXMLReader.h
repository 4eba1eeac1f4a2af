#pragma once
// Private: reads a property list from XML text (UTF-8, or UTF-16 with a byte-order mark).
// The document-type declaration is skipped and entities beyond the five predefined ones and
// character references are rejected, so nothing outside the text is ever consulted.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "CFBase.h"

namespace cf {

class PropertyListXMLReader {
 public:
  // The parsed list (owned by the caller) or NULL with the reason in *error.
  static CFPropertyListRef Read(const uint8_t* bytes, size_t length, CFOptionFlags options, std::string* error);

 private:
  PropertyListXMLReader(std::string_view text, CFOptionFlags options) : text_(text), options_(options) {}

  struct Tag {
    std::string_view name;
    bool empty = false;  // "<name/>"
  };

  CFPropertyListRef ReadDocument();
  CFTypeRef ReadValue(int depth);
  CFTypeRef ReadValueOfTag(const Tag& tag, int depth);
  CFTypeRef ReadArray(const Tag& tag, int depth);
  CFTypeRef ReadDictionary(const Tag& tag, int depth);
  CFTypeRef ReadScalar(const Tag& tag);

  // Skips white space, comments and, outside the root, processing instructions and the
  // document-type declaration. False when one of them is not closed.
  bool SkipMisc(bool prolog);
  bool ReadTag(Tag* tag);
  // At "</": reads the closing tag and checks its name.
  bool ReadEndTag(std::string_view name);
  // Character data up to the closing tag of name, with references resolved.
  bool ReadText(std::string_view name, std::string* out);
  bool ReadReference(std::string* out);
  bool AtEndTag() const { return text_.substr(pos_, 2) == "</"; }

  // Record the first problem with its line; Fail answers NULL, Error false.
  CFTypeRef Fail(const std::string& what);
  bool Error(const std::string& what);

  std::string_view text_;
  size_t pos_ = 0;
  CFOptionFlags options_;
  std::string error_;
};

}  // namespace cf
