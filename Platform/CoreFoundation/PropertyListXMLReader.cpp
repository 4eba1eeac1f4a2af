/*
 * Turns XML property-list text into Core Foundation objects by recursive descent. Read settles the
 * encoding first: UTF-16 with a byte-order mark is converted to UTF-8, and a UTF-8 mark is
 * dropped. It then hands the text to ReadDocument, which goes through ReadValue and ReadValueOfTag
 * down to ReadArray, ReadDictionary and ReadScalar. These share one cursor pos_ over text_, and
 * every helper advances it past what it consumed. Only the first message put in error_ is kept.
 * When a budget is given, memory is charged to it before each object or text buffer is built, and
 * the options passed to the plist builders decide which results are mutable.
 */
#include "PropertyListXMLReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "Base64.h"
#include "CFData.h"
#include "CFNumber.h"
#include "CFRef.h"
#include "CFRuntime.h"
#include "PropertyListSupport.h"

namespace cf {

namespace {

// Only the four XML whitespace bytes count; other control or non-ASCII spaces do not.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Names are ASCII only, so a tag or attribute name starting with a non-ASCII byte is rejected as
// malformed.
bool IsNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}

bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // ASCII-only case folding, adding 32 to 'A'..'Z'; enough for the encoding names compared in
  // SkipMisc.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
         });
}

// UTF-16 text after its byte-order mark, as UTF-8; false on a broken surrogate pair.
bool UTF16ToUTF8Text(const uint8_t* bytes, size_t length, bool bigEndian, std::string* out) {
  if (length % 2 != 0) return false;
  auto unit = [&](size_t i) -> uint32_t {
    // Two bytes make one unit, in the order the byte-order mark chose.
    return bigEndian ? (uint32_t{bytes[i]} << 8) | bytes[i + 1] : (uint32_t{bytes[i + 1]} << 8) | bytes[i];
  };
  // A unit yields at most 3 UTF-8 bytes and a surrogate pair (two units) yields 4, so length / 2 *
  // 3 is an upper bound and the string never reallocates.
  out->reserve(length / 2 * 3);  // the most it takes, in one block
  for (size_t i = 0; i < length; i += 2) {
    uint32_t c = unit(i);
    if (cf::IsHighSurrogate(c)) {
      // A high surrogate needs a whole following unit; a trailing lone high surrogate fails here.
      if (i + 4 > length) return false;
      const uint32_t low = unit(i + 2);
      if (!cf::IsLowSurrogate(low)) return false;
      // E.g. D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    } else if (cf::IsLowSurrogate(c)) {
      return false;
    }
    cf::AppendUTF8(*out, c);
  }
  return true;
}

// A name from the text as an error shows it: its first 64 bytes, cut where a character starts.
std::string Shown(std::string_view name) {
  // Backs up over UTF-8 continuation bytes (10xxxxxx) so the cut never splits a character.
  size_t cut = std::min<size_t>(name.size(), 64);
  while (cut > 0 && cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return std::string(name.substr(0, cut));
}

bool ParseInteger(std::string_view text, int64_t* value) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  // The size > 2 test leaves a bare "0x" to the decimal parse, which then fails on the 'x'.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return false;
  uint64_t magnitude = 0;
  // The magnitude is read unsigned, so from_chars rejects a second sign such as "--5" or "+-5".
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  constexpr uint64_t kLimit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (negative) {
    // The negative range reaches one further than the positive one: "-9223372036854775808" gives
    // INT64_MIN, which cannot be negated from a signed value.
    if (magnitude > kLimit + 1) return false;
    *value = magnitude == kLimit + 1 ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
  } else {
    if (magnitude > kLimit) return false;
    *value = static_cast<int64_t>(magnitude);
  }
  return true;
}

bool ParseReal(std::string_view text, double* value) {
  text = Trim(text);
  // from_chars does not take a leading '+', so one is stripped here, and a sign right after it is
  // refused.
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) return false;
  }
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && end == text.data() + text.size();
}

// Data decoded from base64 straight into its one block of size bytes; null when the block
// cannot be had.
CFTypeRef MakeDecodedData(std::string_view text, size_t size, CFOptionFlags options) {
  // The mutable form gets its bytes by growing the data; a length that did not take means the
  // block could not be had.
  if (options == kCFPropertyListMutableContainersAndLeaves) {
    CFMutableDataRef data = CFDataCreateMutable(nullptr, 0);
    CFDataSetLength(data, static_cast<CFIndex>(size));
    if (CFDataGetLength(data) != static_cast<CFIndex>(size)) {
      CFRelease(data);
      return nullptr;
    }
    Base64DecodeInto(text, CFDataGetMutableBytePtr(data));
    return data;
  }
  // Zero bytes is handled apart, as malloc(0) may return null and would read as a failure.
  if (size == 0) return CFDataCreate(nullptr, nullptr, 0);
  std::unique_ptr<UInt8, decltype(&std::free)> bytes(static_cast<UInt8*>(std::malloc(size)), &std::free);
  if (!bytes) return nullptr;
  Base64DecodeInto(text, bytes.get());
  // kCFAllocatorMalloc frees the block with free, matching the malloc above.
  CFDataRef data = CFDataCreateWithBytesNoCopy(nullptr, bytes.get(), static_cast<CFIndex>(size), kCFAllocatorMalloc);
  bytes.release();  // the data frees it
  return data;
}

using plist::kArrayBytes;
using plist::kArraySlotBytes;
using plist::kDataBytes;
using plist::kDictionaryBytes;
using plist::kDictionaryEntryBytes;
using plist::kScalarBytes;
using plist::kStringBytes;

}  // namespace

CFPropertyListRef PropertyListXMLReader::Read(const uint8_t* bytes, size_t length, CFOptionFlags options,
                                              std::string* error) {
  // No budget: nothing is charged.
  return Read(bytes, length, options, error, nullptr);
}

CFPropertyListRef PropertyListXMLReader::Read(const uint8_t* bytes, size_t length, CFOptionFlags options,
                                              std::string* error, Budget* budget) {
  std::string converted;
  std::string_view text(reinterpret_cast<const char*>(bytes), length);
  // FE FF marks big-endian and FF FE little-endian UTF-16; the two mark bytes are not part of the
  // text.
  if (length >= 2 && ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE))) {
    // The text converted to UTF-8 takes at most three bytes for every two read.
    if (budget != nullptr && !budget->Take((length - 2) / 2 * 3)) {
      *error = Budget::kRefusal;
      return nullptr;
    }
    if (!UTF16ToUTF8Text(bytes + 2, length - 2, bytes[0] == 0xFE, &converted)) {
      *error = "The data is not valid UTF-16 text";
      return nullptr;
    }
    text = converted;
  } else if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    text.remove_prefix(3);
  }
  // The reader's text_ may view converted, which outlives it here.
  PropertyListXMLReader reader(text, options, budget);
  CFPropertyListRef result = reader.ReadDocument();
  if (result == nullptr) *error = reader.error_;
  return result;
}

bool PropertyListXMLReader::Charge(uint64_t bytes) {
  // A refusal records kRefusal only if no earlier error exists, keeping the first reason.
  if (budget_ == nullptr || budget_->Take(bytes)) return true;
  if (error_.empty()) error_ = Budget::kRefusal;
  return false;
}

CFTypeRef PropertyListXMLReader::Fail(const std::string& what) {
  Error(what);
  return nullptr;
}

bool PropertyListXMLReader::Error(const std::string& what) {
  // The line is 1 plus the newlines before the cursor, clamped to the text, so later errors never
  // overwrite the first.
  if (error_.empty()) {
    const size_t at = std::min(pos_, text_.size());
    const auto line = 1 + std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(at), '\n');
    error_ = what + " on line " + std::to_string(line);
  }
  return false;
}

CFPropertyListRef PropertyListXMLReader::ReadDocument() {
  // The prolog pass also skips a DOCTYPE declaration.
  if (!SkipMisc(true)) return nullptr;
  if (pos_ >= text_.size()) return Fail("No property list in the data");
  if (text_[pos_] != '<' || AtEndTag()) return Fail("Unexpected text where a property list should begin");
  Tag tag;
  if (!ReadTag(&tag)) return nullptr;
  CFRef<CFTypeRef> result;
  // The root is either <plist> wrapping one value or a bare value tag; either is read at depth 0.
  if (tag.name == "plist") {
    if (tag.empty) return Fail("Empty <plist> element");
    result.reset(ReadValue(0));
    if (!result) return nullptr;
    if (!SkipMisc(false)) return nullptr;
    if (!AtEndTag()) return Fail("Expected </plist> after the root value");
    if (!ReadEndTag("plist")) return nullptr;
  } else {
    result.reset(ReadValueOfTag(tag, 0));
    if (!result) return nullptr;
  }
  // Only whitespace, comments and processing instructions may follow the root.
  if (!SkipMisc(true)) return nullptr;
  if (pos_ != text_.size()) return Fail("Unexpected text after the property list");
  return result.release();
}

bool PropertyListXMLReader::SkipMisc(bool prolog) {
  while (pos_ < text_.size()) {
    const std::string_view rest = text_.substr(pos_);
    if (IsSpace(rest[0])) {
      ++pos_;
    } else if (rest.substr(0, 4) == "<!--") {
      // Search starts after "<!--", so "<!-->" does not close itself.
      const size_t end = rest.find("-->", 4);
      if (end == std::string_view::npos) return Error("Unterminated comment");
      pos_ += end + 3;
    } else if (rest.substr(0, 2) == "<?") {
      const size_t end = rest.find("?>", 2);
      if (end == std::string_view::npos) return Error("Unterminated processing instruction");
      const std::string_view instruction = rest.substr(2, end - 2);
      if (instruction.substr(0, 4) == "xml ") {
        // The encoding is looked for anywhere in the declaration, and its value is taken between
        // the first quote after it and the next same quote.
        const size_t at = instruction.find("encoding");
        if (at != std::string_view::npos) {
          std::string_view value = instruction.substr(at + 8);
          const size_t open = value.find_first_of("\"'");
          const size_t close = open == std::string_view::npos ? open : value.find(value[open], open + 1);
          if (close == std::string_view::npos) return Error("Malformed XML declaration");
          value = value.substr(open + 1, close - open - 1);
          // "UTF-16" is accepted, since UTF-16 input has already been converted to UTF-8 by Read
          // before parsing.
          if (!EqualsIgnoringCase(value, "UTF-8") && !EqualsIgnoringCase(value, "UTF8") &&
              !EqualsIgnoringCase(value, "US-ASCII") && !EqualsIgnoringCase(value, "ASCII") &&
              !EqualsIgnoringCase(value, "UTF-16"))
            return Error("Unsupported encoding \"" + Shown(value) + "\"");
        }
      }
      pos_ += end + 2;
    } else if (prolog && rest.substr(0, 9) == "<!DOCTYPE") {
      // Skip the declaration, internal subset included; nothing in it is used.
      size_t i = 9;
      // Brackets track the internal subset and quotes hide '>' or brackets inside literals; only a
      // '>' outside both ends the declaration.
      int brackets = 0;
      char quote = 0;
      for (; i < rest.size(); ++i) {
        const char c = rest[i];
        if (quote != 0) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '[') {
          ++brackets;
        } else if (c == ']') {
          --brackets;
        } else if (c == '>' && brackets <= 0) {
          break;
        }
      }
      if (i >= rest.size()) return Error("Unterminated document type declaration");
      pos_ += i + 1;
    } else {
      break;
    }
  }
  return true;
}

bool PropertyListXMLReader::ReadTag(Tag* tag) {
  // Precondition: pos_ is on '<'. The name runs over name characters right after it.
  const size_t start = ++pos_;  // after '<'
  if (pos_ >= text_.size() || !IsNameStart(text_[pos_])) return Error("Malformed tag");
  while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
  tag->name = text_.substr(start, pos_ - start);
  tag->empty = false;
  for (;;) {
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
    if (pos_ >= text_.size()) return Error("Unterminated tag <" + Shown(tag->name) + ">");
    const char c = text_[pos_];
    if (c == '>') {
      ++pos_;
      return true;
    }
    if (c == '/') {
      // "/>" marks an empty element: no content and no closing tag follow.
      if (pos_ + 1 >= text_.size() || text_[pos_ + 1] != '>') return Error("Malformed tag");
      pos_ += 2;
      tag->empty = true;
      return true;
    }
    // An attribute: name = "value" (ignored).
    if (!IsNameStart(c)) return Error("Malformed attribute in tag <" + Shown(tag->name) + ">");
    while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
    if (pos_ >= text_.size() || text_[pos_] != '=') return Error("Malformed attribute");
    ++pos_;
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
    if (pos_ >= text_.size() || (text_[pos_] != '"' && text_[pos_] != '\'')) return Error("Malformed attribute");
    // The value ends at the next occurrence of its opening quote, so the other quote kind may
    // appear inside.
    const size_t close = text_.find(text_[pos_], pos_ + 1);
    if (close == std::string_view::npos) return Error("Unterminated attribute value");
    // A '<' inside a value is refused, as XML does not allow it there.
    if (text_.substr(pos_, close - pos_).find('<') != std::string_view::npos)
      return Error("Malformed attribute value");
    pos_ = close + 1;
  }
}

bool PropertyListXMLReader::ReadEndTag(std::string_view name) {
  // Precondition: pos_ is on "</", as AtEndTag checked by every caller.
  pos_ += 2;  // "</"
  const size_t start = pos_;
  while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
  const std::string_view found = text_.substr(start, pos_ - start);
  while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
  // Whitespace is allowed before '>', as in "</dict >".
  if (pos_ >= text_.size() || text_[pos_] != '>') return Error("Malformed closing tag");
  ++pos_;
  // The end tag is consumed before the mismatch is reported, so the error line is where it was
  // read.
  if (found != name)
    return Error("Closing tag </" + Shown(found) + "> does not match <" + std::string(name) + ">");
  return true;
}

bool PropertyListXMLReader::ReadReference(std::string* out) {
  // Precondition: pos_ is on '&'. The ';' must come within 12 bytes, which bounds how far a
  // malformed reference is looked for.
  const size_t semicolon = text_.find(';', pos_);
  if (semicolon == std::string_view::npos || semicolon - pos_ > 12) return Error("Malformed entity reference");
  // The name excludes '&' and ';'; e.g. "&amp;" gives "amp".
  const std::string_view name = text_.substr(pos_ + 1, semicolon - pos_ - 1);
  static const struct {
    std::string_view name;
    char value;
  } kPredefined[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
  for (const auto& entity : kPredefined) {
    if (name == entity.name) {
      out->push_back(entity.value);
      pos_ = semicolon + 1;
      return true;
    }
  }
  // Only a lowercase 'x' selects hex: "&#x41;" gives 'A', while "&#X41;" fails in from_chars.
  if (name.size() >= 2 && name[0] == '#') {
    std::string_view digits = name.substr(1);
    int base = 10;
    if (digits[0] == 'x') {
      base = 16;
      digits.remove_prefix(1);
    }
    uint32_t c = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), c, base);
    // NUL, values past U+10FFFF and surrogate code points are refused; from_chars fails on the
    // empty digits of "&#x;" too.
    if (ec == std::errc() && end == digits.data() + digits.size() && !digits.empty() && c != 0 && c <= 0x10FFFF &&
        !cf::IsSurrogate(c)) {
      cf::AppendUTF8(*out, c);
      pos_ = semicolon + 1;
      return true;
    }
    return Error("Invalid character reference &" + std::string(name) + ";");
  }
  return Error("Unknown entity &" + std::string(name) + ";");
}

// Precondition: pos_ is just past the opening tag. *out views either text_ or storage, so storage
// must outlive every use of *out.
bool PropertyListXMLReader::ReadText(std::string_view name, std::string* storage, std::string_view* out) {
  size_t next = text_.find_first_of("<&", pos_);
  // Fast path: plain text with no references, sections or comments is viewed in place, with
  // nothing copied or charged.
  if (next != std::string_view::npos && text_.substr(next, 2) == "</") {
    *out = text_.substr(pos_, next - pos_);
    pos_ = next;
    return ReadEndTag(name);
  }
  // Resolved text is never longer than what it is read from: up to the closing tag, past
  // references, sections and comments.
  size_t end = pos_;
  // Each '&' is stepped over, and each CDATA section or comment is jumped to its close. The scan
  // stops at the first other '<' (normally the closing tag), so span bounds the resolved text.
  while ((end = text_.find_first_of("<&", end)) != std::string_view::npos) {
    const std::string_view rest = text_.substr(end);
    if (rest.substr(0, 9) == "<![CDATA[") {
      end = text_.find("]]>", end + 9);
    } else if (rest.substr(0, 4) == "<!--") {
      end = text_.find("-->", end + 4);
    } else if (rest[0] == '&') {
      ++end;
      continue;
    } else {
      break;
    }
    if (end == std::string_view::npos) break;
  }
  const size_t span = (end == std::string_view::npos ? text_.size() : end) - pos_;
  // Charging before reserving keeps the copy within the budget; a refusal leaves pos_ unmoved.
  if (!Charge(span)) return false;
  storage->reserve(span);
  for (;;) {
    next = text_.find_first_of("<&", pos_);
    if (next == std::string_view::npos) {
      pos_ = text_.size();
      // Reached when the text ends inside the element, with no closing tag.
      return Error("Unterminated <" + std::string(name) + ">");
    }
    storage->append(text_.substr(pos_, next - pos_));
    pos_ = next;
    if (text_[pos_] == '&') {
      if (!ReadReference(storage)) return false;
      continue;
    }
    const std::string_view rest = text_.substr(pos_);
    if (rest.substr(0, 9) == "<![CDATA[") {
      const size_t close = rest.find("]]>", 9);
      if (close == std::string_view::npos) return Error("Unterminated CDATA section");
      storage->append(rest.substr(9, close - 9));
      // CDATA content is appended verbatim: no references are resolved in it.
      pos_ += close + 3;
    } else if (rest.substr(0, 4) == "<!--") {
      const size_t close = rest.find("-->", 4);
      if (close == std::string_view::npos) return Error("Unterminated comment");
      pos_ += close + 3;
    } else if (rest.substr(0, 2) == "</") {
      *out = *storage;
      return ReadEndTag(name);
    } else {
      // A nested element such as <string><b/></string> is refused: scalars hold text only.
      return Error("Unexpected element inside <" + std::string(name) + ">");
    }
  }
}

CFTypeRef PropertyListXMLReader::ReadValue(int depth) {
  // Leading comments and whitespace before a value are skipped.
  if (!SkipMisc(false)) return nullptr;
  if (pos_ >= text_.size()) return Fail("Unexpected end of data where a value should be");
  // An end tag here means a container closed where its caller required one more value.
  if (AtEndTag()) return Fail("Missing value before a closing tag");
  if (text_[pos_] != '<') return Fail("Unexpected text where a value should be");
  Tag tag;
  if (!ReadTag(&tag)) return nullptr;
  return ReadValueOfTag(tag, depth);
}

CFTypeRef PropertyListXMLReader::ReadValueOfTag(const Tag& tag, int depth) {
  const std::string_view name = tag.name;
  if (name == "dict") return ReadDictionary(tag, depth);
  if (name == "array") return ReadArray(tag, depth);
  if (name == "string" || name == "integer" || name == "real" || name == "date" || name == "data")
    return ReadScalar(tag);
  if (name == "true" || name == "false") {
    // <true/> and <true></true> both pass; content other than whitespace is an error.
    if (!tag.empty) {
      std::string storage;
      std::string_view content;
      if (!ReadText(name, &storage, &content)) return nullptr;
      if (!Trim(content).empty()) return Fail("Unexpected text inside <" + std::string(name) + ">");
    }
    // Building a CFRef from the constant and releasing it leaves the caller a reference of its
    // own, as with every other result.
    return CFRef<CFTypeRef>(name == "true" ? kCFBooleanTrue : kCFBooleanFalse).release();
  }
  if (name == "key") return Fail("Found <key> outside a dictionary");
  return Fail("Unknown tag <" + Shown(name) + ">");
}

CFTypeRef PropertyListXMLReader::ReadArray(const Tag& tag, int depth) {
  // The depth check comes before any charge. A container at depth 511 may still hold scalars, but
  // a container at depth 512 is refused, so at most 512 container levels are read.
  if (depth >= plist::kMaxDepth) return Fail("Property list nests too deeply");
  // The array's own bytes are charged before its children; each slot is charged after its value is
  // read.
  if (!Charge(kArrayBytes)) return nullptr;
  std::vector<CFRef<CFTypeRef>> values;
  if (!tag.empty) {
    for (;;) {
      if (!SkipMisc(false)) return nullptr;
      if (pos_ >= text_.size()) return Fail("Unterminated <array>");
      if (AtEndTag()) {
        if (!ReadEndTag("array")) return nullptr;
        break;
      }
      CFRef<CFTypeRef> value = CFRef<CFTypeRef>::Adopt(ReadValue(depth + 1));
      // On any failure return, the CFRefs in values release everything read so far.
      if (!value || !Charge(kArraySlotBytes)) return nullptr;
      values.push_back(std::move(value));
    }
  }
  // The builder retains each value, so the local references in values release as the vector goes.
  return plist::MakeArray(values, options_);
}

CFTypeRef PropertyListXMLReader::ReadDictionary(const Tag& tag, int depth) {
  if (depth >= plist::kMaxDepth) return Fail("Property list nests too deeply");
  if (!Charge(kDictionaryBytes)) return nullptr;
  std::vector<CFRef<CFTypeRef>> keys, values;
  if (!tag.empty) {
    for (;;) {
      if (!SkipMisc(false)) return nullptr;
      if (pos_ >= text_.size()) return Fail("Unterminated <dict>");
      if (AtEndTag()) {
        if (!ReadEndTag("dict")) return nullptr;
        break;
      }
      if (text_[pos_] != '<') return Fail("Unexpected text inside <dict>");
      Tag keyTag;
      if (!ReadTag(&keyTag)) return nullptr;
      // Every entry must start with <key>; a value without a key is an error.
      if (keyTag.name != "key") return Fail("Expected <key> but found <" + Shown(keyTag.name) + ">");
      std::string storage;
      std::string_view keyText;
      // An empty <key/> leaves keyText empty, giving an empty-string key.
      if (!keyTag.empty && !ReadText("key", &storage, &keyText)) return nullptr;
      // 2 bytes a UTF-8 byte bounds the UTF-16 string, since a UTF-16 string never has more units
      // than the UTF-8 text has bytes.
      if (!Charge(kDictionaryEntryBytes + kStringBytes + 2 * keyText.size())) return nullptr;
      bool ok = false;
      std::u16string keyChars = UTF8ToUTF16(keyText, &ok);
      if (!ok) return Fail("Invalid UTF-8 in <key>");
      // Keys are always made immutable, whatever the options.
      keys.push_back(CFRef<CFTypeRef>::Adopt(CreateString(std::move(keyChars))));
      if (!SkipMisc(false)) return nullptr;
      // Checks that a value follows before reading one, so the error names the key.
      if (AtEndTag()) return Fail("Key \"" + Shown(keyText) + "\" has no value");
      CFRef<CFTypeRef> value = CFRef<CFTypeRef>::Adopt(ReadValue(depth + 1));
      if (!value) return nullptr;
      values.push_back(std::move(value));
    }
  }
  // A later duplicate key replaces the earlier value in the builder.
  return plist::MakeDictionary(keys, values, options_);
}

CFTypeRef PropertyListXMLReader::ReadScalar(const Tag& tag) {
  const std::string_view name = tag.name;
  std::string storage;
  std::string_view content;
  // An empty scalar tag leaves content empty: "" for <string/>, but a parse failure for
  // <integer/>, <real/> and <date/>.
  if (!tag.empty && !ReadText(name, &storage, &content)) return nullptr;
  if (name == "string") {
    if (!Charge(kStringBytes + 2 * content.size())) return nullptr;
    bool ok = false;
    std::u16string chars = UTF8ToUTF16(content, &ok);
    if (!ok) return Fail("Invalid UTF-8 in <string>");
    return plist::MakeString(std::move(chars), options_);
  }
  // Data is charged below by its decoded size, so its fixed charge is not taken here.
  if (name != "data" && !Charge(kScalarBytes)) return nullptr;
  if (name == "integer") {
    int64_t value = 0;
    if (!ParseInteger(content, &value)) return Fail("Malformed or out-of-range <integer>");
    return plist::MakeInteger(value);
  }
  if (name == "real") {
    double value = 0;
    if (!ParseReal(content, &value)) return Fail("Malformed <real>");
    return plist::MakeReal(value);
  }
  if (name == "date") {
    double at = 0;
    // The date text is trimmed first, as ParseDate accepts no surrounding whitespace.
    if (!plist::ParseDate(Trim(content), &at)) return Fail("Malformed <date>");
    return plist::MakeDate(at);
  }
  size_t size = 0;
  // The decoded length is known before anything is allocated, so the charge below covers the exact
  // size.
  if (!Base64DecodedLength(content, &size)) return Fail("Malformed base64 in <data>");
  if (!Charge(kDataBytes + size)) return nullptr;
  // Reached only when the data block could not be allocated, after the budget allowed it.
  if (CFTypeRef data = MakeDecodedData(content, size, options_)) return data;
  return Fail("Out of memory for <data>");
}

}  // namespace cf
