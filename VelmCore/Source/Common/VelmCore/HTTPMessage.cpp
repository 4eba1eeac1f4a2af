#include "HTTPMessage.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/PropertyListBinaryReader.h>
#include <CoreFoundation/PropertyListXMLReader.h>

#include "CBaseMemoryTrim.h"
#include "CBaseMsg.h"
#include "CBaseResponse.h"
#include "Base/CBaseStreamMemory.h"
#include "Base/TestProbe.h"
#include "VelmUtilsPropertyList.h"

const CFStringRef kHTTPMethodGet = CFSTR("GET");
const CFStringRef kHTTPMethodPut = CFSTR("PUT");
const CFStringRef kParamCmd = CFSTR("cmd");
const CFStringRef kContentTypeXML = CFSTR("text/xml; charset=UTF8");
const CFStringRef kContentTypePacked = CFSTR("packed/packed");
const CFStringRef kContentTypeBinary = CFSTR("application/octet-stream");
const CFStringRef kContentTypeJson = CFSTR("application/json");

namespace {

const CFStringRef kContentTypeHTML = CFSTR("text/html");
const CFStringRef kHeaderContentType = CFSTR("Content-Type");
const CFStringRef kHeaderContentLength = CFSTR("Content-Length");
const CFStringRef kRawKey = CFSTR("raw");
const CFStringRef kWholeContentKey = CFSTR("--content--");
// Escaped in parameter values besides what may never stand in a URL.
const CFStringRef kEscapedInValues = CFSTR(":/?#[]@!$&'()*+,;=%-._~");

// The first two words of a line, split at runs of spaces (views into the line); count is
// how many there are, at most two. No word past the second is looked at.
struct FirstWords {
  explicit FirstWords(std::string_view line) {
    size_t p = 0;
    while (count < 2) {
      while (p < line.size() && line[p] == ' ') ++p;
      const size_t start = p;
      while (p < line.size() && line[p] != ' ') ++p;
      if (p == start) break;
      words[count++] = line.substr(start, p - start);
    }
  }
  std::string_view words[2];
  size_t count = 0;
};

CFStringRef NewString(std::string_view text) {
  return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                 static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
}

// The leading decimal integer of text as strtoll reads it (white space, an optional sign,
// then digits), clamped to the 64-bit range; 0 when there are no digits. Nothing is copied.
long long LeadingInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  constexpr unsigned long long kMost = std::numeric_limits<long long>::max();
  const unsigned long long bound = negative ? kMost + 1 : kMost;
  unsigned long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const unsigned digit = static_cast<unsigned>(text[i] - '0');
    value = value > (bound - digit) / 10 ? bound : value * 10 + digit;
  }
  if (!negative) return static_cast<long long>(value);
  return value == kMost + 1 ? std::numeric_limits<long long>::min() : -static_cast<long long>(value);
}

// True when text is UTF-8 as strings take it: no overlong forms, surrogates or code points
// past U+10FFFF. Nothing is made.
bool IsUTF8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    UInt32 c = *p;
    int extra = 0;
    UInt32 least = 0;
    if (c < 0x80) {
      ++p;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, least = 0x80, c &= 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, least = 0x800, c &= 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, least = 0x10000, c &= 0x07;
    } else {
      return false;
    }
    if (end - p <= extra) return false;
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      c = (c << 6) | (p[i] & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    p += extra + 1;
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text with its percent escapes decoded; null when an escape is not two hex digits or
// the bytes are not UTF-8. Holds at most the text's bytes beside the string it makes.
CFStringRef NewUnescapedString(std::string_view text) {
  if (text.find('%') == std::string_view::npos) return NewString(text);
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      bytes.push_back(text[i]);
      continue;
    }
    const int high = i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
    const int low = high >= 0 ? HexDigit(text[i + 2]) : -1;
    if (low < 0) return nullptr;
    bytes.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return NewString(bytes);
}

CFMutableDictionaryRef NewDictionary() {
  return CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
}

UInt32 ReadUInt32BigEndian(const UInt8* bytes) {
  return (UInt32{bytes[0]} << 24) | (UInt32{bytes[1]} << 16) | (UInt32{bytes[2]} << 8) | UInt32{bytes[3]};
}

// The bytes the stream writes for text (UTF-8).
size_t UTF8Length(CFStringRef text) {
  CFIndex used = 0;
  CFStringGetBytes(text, CFRangeMake(0, CFStringGetLength(text)), kCFStringEncodingUTF8, 0, false, nullptr, 0, &used);
  return static_cast<size_t>(used);
}

bool IsString(CFTypeRef value) { return value != nullptr && CFGetTypeID(value) == CFStringGetTypeID(); }
bool IsNumber(CFTypeRef value) { return value != nullptr && CFGetTypeID(value) == CFNumberGetTypeID(); }

// The name=value pairs that parameters write: one per value of a repeated parameter.
CFIndex PairCount(CFDictionaryRef params) {
  const CFIndex count = CFDictionaryGetCount(params);
  std::vector<const void*> values(static_cast<size_t>(count));
  CFDictionaryGetKeysAndValues(params, nullptr, values.data());
  CFIndex pairs = 0;
  for (const void* value : values)
    pairs += CFGetTypeID(value) == CFArrayGetTypeID() ? CFArrayGetCount(static_cast<CFArrayRef>(value)) : 1;
  return pairs;
}

// An answer at least this long gives its memory back to the system once written.
constexpr UInt64 kTrimmedAnswerBytes = UInt64{1} << 20;

// What a header value's string takes from the budget with the head: as a field's string does,
// 112 bytes and 2 for each of its bytes (a character at most).
constexpr UInt64 kHeaderValueBytes = 112;
constexpr UInt64 kHeaderValueBytesPerByte = 2;

const CFStringRef kFieldsRefused = CFSTR("The body's fields take more memory than the body budget holds.");
// Fields are taken from the body budget in blocks of this many bytes at least.
constexpr UInt64 kFieldBlockBytes = UInt64{64} << 10;
// What the copy of a packed body's fields takes for each entry besides its raw bytes.
constexpr UInt64 kCopiedEntryBytes = 128;

}  // namespace

// The memory of the fields made from one body, taken from a body budget as the reader makes
// them, in blocks so that the shared counters are not touched for every object. What is
// taken goes back when this ends, but for what Keep keeps.
class CHTTPMessage::FieldBudget final : public cf::PropertyListXMLReader::Budget {
 public:
  explicit FieldBudget(CHTTPBodyBudget& budget) : fBudget(budget) {}
  ~FieldBudget() { fBudget.Give(fTaken); }
  FieldBudget(const FieldBudget&) = delete;
  FieldBudget& operator=(const FieldBudget&) = delete;

  bool Take(uint64_t bytes) override {
    if (bytes > fLeft) {
      const UInt64 wanted = bytes - fLeft;
      const UInt64 block = std::max(wanted, kFieldBlockBytes);
      const UInt64 got = fBudget.Take(block) ? block : fBudget.Take(wanted) ? wanted : 0;
      if (got == 0) {
        fRefused = true;
        return false;
      }
      fTaken += got;
      fLeft += got;
    }
    fLeft -= bytes;
    return true;
  }
  bool Refused() const { return fRefused; }
  // The bytes taken for what was made, which stay taken; the rest goes back now.
  UInt64 Keep() {
    fBudget.Give(fLeft);
    const UInt64 kept = fTaken - fLeft;
    fTaken = fLeft = 0;
    return kept;
  }

 private:
  CHTTPBodyBudget& fBudget;
  UInt64 fTaken = 0;
  UInt64 fLeft = 0;  // of fTaken, not yet spent
  bool fRefused = false;
};

CHTTPMessage::CHTTPMessage() { Init(kHTTPMessageResponse, nullptr, nullptr); }

CHTTPMessage::CHTTPMessage(HTTPMessageType type) { Init(type, nullptr, nullptr); }

CHTTPMessage::CHTTPMessage(CFStringRef method, CFStringRef path, CFStringRef command) {
  Init(kHTTPMessageRequest, method, path);
  if (command != nullptr) SetParamCmd(command);
}

bool CHTTPBodyBudget::Take(UInt64 bytes) { return TakeFor(bytes, 0); }

bool CHTTPBodyBudget::TakeFor(UInt64 bytes, UInt64 holderAfter) {
  const UInt64 ceiling = fCeiling.load();
  const UInt64 reserve = std::min(fReserve.load(), ceiling);
  UInt64 used = fInUse.load();
  do {
    if (bytes > ceiling || used > ceiling - bytes) return false;
    // Into the reserve only while the share holds no more than is left free after the take.
    const UInt64 after = used + bytes;
    if (after > ceiling - reserve && holderAfter > ceiling - after) return false;
  } while (!fInUse.compare_exchange_weak(used, used + bytes));
  // What this share holds with the bytes (used is its count before them).
  if (fWhole && !fWhole->TakeFor(bytes, used + bytes)) {
    fInUse.fetch_sub(bytes);
    return false;
  }
  return true;
}

CHTTPMessage::~CHTTPMessage() {
  fHeadAndBody.GiveBack();
  fFields.GiveBack();
}

void CHTTPMessage::Init(HTTPMessageType type, CFStringRef method, CFStringRef path) {
  fType = type;
  SetMethod(method ? method : kHTTPMethodGet);
  fPath = CFRef<CFStringRef>(path);
  fHeaders.reset(NewDictionary());
  fParams.reset(NewDictionary());
  fResponseCode = 200;
}

void CHTTPMessage::SetMethod(CFStringRef method) { fMethod = CFRef<CFStringRef>(method); }
void CHTTPMessage::SetHost(CFStringRef host) { fHost = CFRef<CFStringRef>(host); }
void CHTTPMessage::SetContentType(CFStringRef type) { fContentType = CFRef<CFStringRef>(type); }

void CHTTPMessage::SetUri(CFStringRef path) {
  fPath = CFRef<CFStringRef>(path);
  fPathComponents.reset(path ? CFStringCreateArrayBySeparatingStrings(nullptr, path, CFSTR("/")) : nullptr);
}

void CHTTPMessage::SetStream(__VelmStream* stream) { fStream = CoreRef<CBaseStream>(stream); }

// --- Parameters -------------------------------------------------------------------------

void CHTTPMessage::SetParamCmd(CFStringRef command) { SetParam(kParamCmd, command); }

CFStringRef CHTTPMessage::GetParamCmd() const {
  CFTypeRef value = GetParam(kParamCmd);
  return IsString(value) ? static_cast<CFStringRef>(value) : nullptr;
}

void CHTTPMessage::SetParam(CFStringRef name, CFStringRef value) {
  if (name != nullptr && value != nullptr) CFDictionarySetValue(fParams, name, value);
}

void CHTTPMessage::SetParams(CFStringRef name, CFArrayRef values) {
  if (name != nullptr && values != nullptr) CFDictionarySetValue(fParams, name, values);
}

void CHTTPMessage::SetParam(CFStringRef name, unsigned value) {
  CFRef<CFStringRef> text = CFRef<CFStringRef>::Adopt(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%u"), value));
  SetParam(name, text.get());
}

void CHTTPMessage::SetParam(CFStringRef name, int value) {
  SInt32 number = value;
  CFRef<CFNumberRef> boxed = CFRef<CFNumberRef>::Adopt(CFNumberCreate(nullptr, kCFNumberSInt32Type, &number));
  if (name != nullptr) CFDictionarySetValue(fParams, name, boxed.get());
}

void CHTTPMessage::SetParamDouble(CFStringRef name, double value) {
  CFRef<CFNumberRef> boxed = CFRef<CFNumberRef>::Adopt(CFNumberCreate(nullptr, kCFNumberDoubleType, &value));
  if (name != nullptr) CFDictionarySetValue(fParams, name, boxed.get());
}

void CHTTPMessage::SetParamObj(CFStringRef name, CFTypeRef value) {
  if (value == nullptr) return;
  if (IsString(value)) return SetParam(name, static_cast<CFStringRef>(value));
  CFRef<CFStringRef> text = CFRef<CFStringRef>::Adopt(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%@"), value));
  SetParam(name, text.get());
}

CFTypeRef CHTTPMessage::GetParam(CFStringRef name) const {
  return name ? CFDictionaryGetValue(fParams, name) : nullptr;
}

CFTypeRef CHTTPMessage::GetSingleParam(CFStringRef name) const {
  CFTypeRef value = GetParam(name);
  return IsString(value) || IsNumber(value) ? value : nullptr;
}

CFNumberRef CHTTPMessage::GetParamNumberCopy(CFStringRef name) const {
  CFTypeRef value = GetSingleParam(name);
  if (value == nullptr) return nullptr;
  SInt32 number = 0;
  if (IsString(value))
    number = CFStringGetIntValue(static_cast<CFStringRef>(value));
  else
    CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt32Type, &number);
  return CFNumberCreate(nullptr, kCFNumberSInt32Type, &number);
}

int CHTTPMessage::GetParamInt(CFStringRef name) const {
  CFRef<CFNumberRef> number = CFRef<CFNumberRef>::Adopt(GetParamNumberCopy(name));
  SInt32 value = 0;
  if (number) CFNumberGetValue(number, kCFNumberSInt32Type, &value);
  return value;
}

double CHTTPMessage::GetParamDouble(CFStringRef name) const {
  CFTypeRef value = GetSingleParam(name);
  double number = 0.0;
  if (IsString(value))
    number = CFStringGetDoubleValue(static_cast<CFStringRef>(value));
  else if (value != nullptr)
    CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberDoubleType, &number);
  return number;
}

CFArrayRef CHTTPMessage::GetParamAsArrayCopy(CFStringRef name) const {
  CFTypeRef value = GetParam(name);
  if (value == nullptr) return CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks);
  if (CFGetTypeID(value) == CFArrayGetTypeID()) return CFRef<CFArrayRef>(static_cast<CFArrayRef>(value)).release();
  return CFArrayCreate(nullptr, &value, 1, &kCFTypeArrayCallBacks);
}

void CHTTPMessage::AddParamValue(CFStringRef name, CFStringRef value) {
  CFTypeRef existing = CFDictionaryGetValue(fParams, name);
  if (existing == nullptr) {
    CFDictionarySetValue(fParams, name, value);
  } else if (CFGetTypeID(existing) == CFArrayGetTypeID()) {
    CFArrayAppendValue(const_cast<CFMutableArrayRef>(static_cast<CFArrayRef>(existing)), value);
  } else {
    CFRef<CFMutableArrayRef> values =
        CFRef<CFMutableArrayRef>::Adopt(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    CFArrayAppendValue(values, existing);
    CFArrayAppendValue(values, value);
    CFDictionarySetValue(fParams, name, values.get());
  }
}

void CHTTPMessage::StoreParams(std::string_view query) {
  // A query that does not decode gives no parameters.
  if (!IsUTF8(query)) return;
  // Pieces between "&"; a piece is a pair when one "=" splits it, else it is dropped before
  // anything is made of it.
  for (size_t start = 0; start <= query.size();) {
    size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view piece = query.substr(start, end - start);
    start = end + 1;
    const size_t equals = piece.find('=');
    if (equals == std::string_view::npos || piece.find('=', equals + 1) != std::string_view::npos) continue;
    CFRef<CFStringRef> name = CFRef<CFStringRef>::Adopt(NewString(piece.substr(0, equals)));
    // An escape that does not decode drops the pair.
    CFRef<CFStringRef> value = CFRef<CFStringRef>::Adopt(NewUnescapedString(piece.substr(equals + 1)));
    if (name && value) AddParamValue(name, value.get());
  }
}

void CHTTPMessage::WriteParams(CFMutableStringRef out) const {
  const CFIndex count = CFDictionaryGetCount(fParams);
  if (count == 0) return;
  std::vector<const void*> names(static_cast<size_t>(count)), values(static_cast<size_t>(count));
  CFDictionaryGetKeysAndValues(fParams, names.data(), values.data());
  bool first = true;
  auto writePair = [&](CFStringRef name, CFTypeRef value) {
    CFRef<CFStringRef> text = CFRef<CFStringRef>::Adopt(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%@"), value));
    CFRef<CFStringRef> escaped = CFRef<CFStringRef>::Adopt(
        CFURLCreateStringByAddingPercentEscapes(nullptr, text, nullptr, kEscapedInValues, kCFStringEncodingUTF8));
    CFStringAppend(out, first ? CFSTR("?") : CFSTR("&"));
    first = false;
    CFStringAppend(out, name);
    CFStringAppend(out, CFSTR("="));
    if (escaped) CFStringAppend(out, escaped);
  };
  for (CFIndex i = 0; i < count; ++i) {
    CFStringRef name = static_cast<CFStringRef>(names[static_cast<size_t>(i)]);
    CFTypeRef value = values[static_cast<size_t>(i)];
    if (CFGetTypeID(value) == CFArrayGetTypeID()) {
      CFArrayRef array = static_cast<CFArrayRef>(value);
      for (CFIndex j = 0; j < CFArrayGetCount(array); ++j) writePair(name, CFArrayGetValueAtIndex(array, j));
    } else {
      writePair(name, value);
    }
  }
}

// --- Headers and path ----------------------------------------------------------------------

void CHTTPMessage::SetHeader(CFStringRef name, CFStringRef value) {
  if (name != nullptr && value != nullptr) CFDictionarySetValue(fHeaders, name, value);
}

void CHTTPMessage::SetHeader(CFStringRef name, int value) {
  CFRef<CFStringRef> text = CFRef<CFStringRef>::Adopt(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%d"), value));
  SetHeader(name, text.get());
}

int CHTTPMessage::GetVerbAndObject(CFStringRef& verb, CFStringRef& object) const {
  verb = object = nullptr;
  if (!fPathComponents || CFArrayGetCount(fPathComponents) < 2) return -1;
  verb = static_cast<CFStringRef>(CFArrayGetValueAtIndex(fPathComponents, 1));
  object = static_cast<CFStringRef>(CFArrayGetValueAtIndex(fPathComponents, 0));
  return 0;
}

// --- Body ---------------------------------------------------------------------------------

void CHTTPMessage::SetContent(CFStringRef contentType, CFDataRef data) {
  fRawContent = CFRef<CFDataRef>(data);
  fBodyFromContent = false;
  fBaseResponse = nullptr;
  if (data == nullptr) {
    CFDictionaryRemoveValue(fHeaders, kHeaderContentType);
    CFDictionaryRemoveValue(fHeaders, kHeaderContentLength);
    return;
  }
  SetContentType(contentType);
  SetHeader(kHeaderContentType, contentType);
  SetHeader(kHeaderContentLength, static_cast<int>(CFDataGetLength(data)));
}

void CHTTPMessage::SetContent(CFDictionaryRef dictionary) {
  CFRef<CFDataRef> xml = CFRef<CFDataRef>::Adopt(dictionary ? VelmUtilsCreateXMLData(nullptr, dictionary) : nullptr);
  SetContent(kContentTypeXML, xml.get());
}

void CHTTPMessage::SetContent(CBaseMsg* message) {
  if (message == nullptr) return SetContent(static_cast<CFDictionaryRef>(nullptr));
  if (message->GetRawContent() != nullptr) {
    CFRef<CFDataRef> packed = CFRef<CFDataRef>::Adopt(message->GetPackedContent());
    SetContent(kContentTypePacked, packed.get());
  } else {
    SetContent(message->GetFields());
  }
}

void CHTTPMessage::SetContent(CBaseResponse& response) { SetContent(response.GetFields()); }

void CHTTPMessage::SetContentHTML(CFStringRef html) {
  CFRef<CFDataRef> bytes;
  if (html != nullptr) {
    const CFIndex length = CFStringGetLength(html);
    CFIndex used = 0;
    CFStringGetBytes(html, CFRangeMake(0, length), kCFStringEncodingUTF8, 0, false, nullptr, 0, &used);
    std::vector<UInt8> buffer(static_cast<size_t>(used));
    CFStringGetBytes(html, CFRangeMake(0, length), kCFStringEncodingUTF8, 0, false, buffer.data(), used, &used);
    bytes.reset(CFDataCreate(nullptr, buffer.data(), used));
  }
  SetContent(kContentTypeHTML, bytes.get());
}

void CHTTPMessage::SetContentBinary(CFDataRef data) { SetContent(kContentTypeBinary, data); }

void CHTTPMessage::SetContentJson(CFDataRef data) { SetContent(kContentTypeJson, data); }

CFMutableDictionaryRef CHTTPMessage::CreateContentInfo() {
  if (!fContent || !fContentMutable) {
    fContent.reset(fContent ? CFDictionaryCreateMutableCopy(nullptr, 0, fContent) : NewDictionary());
    fContentMutable = true;
  }
  return const_cast<CFMutableDictionaryRef>(fContent.get());
}

void CHTTPMessage::SetContentInt(CFStringRef key, int value) {
  SInt32 number = value;
  CFRef<CFNumberRef> boxed = CFRef<CFNumberRef>::Adopt(CFNumberCreate(nullptr, kCFNumberSInt32Type, &number));
  SetContentValue(key, boxed.get());
}

void CHTTPMessage::SetContentString(CFStringRef key, CFStringRef value) { SetContentValue(key, value); }

void CHTTPMessage::SetContentValue(CFStringRef key, CFTypeRef value) {
  if (key == nullptr || value == nullptr) return;
  CFDictionarySetValue(CreateContentInfo(), key, value);
}

void CHTTPMessage::SetContentParam(CFStringRef key, CFTypeRef value) { SetContentValue(key, value); }

bool CHTTPMessage::isBinaryContent() const {
  return fContentType && CFStringCompare(fContentType, kContentTypeBinary, 0) == kCFCompareEqualTo;
}

bool CHTTPMessage::HasFieldsBody() const {
  return fRawContent && (!fContentType || CFStringHasPrefix(fContentType, CFSTR("text/xml")) ||
                         CFStringHasPrefix(fContentType, kContentTypePacked));
}

CFDictionaryRef CHTTPMessage::ParseFields(const UInt8* bytes, size_t length, CFOptionFlags options, CFStringRef* error,
                                          FieldBudget* budget) {
  *error = nullptr;
  CFRef<CFDataRef> data = CFRef<CFDataRef>::Adopt(
      CFDataCreateWithBytesNoCopy(nullptr, bytes, static_cast<CFIndex>(length), kCFAllocatorNull));
  CFRef<CFPropertyListRef> list;
  if (budget == nullptr) {
    list.reset(VelmUtilsCreatePropertyListFromXMLData(nullptr, data, options, error));
  } else if (length >= 6 && std::memcmp(bytes, "bplist", 6) == 0) {
    std::string why;
    list.reset(cf::PropertyListBinaryReader::Read(bytes, length, options, &why, budget));
    if (!list) *error = NewString(why);
  } else {
    std::string why;
    list.reset(cf::PropertyListXMLReader::Read(bytes, length, options, &why, budget));
    if (!list) *error = NewString(why);
  }
  if (!list || CFGetTypeID(list) != CFDictionaryGetTypeID()) return nullptr;
  return static_cast<CFDictionaryRef>(list.release());
}

CFMutableDictionaryRef CHTTPMessage::ParsePackedBody(FieldBudget* budget) {
  const UInt8* bytes = CFDataGetBytePtr(fRawContent);
  const UInt64 length = static_cast<UInt64>(CFDataGetLength(fRawContent));
  // Lengths that run past the body give no content.
  if (length < 4) return nullptr;
  const UInt64 rawLength = ReadUInt32BigEndian(bytes);
  if (rawLength > length - 4 || length - 4 - rawLength < 4) return nullptr;
  const UInt64 plistLength = ReadUInt32BigEndian(bytes + 4 + rawLength);
  if (plistLength > length - 8 - rawLength) return nullptr;

  CFStringRef error = nullptr;
  CFRef<CFDictionaryRef> fields = CFRef<CFDictionaryRef>::Adopt(ParseFields(
      bytes + 8 + rawLength, static_cast<size_t>(plistLength), kCFPropertyListMutableContainers, &error, budget));
  fParseError.reset(error);
  if (!fields) return nullptr;
  // The raw bytes are copied: the dictionary may outlive this message and its body.
  if (budget != nullptr &&
      !budget->Take(rawLength + kCopiedEntryBytes * static_cast<UInt64>(CFDictionaryGetCount(fields) + 2)))
    return nullptr;
  CFMutableDictionaryRef result = CFDictionaryCreateMutableCopy(nullptr, 0, fields);
  CFRef<CFDataRef> raw =
      CFRef<CFDataRef>::Adopt(CFDataCreate(nullptr, bytes + 4, static_cast<CFIndex>(rawLength)));
  CFDictionarySetValue(result, kRawKey, raw.get());
  CFDictionarySetValue(result, kWholeContentKey, fRawContent.get());
  return result;
}

CFDictionaryRef CHTTPMessage::GetResponse() {
  MakeResponse();
  return fContent.get();
}

VelmErrorStatus CHTTPMessage::MakeResponse() {
  if (fContent || !fRawContent) return kVelmNoErr;
  std::unique_ptr<FieldBudget> budget;
  fContentMutable = false;
  try {
    TestProbe::At(TestProbe::Step::kFields, fPath.get());
    if (fBodyBudget) budget = std::make_unique<FieldBudget>(*fBodyBudget);
    if (fContentType && CFStringHasPrefix(fContentType, kContentTypePacked)) {
      fContent.reset(ParsePackedBody(budget.get()));
    } else {
      CFStringRef error = nullptr;
      fContent.reset(ParseFields(CFDataGetBytePtr(fRawContent), static_cast<size_t>(CFDataGetLength(fRawContent)),
                                 kCFPropertyListImmutable, &error, budget.get()));
      fParseError.reset(error);
      if (!fContent && !fParseError) fParseError = CFRef<CFStringRef>(CFSTR("The body is not a dictionary."));
    }
  } catch (const std::bad_alloc&) {
    fContent.reset();
    fParseError = CFRef<CFStringRef>(CFSTR("Out of memory while the body was read into fields."));
    return VELM_TRAIL(kVelmErrOutOfMemory);
  }
  if (budget && budget->Refused()) {
    fRefusal = HTTPRefusal::kFields;
    fParseError = CFRef<CFStringRef>(kFieldsRefused);
    return kVelmErrOutOfMemory;
  }
  if (budget && fContent) {
    // Fields are made once: what they hold stays with the budget they were made against.
    fFields.GiveBack();
    fFields.from = fBodyBudget;
    fFields.bytes = budget->Keep();
  }
  return kVelmNoErr;
}

CBaseResponse* CHTTPMessage::GetBaseResponse() {
  if (fBaseResponse) return fBaseResponse.get();
  if (!fRawContent && !fContent) return nullptr;
  CFDictionaryRef fields = GetResponse();
  if (fields == nullptr) return nullptr;
  fBaseResponse = CoreRef<CBaseResponse>::Adopt(new CBaseResponse(fields, false));
  return fBaseResponse.get();
}

// --- Writing ------------------------------------------------------------------------------

VelmErrorStatus CHTTPMessage::Write(__VelmStream* stream) { return Write(stream, nullptr, nullptr); }

VelmErrorStatus CHTTPMessage::Write(__VelmStream* stream, const std::shared_ptr<CHTTPBodyBudget>& budget,
                                    bool* refused) {
  // What writing makes (the body made from the content dictionary, and the block written)
  // is taken from the budget, beyond the free answer bytes, before the block is made, and
  // held until the block is written. The body's length is known once it is made: the bodies
  // of one budget's messages are made one at a time.
  std::unique_lock<std::mutex> making;
  UInt64 made = 0;
  if (!fRawContent || fBodyFromContent) {
    if (budget) making = std::unique_lock<std::mutex>(budget->MakingLock());
    SetContent(static_cast<CFDictionaryRef>(CreateContentInfo()));
    fBodyFromContent = true;
    if (fRawContent) made += static_cast<UInt64>(CFDataGetLength(fRawContent));
  }

  // The head is measured line by line against the bounds Read keeps, before anything is
  // written: a message its reader would refuse is refused here with the reader's 1006.
  CFRef<CFMutableStringRef> head = CFRef<CFMutableStringRef>::Adopt(CFStringCreateMutable(nullptr, 0));
  if (fType == kHTTPMessageResponse) {
    CFStringAppendFormat(head, nullptr, CFSTR("HTTP/1.1 %d OK"), static_cast<int>(fResponseCode));
  } else {
    if (PairCount(fParams) > kMaxParameters) return VELM_TRAIL(kVelmErrCorruptData);
    CFStringAppendFormat(head, nullptr, CFSTR("%@ /%@"), fMethod ? fMethod.get() : kHTTPMethodGet,
                         fPath ? fPath.get() : CFSTR(""));
    WriteParams(head);
    CFStringAppend(head, CFSTR(" HTTP/1.1"));
  }
  if (UTF8Length(head) >= CBaseStream::kMaxLineLength) return VELM_TRAIL(kVelmErrCorruptData);
  CFStringAppend(head, CFSTR("\r\n"));

  const CFIndex headerCount = CFDictionaryGetCount(fHeaders);
  if (headerCount > kMaxHeaderLines) return VELM_TRAIL(kVelmErrCorruptData);
  std::vector<const void*> names(static_cast<size_t>(headerCount)), values(static_cast<size_t>(headerCount));
  CFDictionaryGetKeysAndValues(fHeaders, names.data(), values.data());
  size_t headerBytes = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    CFRef<CFStringRef> line =
        CFRef<CFStringRef>::Adopt(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%@: %@"), names[i], values[i]));
    headerBytes += UTF8Length(line);
    if (headerBytes > kMaxHeaderBytes) return VELM_TRAIL(kVelmErrCorruptData);
    CFStringAppend(head, line);
    CFStringAppend(head, CFSTR("\r\n"));
  }
  CFStringAppend(head, CFSTR("\r\n"));

  made += UTF8Length(head) + (fRawContent ? static_cast<UInt64>(CFDataGetLength(fRawContent)) : 0);
  Taken taken;
  if (budget && made > kFreeAnswerBytes && !taken.Take(budget, made - kFreeAnswerBytes)) {
    if (refused != nullptr) *refused = true;
    return kVelmErrOutOfMemory;
  }
  if (making.owns_lock()) making.unlock();
  CoreRef<CBaseStreamMemory> block = CoreRef<CBaseStreamMemory>::Adopt(new CBaseStreamMemory());
  block->Open();
  VelmErrorStatus status = block->WriteString(head);
  if (status == kVelmNoErr && fRawContent) {
    UInt64 count = static_cast<UInt64>(CFDataGetLength(fRawContent));
    status = block->WriteChunk(CFDataGetBytePtr(fRawContent), count);
  }
  if (stream == nullptr) return -1;
  CFDataRef whole = block->GetData();
  UInt64 count = static_cast<UInt64>(CFDataGetLength(whole));
  const VelmErrorStatus written = stream->WriteChunk(CFDataGetBytePtr(whole), count);
  return status != kVelmNoErr ? status : written;
}

VelmErrorStatus CHTTPMessage::SendResponse(CHTTPMessage& response) {
  // After an answer that did not fit, nothing more is written: its server answers for it.
  if (fRefusal == HTTPRefusal::kAnswer) return kVelmErrOutOfMemory;
  bool refused = false;
  const VelmErrorStatus status = response.Write(fStream.get(), fBodyBudget, &refused);
  if (refused) {
    fRefusal = HTTPRefusal::kAnswer;
  } else if (fBodyBudget && status != -1 && response.GetRawContent() != nullptr &&
             static_cast<UInt64>(CFDataGetLength(response.GetRawContent())) >= kTrimmedAnswerBytes) {
    // The allocator keeps what the pool threads' arenas freed resident: a long answer's
    // memory goes back to the system once it is written (or its reader has gone), within
    // the trims' period.
    CBaseMemoryTrim::Ask();
  }
  return status;
}

bool CHTTPMessage::HasLargeBody() const {
  return fRawContent && static_cast<UInt64>(CFDataGetLength(fRawContent)) >= kTrimmedAnswerBytes;
}

VelmErrorStatus CHTTPMessage::SendResponse(CBaseResponse& response) {
  CoreRef<CHTTPMessage> message = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(kHTTPMessageResponse));
  message->SetContent(response);
  return SendResponse(*message.get());
}

// --- Reading ------------------------------------------------------------------------------

// A line of a head as it arrives, in a buffer that doubles as it grows, up to the line's
// bound.
class CHTTPMessage::HeadLine {
 public:
  HeadLine() = default;
  ~HeadLine() { std::free(fBytes); }
  HeadLine(const HeadLine&) = delete;
  HeadLine& operator=(const HeadLine&) = delete;

  // The line up to its first NUL, if any.
  std::string_view View() const {
    const void* nul = fLength > 0 ? std::memchr(fBytes, '\0', fLength) : nullptr;
    return {fBytes, nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - fBytes) : fLength};
  }
  const char* Data() const { return fBytes; }
  size_t Length() const { return fLength; }
  // The bytes of the last line read, kept or dropped.
  size_t Arrived() const { return fArrived; }
  size_t Capacity() const { return fCapacity; }
  void Release() {
    std::free(fBytes);
    fBytes = nullptr;
    fCapacity = fLength = 0;
  }
  // Gives back the buffer's room beyond the line (while it moves, it holds both).
  void Fit() {
    if (fLength == 0 || fLength >= fCapacity) return;
    if (char* bytes = static_cast<char*>(std::realloc(fBytes, fLength))) {
      fBytes = bytes;
      fCapacity = fLength;
    }
  }

  // Reads up to the end of a line (CR LF) and keeps the line without them; a line of limit
  // bytes or more is 1006. Before the buffer grows, room(capacity, grown) is asked for the
  // bytes it holds while it grows; when it says no, the line is refused: the rest is read
  // and dropped, and refused is set.
  template <class Room>
  VelmErrorStatus Read(CBaseStream& stream, size_t limit, Room&& room, bool& refused) {
    fLength = fArrived = 0;
    refused = false;
    char last = '\0';
    for (size_t length = 0;; ++length) {
      char c;
      if (VelmErrorStatus err = stream.ReadChar(c)) return err;
      if (c == '\n' && length > 0 && last == '\r') {
        fArrived = length - 1;
        if (!refused) fLength = fArrived;
        return kVelmNoErr;
      }
      // The peer's doing: its reader says so (a server once a period), no trail line each time.
      if (length >= limit) return kVelmErrCorruptData;
      if (!refused && length == fCapacity) {
        const size_t grown = std::min(std::max<size_t>(2 * fCapacity, 256), limit);
        if (room(fCapacity, grown)) {
          char* bytes = static_cast<char*>(std::realloc(fBytes, grown));
          if (bytes == nullptr) return VELM_TRAIL(kVelmErrOutOfMemory);
          fBytes = bytes;
          fCapacity = grown;
        } else {
          refused = true;
        }
      }
      if (!refused) fBytes[length] = c;
      last = c;
    }
  }

 private:
  char* fBytes = nullptr;
  size_t fCapacity = 0;
  size_t fLength = 0;
  size_t fArrived = 0;
};

bool CHTTPMessage::Taken::Take(const std::shared_ptr<CHTTPBodyBudget>& budget, UInt64 count) {
  // What is held stays with the budget it came from.
  if (bytes == 0) from = budget;
  if (!from->Take(count)) return false;
  bytes += count;
  return true;
}

void CHTTPMessage::Taken::GiveBack() {
  if (from && bytes > 0) from->Give(bytes);
  bytes = 0;
  from.reset();
}

VelmErrorStatus CHTTPMessage::ReadStartLine(HeadLine& headLine, HeadHeld& held) {
  const std::string_view read = headLine.View();  // scanned for a NUL once
  const FirstWords first(read);
  if (first.count < 2) return kVelmErrCannotMakeValue;
  if (fType == kHTTPMessageResponse) {
    fResponseCode = static_cast<SInt32>(LeadingInteger(first.words[1]));
    return kVelmNoErr;
  }
  const std::string_view target = first.words[1].substr(1);
  const size_t question = target.find('?');
  // Parameters only when the target splits into exactly two parts at "?".
  const bool hasQuery = question != std::string_view::npos && target.find('?', question + 1) == std::string_view::npos;
  // Counted before any is made.
  const CFIndex parameters =
      hasQuery ? 1 + std::count(target.begin() + static_cast<std::ptrdiff_t>(question) + 1, target.end(), '&') : 0;
  if (parameters > kMaxParameters) {
    fRefusal = HTTPRefusal::kParameters;
    return kVelmErrOutOfMemory;
  }
  // The line's buffer is counted in its charge.
  held.made = kHeadBytesPerLineByte * headLine.Length() + kParameterBytes * static_cast<UInt64>(parameters);
  held.lineCovered = headLine.Length();
  if (!TakeHead(held.made)) {
    fRefusal = HTTPRefusal::kHead;
    return kVelmErrOutOfMemory;
  }
  // What is made from the line is held beside it: the line keeps no more room than it needs.
  const size_t methodAt = static_cast<size_t>(first.words[0].data() - read.data());
  const size_t targetAt = static_cast<size_t>(target.data() - read.data());
  const size_t methodLength = first.words[0].size(), targetLength = target.size();
  headLine.Fit();
  const std::string_view line(headLine.Data(), read.size());
  const std::string_view method = line.substr(methodAt, methodLength);
  const std::string_view path = line.substr(targetAt, hasQuery ? question : targetLength);
  CFRef<CFStringRef> methodString = CFRef<CFStringRef>::Adopt(NewString(method));
  CFRef<CFStringRef> pathString = CFRef<CFStringRef>::Adopt(NewString(path));
  if (!methodString || !pathString) return kVelmErrCannotMakeValue;
  SetMethod(methodString);
  fPath = pathString;
  if (hasQuery) StoreParams(line.substr(targetAt + question + 1, targetLength - question - 1));
  return kVelmNoErr;
}

bool CHTTPMessage::TakeHead(UInt64 held) {
  if (!fBodyBudget || held <= kFreeHeadBytes) return true;
  // The head is taken before the body: all that is held so far is the head's.
  const UInt64 wanted = held - kFreeHeadBytes;
  return wanted <= fHeadAndBody.bytes || fHeadAndBody.Take(fBodyBudget, wanted - fHeadAndBody.bytes);
}

UInt64 CHTTPMessage::HeadHeld::Total() const {
  return made + (buffer > lineCovered ? buffer - lineCovered : 0);
}

VelmErrorStatus CHTTPMessage::ReadHeaderLine(std::string_view line, HeadHeld& held) {
  const FirstWords first(line);
  // A recognised header without a value is ignored.
  if (first.count < 2) return kVelmNoErr;
  const std::string_view name = first.words[0];
  const std::string_view value = first.words[1];
  if (name == "Content-Length:") {
    const long long length = LeadingInteger(value);
    if (length > kMaxContentLength) return kVelmErrCorruptData;
    fContentLength = length < 0 ? 0 : static_cast<SInt32>(length);
    return kVelmNoErr;
  }
  if (name == "Transfer-encoding:") {
    fChunked = value == "chunked";
    return kVelmNoErr;
  }
  CFRef<CFStringRef>* kept = name == "Host:" ? &fHost : name == "Content-Type:" ? &fContentType : nullptr;
  // A refused head makes nothing; a value is taken from the budget with the head before its
  // string is made.
  if (kept == nullptr || fRefusal != HTTPRefusal::kNone) return kVelmNoErr;
  held.made += kHeaderValueBytes + kHeaderValueBytesPerByte * value.size();
  if (!TakeHead(held.Total())) {
    fRefusal = HTTPRefusal::kHead;
    return kVelmNoErr;
  }
  kept->reset(NewString(value));
  return kVelmNoErr;
}

VelmErrorStatus CHTTPMessage::Read(__VelmStream* stream) {
  SetStream(stream);
  if (stream == nullptr) return -1;
  try {
    if (!Clear()) return VELM_TRAIL(kVelmErrOutOfMemory);
    return ReadMessage(*stream);
  } catch (const std::bad_alloc&) {
    return VELM_TRAIL(kVelmErrOutOfMemory);
  }
}

bool CHTTPMessage::Clear() {
  // What the earlier message took goes back to the budget it came from.
  fHeadAndBody.GiveBack();
  fFields.GiveBack();
  fRefusal = HTTPRefusal::kNone;
  fHost.reset();
  fPathComponents.reset();
  fRawContent.reset();
  fContentType.reset();
  fChunked = false;
  fContentLength = 0;
  fParseError.reset();
  fBaseResponse = nullptr;
  fContent.reset();
  fContentMutable = false;
  fBodyFromContent = false;
  Init(fType, nullptr, nullptr);
  return fHeaders && fParams;
}

VelmErrorStatus CHTTPMessage::ReadMessage(CBaseStream& stream) {
  HeadLine line;
  HeadHeld held;
  // The start line is taken from the budget as it arrives: all that its buffer holds while it
  // grows (the old bytes and the new), beyond the free head bytes.
  bool refused = false;
  if (VelmErrorStatus err = line.Read(
          stream, CBaseStream::kMaxLineLength,
          [this](size_t capacity, size_t grown) { return TakeHead(UInt64{capacity} + grown); }, refused))
    return err;
  if (refused) {
    fRefusal = HTTPRefusal::kHead;
  } else {
    if (line.View().empty()) return -1;
    // A refused start line still has its headers read, for the length of its body.
    const VelmErrorStatus startLine = ReadStartLine(line, held);
    if (startLine != kVelmNoErr && fRefusal == HTTPRefusal::kNone) return startLine;
  }
  TestProbe::At(TestProbe::Step::kStartLine, fPath.get());
  // A refused head holds nothing, and the buffer of a long start line is not kept while the
  // headers arrive.
  if (fRefusal != HTTPRefusal::kNone || line.Capacity() > kMaxHeaderBytes) line.Release();
  if (fRefusal != HTTPRefusal::kNone) fHeadAndBody.GiveBack();

  // The header lines are taken from the budget with the head: the line's buffer while it grows
  // (its old and new room) beyond what the start line's charge counts for its own line, and
  // the strings made of their values. Each line is read only as far as the header bytes left
  // allow.
  if (fRefusal != HTTPRefusal::kNone) held = HeadHeld{};
  held.buffer = line.Capacity();
  auto room = [&](size_t capacity, size_t grown) {
    held.buffer = UInt64{capacity} + grown;
    if (TakeHead(held.Total())) return true;
    // The line is dropped as it arrives; the head holds nothing once read.
    held.buffer = capacity;
    fRefusal = HTTPRefusal::kHead;
    return false;
  };
  size_t headerBytes = 0;
  for (int lines = 0;; ++lines) {
    if (VelmErrorStatus err = line.Read(stream, kMaxHeaderBytes - headerBytes + 1, room, refused)) return err;
    held.buffer = line.Capacity();
    // A line that the budget did not hold was dropped: it counts, and is not looked at.
    if (!refused && line.View().empty()) break;
    headerBytes += line.Arrived();
    if (lines >= kMaxHeaderLines || headerBytes > kMaxHeaderBytes) return kVelmErrCorruptData;
    if (refused) continue;
    if (VelmErrorStatus err = ReadHeaderLine(line.View(), held)) return err;
  }
  if (fRefusal != HTTPRefusal::kNone) {
    // A refused head holds nothing: what it made before it was refused goes too.
    fHost.reset();
    fContentType.reset();
    fHeadAndBody.GiveBack();
    return kVelmErrOutOfMemory;
  }
  if (fContentLength == 0) return kVelmNoErr;
  if (fBodyBudget && !fHeadAndBody.Take(fBodyBudget, static_cast<UInt64>(fContentLength))) {
    fRefusal = HTTPRefusal::kBody;
    return kVelmErrOutOfMemory;
  }
  return ReadBody(stream);
}

VelmErrorStatus CHTTPMessage::ReadBody(CBaseStream& stream) {
  // The body's buffer is the announced length, taken from the budget already: it holds what
  // it is charged. It is made once the first bytes arrive, and its pages are touched only as
  // the rest arrives, a piece at a time: a peer that announces much and sends little holds
  // little besides its charge.
  const size_t length = static_cast<size_t>(fContentLength);
  UInt8 first[4096];
  UInt64 count = std::min<UInt64>(sizeof first, length);
  if (VelmErrorStatus err = stream.ReadChunk(first, false, count)) return err;
  // A stream with nothing left delivers nothing: the body was cut short.
  if (count == 0) return kVelmErrCancelled;
  TestProbe::At(TestProbe::Step::kBodyBuffer, fPath.get());
  std::unique_ptr<UInt8, decltype(&std::free)> bytes(static_cast<UInt8*>(std::malloc(length)), &std::free);
  if (!bytes) return VELM_TRAIL(kVelmErrOutOfMemory);
  std::memcpy(bytes.get(), first, static_cast<size_t>(count));
  for (size_t received = static_cast<size_t>(count); received < length;) {
    count = static_cast<UInt64>(std::min(kBodyPieceSize, length - received));
    if (VelmErrorStatus err = stream.ReadChunk(bytes.get() + received, false, count)) return err;
    if (count == 0) return kVelmErrCancelled;
    received += static_cast<size_t>(count);
  }
  CFRef<CFDataRef> body = CFRef<CFDataRef>::Adopt(
      CFDataCreateWithBytesNoCopy(nullptr, bytes.get(), static_cast<CFIndex>(length), kCFAllocatorMalloc));
  if (!body) return VELM_TRAIL(kVelmErrOutOfMemory);
  bytes.release();
  fRawContent = body;
  return kVelmNoErr;
}

char* CHTTPMessage::ReadLine(const char* buffer, size_t& position, size_t end) {
  if (buffer == nullptr) {
    position = end;
    return nullptr;
  }
  for (size_t i = position; i + 1 < end; ++i) {
    if (buffer[i] != '\r' || buffer[i + 1] != '\n') continue;
    const size_t length = i - position;
    char* copy = nullptr;
    if (length > 0) {
      copy = static_cast<char*>(std::malloc(length + 1));
      if (copy != nullptr) {
        std::memcpy(copy, buffer + position, length);
        copy[length] = '\0';
      }
    }
    position = i + 2;
    return copy;
  }
  position = end;
  return nullptr;
}
