#pragma once
// Private: reads a property list from XML text (UTF-8, or UTF-16 with a byte-order mark).
// The document-type declaration is skipped and entities beyond the five predefined ones and
// character references are rejected, so nothing outside the text is ever consulted.
//
// A read may be given a budget: the memory of every object it makes (the object, each slot of
// a container, the characters of a string and the bytes of data, and the text converted from
// UTF-16) is taken from it, in bytes, before the object is made, and a read that the budget
// does not hold fails. The charges cover what the objects hold once made, the slots the
// reader keeps while it builds a container, and the copy of an element's text where it has
// references or sections to resolve (other text, and data's base64, is read where it stands).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "CFBase.h"

namespace cf {

class PropertyListXMLReader {
 public:
  // Memory that one read may take. Take answers false, and takes nothing, when the budget
  // does not hold bytes. Used by one read at a time.
  class Budget {
   public:
    // Why a read that its budget does not hold fails, in both readers' words alike.
    static constexpr char kRefusal[] = "The property list takes more memory than it may";

    virtual bool Take(uint64_t bytes) = 0;

   protected:
    ~Budget() = default;
  };

  // The parsed list (owned by the caller) or NULL with the reason in *error.
  static CFPropertyListRef Read(const uint8_t* bytes, size_t length, CFOptionFlags options, std::string* error);
  // The same, with what the objects made take charged to budget (see above). The entry the
  // local message server reads its bodies' fields with.
  __attribute__((visibility("default"))) static CFPropertyListRef Read(const uint8_t* bytes, size_t length,
                                                                       CFOptionFlags options, std::string* error,
                                                                       Budget* budget);

 private:
  PropertyListXMLReader(std::string_view text, CFOptionFlags options, Budget* budget)
      : text_(text), options_(options), budget_(budget) {}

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
  // Character data up to the closing tag of name, with references resolved: *out views the
  // text itself when it has nothing to resolve, else storage, which is charged first.
  bool ReadText(std::string_view name, std::string* storage, std::string_view* out);
  bool ReadReference(std::string* out);
  bool AtEndTag() const { return text_.substr(pos_, 2) == "</"; }

  // Takes bytes from the budget (when there is one); false, with the problem recorded, when
  // it does not hold them.
  bool Charge(uint64_t bytes);

  // Record the first problem with its line; Fail answers NULL, Error false.
  CFTypeRef Fail(const std::string& what);
  bool Error(const std::string& what);

  std::string_view text_;
  size_t pos_ = 0;
  CFOptionFlags options_;
  Budget* budget_ = nullptr;
  std::string error_;
};

}  // namespace cf
