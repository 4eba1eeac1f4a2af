/*
 * Writes a property list as XML text into a caller's string. Write sets up the document around the
 * root, and WriteValue chooses between writing a value and copying text already in the output.
 * WriteContent handles each kind and recurses through WriteValue for elements. Two maps in the
 * writer remember where texts were first put in out_: escaped_ holds long strings keyed by object,
 * and placed_ holds large data or containers keyed by object and indent. Because these map to
 * offsets in out_, they rely on out_ only ever being appended to during one Write.
 */
#include "PropertyListXMLWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "Base64.h"
#include "CFData.h"
#include "CFNumber.h"
#include "CFRuntime.h"
#include "PropertyListSupport.h"

namespace cf {

namespace {

constexpr char kHeader[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";

// Base64 lines fill 76 columns with the indentation counted as 8 columns a tab, but
// never carry fewer than 16 characters.
constexpr int kLineColumns = 76;
constexpr int kMinimumLine = 16;

// Texts at least this long are kept for copying when the object is met again: the places
// kept stay a small part of what is written, and shorter texts cost little to make again.
constexpr size_t kKeptUnits = 256;
constexpr size_t kKeptBytes = 1024;

// Uses the spellings "nan", "+infinity" and "-infinity" for values that have no digits. Other
// values use std::to_chars with no precision, which gives the shortest form that reads back as the
// same double, so 64 characters is plenty.
std::string RealText(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "+infinity" : "-infinity";
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace

// The root is written at indent 0 between the header and the closing tag. That makes every
// element's indent its depth below the plist element.
void PropertyListXMLWriter::Write(CFPropertyListRef plist, std::string* out) {
  out->append(kHeader);
  PropertyListXMLWriter writer(out);
  writer.WriteValue(plist, 0);
  out->append("</plist>\n");
}

// Only data, arrays and dictionaries are looked up or remembered. The key includes the indent
// because the copied text carries its tabs: the same array written at depth 1 and at depth 3
// differs in its leading tabs and its base64 line width.
void PropertyListXMLWriter::WriteValue(CFTypeRef value, int indent) {
  const plist::Kind kind = plist::KindOf(value);
  if (kind != plist::Kind::kData && kind != plist::Kind::kArray && kind != plist::Kind::kDictionary) {
    WriteContent(value, indent);
    return;
  }
  const Placed placed{value, indent};
  const auto found = placed_.find(placed);
  if (found != placed_.end()) {
    out_.append(out_, found->second.at, found->second.length);
    return;
  }
  const size_t at = out_.size();
  WriteContent(value, indent);
  // Texts under kKeptBytes (1024) are not remembered, so a small container met many times is
  // rewritten in full each time.
  if (out_.size() - at >= kKeptBytes) placed_.emplace(placed, Span{at, out_.size() - at});
}

// Indents the opening tag itself. Container bodies are indented one level deeper through
// WriteValue, and closing tags are indented by hand at this level.
void PropertyListXMLWriter::WriteContent(CFTypeRef value, int indent) {
  Indent(indent);
  switch (plist::KindOf(value)) {
    case plist::Kind::kString:
      out_.append("<string>");
      WriteEscaped(static_cast<CFStringRef>(value));
      out_.append("</string>\n");
      break;
    case plist::Kind::kInteger:
      out_.append("<integer>").append(std::to_string(plist::IntegerValue(value))).append("</integer>\n");
      break;
    case plist::Kind::kReal:
      out_.append("<real>").append(RealText(plist::RealValue(value))).append("</real>\n");
      break;
    case plist::Kind::kBoolean:
      out_.append(CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "<true/>\n" : "<false/>\n");
      break;
    case plist::Kind::kDate:
      out_.append("<date>").append(plist::FormatDate(plist::DateValue(value))).append("</date>\n");
      break;
    case plist::Kind::kData:
      WriteData(value, indent);
      break;
    case plist::Kind::kArray: {
      const std::vector<CFTypeRef> values = plist::ArrayValues(static_cast<CFArrayRef>(value));
      if (values.empty()) {
        out_.append("<array/>\n");
        break;
      }
      out_.append("<array>\n");
      for (CFTypeRef element : values) WriteValue(element, indent + 1);
      Indent(indent);
      out_.append("</array>\n");
      break;
    }
    case plist::Kind::kDictionary: {
      // Keys come out in plist::SortedEntries' order, so equal dictionaries give equal text. Each
      // key is cast to CFStringRef, which relies on the validation Write requires.
      const auto entries = plist::SortedEntries(static_cast<CFDictionaryRef>(value));
      if (entries.empty()) {
        out_.append("<dict/>\n");
        break;
      }
      out_.append("<dict>\n");
      for (const auto& [key, element] : entries) {
        Indent(indent + 1);
        out_.append("<key>");
        WriteEscaped(static_cast<CFStringRef>(key));
        out_.append("</key>\n");
        WriteValue(element, indent + 1);
      }
      Indent(indent);
      out_.append("</dict>\n");
      break;
    }
    case plist::Kind::kInvalid:
      break;
  }
}

void PropertyListXMLWriter::WriteData(CFTypeRef value, int indent) {
  const auto data = static_cast<CFDataRef>(value);
  const std::string text = Base64Encode(CFDataGetBytePtr(data), static_cast<size_t>(CFDataGetLength(data)));
  out_.append("<data>\n");
  // The width shrinks by 8 columns for each tab of indent, but is never less than kMinimumLine.
  // For example, indent 0 gives 76, indent 2 gives 60, and indent 8 gives 76 - 64 = 12, which is
  // raised to 16.
  const int fill = kLineColumns - 8 * indent;
  const size_t line = static_cast<size_t>(fill < kMinimumLine ? kMinimumLine : fill);
  for (size_t at = 0; at < text.size(); at += line) {
    Indent(indent);
    // The last line takes whatever is left, because append clamps the count at the end of text.
    out_.append(text, at, line).push_back('\n');
  }
  Indent(indent);
  out_.append("</data>\n");
}

void PropertyListXMLWriter::WriteEscaped(CFStringRef text) {
  // Strings are remembered by object alone with no indent, since escaped text has no tabs. The
  // same long string used as a key and as a value shares one entry.
  const bool kept = Chars(text).size() >= kKeptUnits;
  if (kept) {
    const auto found = escaped_.find(text);
    if (found != escaped_.end()) {
      out_.append(out_, found->second.at, found->second.length);
      return;
    }
  }
  const size_t at = out_.size();
  const std::string utf8 = ToUTF8(text);
  // The runs between the characters to escape are appended whole.
  for (size_t from = 0; from < utf8.size();) {
    // A missing special character gives npos, which min turns into the end of the string. This way
    // the final run is appended by the same line as the others. For example, "a<b&c" becomes "a",
    // "&lt;", "b", "&amp;", "c".
    const size_t special = std::min(utf8.find_first_of("&<>", from), utf8.size());
    out_.append(utf8, from, special - from);
    if (special == utf8.size()) break;
    out_.append(utf8[special] == '&' ? "&amp;" : utf8[special] == '<' ? "&lt;" : "&gt;");
    from = special + 1;
  }
  if (kept) escaped_.emplace(text, Span{at, out_.size() - at});
}

}  // namespace cf
