#pragma once
// One HTTP/1.1 message of the local message server's protocol: a request with a method, a
// path, query parameters and a body, or a response with a status code and a body. Bodies
// are property lists (the fields of a record as XML) or packed bodies that carry raw bytes
// beside a record's fields. A message is read from and written to a stream, always as one
// block; only what the local protocol uses is implemented (no chunked bodies, no table of
// received headers, no reason phrase other than "OK").
//
// Reading is bounded: at most kMaxHeaderLines header lines of kMaxHeaderBytes in all (a
// header line is read no further than the bytes left), and a body of at most
// kMaxContentLength bytes; a message beyond them is refused with 1006. A body's buffer is
// its announced length, allocated once when its first bytes arrive (against a budget, the
// length is taken from it before) and filled as the rest arrives: its pages are touched
// only then. A start line with more than kMaxParameters parameters is refused with 1002
// (GetRefusal) and none of them is made. Nothing is made of a start line's words past the
// second, nor of a query piece that is not one name=value pair.
//
// A message read against a body budget takes from it what it holds, and gives it back when
// it is destroyed: its start line while it arrives (all that its buffer holds while it
// grows, its old bytes and its new, beyond the first kFreeHeadBytes), taken before the
// buffer grows; a request's head once its start line is read (kHeadBytesPerLineByte bytes
// for each byte of the line and kParameterBytes for each parameter, beyond the first
// kFreeHeadBytes, less what the line took as it arrived), taken before its parameters are
// made; its header lines with the head (the line's buffer while it grows, beyond what the
// start line's charge counts for its own line, and the strings made of "Host" and
// "Content-Type" values, each before it is made); its body's announced length, taken before the body is read; and the fields made
// from the body (GetResponse), taken as the property-list reader makes them. What the
// budget does not hold is refused with 1002 and not made: the start line (the rest of it is
// read and dropped), the head's parameters and path, the body (unread), or the fields
// (GetResponse then gives null). A refused head is still read to its end, so that the
// body's length is known, and holds nothing. A message read again starts empty: nothing of
// the earlier message stays (its start line, parameters, headers, body, fields and record),
// and what the earlier message took goes back. What a message took goes back to the budget
// it was taken from, whatever budget is set later.
//
// Writing keeps the reader's bounds on the head: a message whose start line, without its
// line end, has CBaseStream::kMaxLineLength bytes or more, more than kMaxParameters
// parameters, or whose headers pass the bounds above, is refused with 1006 and nothing is
// written. An allocation failure while a message is read (the body's buffer included) ends
// the read with 1002 (no refusal), never with a body cut short; no exception leaves Read.
// A message belongs to one thread at a time; a body budget is shared by any threads.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string_view>

#include "CBaseCore.h"
#include "VelmErrorStatus.h"
#include "Base/CBaseStream.h"

class CBaseMsg;
class CBaseResponse;

typedef enum : SInt32 { kHTTPMessageRequest = 0, kHTTPMessageResponse = 1 } HTTPMessageType;

VELM_EXPORT extern const CFStringRef kHTTPMethodGet;      // "GET"
VELM_EXPORT extern const CFStringRef kHTTPMethodPut;      // "PUT"
VELM_EXPORT extern const CFStringRef kParamCmd;           // "cmd"
VELM_EXPORT extern const CFStringRef kContentTypeXML;     // "text/xml; charset=UTF8"
VELM_EXPORT extern const CFStringRef kContentTypePacked;  // "packed/packed"
VELM_EXPORT extern const CFStringRef kContentTypeBinary;  // "application/octet-stream"
VELM_EXPORT extern const CFStringRef kContentTypeJson;    // "application/json"

// Bytes of message bodies being received, shared by the messages read against it: at most
// the ceiling at once. A share of a larger budget (the whole) holds its takings to its own
// ceiling and to the whole's at once. The last bytes of a ceiling may be kept as a reserve
// for shares holding little: a share's take that reaches into it goes through only while
// the share holds, with it, no more than the ceiling leaves free after it, so each share in
// the reserve leaves at least as much as it holds (a direct take is not held to it).
class CHTTPBodyBudget {
 public:
  explicit CHTTPBodyBudget(UInt64 ceiling, std::shared_ptr<CHTTPBodyBudget> whole = nullptr)
      : fCeiling(ceiling), fWhole(std::move(whole)) {}
  // Takes bytes: false, and nothing taken, when they do not fit under the ceiling (or the
  // whole's).
  bool Take(UInt64 bytes);
  void Give(UInt64 bytes) {
    fInUse.fetch_sub(bytes);
    if (fWhole) fWhole->Give(bytes);
  }
  UInt64 GetInUse() const { return fInUse.load(); }
  // Takings already made stay; later ones are held to the new ceiling.
  void SetCeiling(UInt64 ceiling) { fCeiling.store(ceiling); }
  UInt64 GetCeiling() const { return fCeiling.load(); }
  // The reserve within the ceiling (0 by default).
  void SetReserve(UInt64 bytes) { fReserve.store(bytes); }
  // Held while a message read against this budget makes what such messages make one at a
  // time: the fields of its body (see CBaseServer), the body of an answer to it. Taken with
  // no lock of the server held, and none is taken under it.
  std::mutex& MakingLock() { return fMakingLock; }

 private:
  // Takes bytes for a share that holds holderAfter with them (0: a direct take).
  bool TakeFor(UInt64 bytes, UInt64 holderAfter);

  std::mutex fMakingLock;
  std::atomic<UInt64> fCeiling;
  std::atomic<UInt64> fReserve{0};
  std::atomic<UInt64> fInUse{0};
  const std::shared_ptr<CHTTPBodyBudget> fWhole;
};

// What a message read against a body budget was refused for (see CHTTPMessage).
enum class HTTPRefusal { kNone, kHead, kParameters, kBody, kFields, kAnswer };

class CHTTPMessage : public CBaseCore {
 public:
  static constexpr SInt32 kMaxContentLength = SInt32{64} << 20;
  static constexpr int kMaxHeaderLines = 100;
  static constexpr size_t kMaxHeaderBytes = size_t{64} << 10;
  static constexpr CFIndex kMaxParameters = 1024;
  // What a head holds, as charged to a body budget (see above).
  static constexpr UInt64 kHeadBytesPerLineByte = 4;
  static constexpr UInt64 kParameterBytes = 256;
  static constexpr UInt64 kFreeHeadBytes = UInt64{64} << 10;
  // What an answer holds while it is written beyond this is taken from its request's budget.
  static constexpr UInt64 kFreeAnswerBytes = UInt64{64} << 10;
  // Bodies are read as they arrive, in pieces of at most this many bytes.
  static constexpr size_t kBodyPieceSize = size_t{1} << 20;

  // A response, method "GET".
  CHTTPMessage();
  explicit CHTTPMessage(HTTPMessageType type);
  // A request with the method ("GET" when null), the path (stored as given) and, when not
  // null, the parameter "cmd".
  CHTTPMessage(CFStringRef method, CFStringRef path, CFStringRef command);
  ~CHTTPMessage() override;

  HTTPMessageType GetType() const { return fType; }

  // Request line, parameters and headers. Setters retain the new value.
  void SetMethod(CFStringRef method);
  CFStringRef GetMethod() const { return fMethod.get(); }
  void SetHost(CFStringRef host);
  CFStringRef GetHost() const { return fHost.get(); }
  void SetContentType(CFStringRef type);
  // Also splits the path into its components at "/".
  void SetUri(CFStringRef path);
  CFStringRef GetUri() const { return fPath.get(); }
  void SetStream(__VelmStream* stream);
  __VelmStream* GetStream() const { return fStream.get(); }
  void SetResponseCode(SInt32 code) { fResponseCode = code; }
  SInt32 GetResponseCode() const { return fResponseCode; }
  SInt32 GetContentLength() const { return fContentLength; }
  bool IsChunked() const { return fChunked; }

  void SetParamCmd(CFStringRef command);
  CFStringRef GetParamCmd() const;
  void SetParam(CFStringRef name, CFStringRef value);
  void SetParams(CFStringRef name, CFArrayRef values);
  // As the text "%u".
  void SetParam(CFStringRef name, unsigned value);
  // As a number.
  void SetParam(CFStringRef name, int value);
  void SetParamDouble(CFStringRef name, double value);
  // A string as it is, anything else as its description.
  void SetParamObj(CFStringRef name, CFTypeRef value);
  // The stored value (string, number or array), borrowed, or null.
  CFTypeRef GetParam(CFStringRef name) const;
  // A new number holding the integer value of the parameter's text; null when the
  // parameter is absent or repeated.
  CFNumberRef GetParamNumberCopy(CFStringRef name) const;
  // 0 (0.0) when absent or repeated.
  int GetParamInt(CFStringRef name) const;
  double GetParamDouble(CFStringRef name) const;
  // A new array: empty when absent, the values of a repeated parameter, else the value.
  CFArrayRef GetParamAsArrayCopy(CFStringRef name) const;
  CFDictionaryRef GetParams() const { return fParams.get(); }

  void SetHeader(CFStringRef name, CFStringRef value);
  void SetHeader(CFStringRef name, int value);

  // For a path of at least two components: verb <- component 1, object <- component 0 (both
  // borrowed) and 0; otherwise both null and -1.
  int GetVerbAndObject(CFStringRef& verb, CFStringRef& object) const;

  // Body. SetContent(type, data) sets "Content-Type" and "Content-Length" when data is not
  // null.
  void SetContent(CFStringRef contentType, CFDataRef data);
  // The dictionary as XML (no document type line); null clears the body.
  void SetContent(CFDictionaryRef dictionary);
  // Packed when the message has raw bytes, else the XML of its fields.
  void SetContent(CBaseMsg* message);
  void SetContent(CBaseResponse& response);
  void SetContentHTML(CFStringRef html);
  void SetContentBinary(CFDataRef data);
  void SetContentJson(CFDataRef data);
  void SetContentInt(CFStringRef key, int value);
  void SetContentString(CFStringRef key, CFStringRef value);
  void SetContentValue(CFStringRef key, CFTypeRef value);
  void SetContentParam(CFStringRef key, CFTypeRef value);
  // The content dictionary, created when missing.
  CFMutableDictionaryRef CreateContentInfo();
  CFDataRef GetRawContent() const { return fRawContent.get(); }
  // True when the body is large enough (1 MiB) that what the allocator keeps of it, and of the
  // fields made from it, is worth giving back once the message is released.
  bool HasLargeBody() const;
  CFStringRef GetContentType() const { return fContentType.get(); }
  bool isBinaryContent() const;
  // The content dictionary: the one being built, or the received body parsed (made once).
  // Null without a body, or when the body is not a dictionary (see GetParseError), or when
  // the body budget does not hold its fields (GetRefusal), or an allocation failed.
  CFDictionaryRef GetResponse();
  // Makes the content dictionary from the received body, when it is not made yet (see
  // GetResponse): 0, also for a body that holds none, or 1002 when the body budget does not
  // hold the fields (GetRefusal says so) or an allocation failed.
  VelmErrorStatus MakeResponse();
  // True when the body is meant to hold fields: it has no content type, or an XML or packed one.
  bool HasFieldsBody() const;
  CFStringRef GetParseError() const { return fParseError.get(); }
  // The body as a response record, made on the first call and kept; null without one.
  CBaseResponse* GetBaseResponse();

  // Transfer. Read keeps the stream for the responses.
  VelmErrorStatus Read(__VelmStream* stream);
  // The budget that Read takes the head and body from, and GetResponse the fields (see
  // above); null: none. What was taken before stays with the budget it came from.
  void SetBodyBudget(std::shared_ptr<CHTTPBodyBudget> budget) { fBodyBudget = std::move(budget); }
  // What the message was last refused for; kNone when it was not.
  HTTPRefusal GetRefusal() const { return fRefusal; }
  // Bytes the message holds from its body budget now.
  UInt64 GetBytesTaken() const { return fHeadAndBody.bytes + fFields.bytes; }
  VelmErrorStatus Write(__VelmStream* stream);
  // Writes an answer to this request on the stream it was read from. With a body budget, what
  // writing the answer makes (the body made from its content dictionary, and the block written)
  // is taken from it beyond kFreeAnswerBytes until the answer is written (or fails); an answer
  // that does not fit is not written: 1002, and the request's refusal is kAnswer, after which
  // no answer to it is written.
  VelmErrorStatus SendResponse(CHTTPMessage& response);
  VelmErrorStatus SendResponse(CBaseResponse& response);

  // Scans buffer from position for a line ended by CR LF: a new NUL-terminated copy without
  // them (freed by the caller with free) and position past the LF. Null for an empty line
  // or when end comes first (position then stands at end).
  static char* ReadLine(const char* buffer, size_t& position, size_t end);

 private:
  void Init(HTTPMessageType type, CFStringRef method, CFStringRef path);
  void StoreParams(std::string_view query);
  void AddParamValue(CFStringRef name, CFStringRef value);
  // The parameter as a single string or number; null when absent or repeated.
  CFTypeRef GetSingleParam(CFStringRef name) const;
  // Makes the message empty, as a new one of its type, for a read: false when its tables
  // could not be made.
  bool Clear();
  VelmErrorStatus ReadMessage(CBaseStream& stream);
  class HeadLine;
  // What a head being read holds: what its start line and header values made (a request's
  // start line counts its own line in its charge), and the buffer of the line being read, of
  // which the start line's length is counted already.
  struct HeadHeld {
    UInt64 made = 0;
    UInt64 lineCovered = 0;
    UInt64 buffer = 0;
    UInt64 Total() const;
  };
  VelmErrorStatus ReadStartLine(HeadLine& line, HeadHeld& held);
  // Takes from the budget what the head holds (held bytes, beyond the free head bytes), less
  // what it took already: false, and nothing more taken, when it does not fit.
  bool TakeHead(UInt64 held);
  VelmErrorStatus ReadHeaderLine(std::string_view line, HeadHeld& held);
  VelmErrorStatus ReadBody(CBaseStream& stream);
  class FieldBudget;
  // The dictionary read from bytes, its memory taken from budget when not null; null when the
  // bytes hold none, with *error (a new string, or null) telling why.
  static CFDictionaryRef ParseFields(const UInt8* bytes, size_t length, CFOptionFlags options, CFStringRef* error,
                                     FieldBudget* budget);
  CFMutableDictionaryRef ParsePackedBody(FieldBudget* budget);
  void WriteParams(CFMutableStringRef out) const;
  // Write, with what it makes taken from budget when not null (see SendResponse); *refused is
  // set when that does not fit.
  VelmErrorStatus Write(__VelmStream* stream, const std::shared_ptr<CHTTPBodyBudget>& budget, bool* refused);

  HTTPMessageType fType = kHTTPMessageResponse;
  CFRef<CFStringRef> fHost;
  CFRef<CFStringRef> fPath;
  CFRef<CFStringRef> fMethod;
  CFRef<CFDataRef> fRawContent;
  CFRef<CFStringRef> fContentType;
  bool fChunked = false;
  SInt32 fContentLength = 0;
  SInt32 fResponseCode = 200;
  CoreRef<CBaseStream> fStream;
  CFRef<CFArrayRef> fPathComponents;
  CFRef<CFStringRef> fParseError;
  CFRef<CFMutableDictionaryRef> fHeaders;
  CoreRef<CBaseResponse> fBaseResponse;
  CFRef<CFMutableDictionaryRef> fParams;
  CFRef<CFDictionaryRef> fContent;
  bool fContentMutable = false;
  // True while the body was made from the content dictionary being built, so that changes
  // to the dictionary reach the body written next.
  bool fBodyFromContent = false;
  std::shared_ptr<CHTTPBodyBudget> fBodyBudget;
  // Bytes taken from a budget, given back to that budget.
  struct Taken {
    std::shared_ptr<CHTTPBodyBudget> from;
    UInt64 bytes = 0;
    // Takes count more from budget (from the budget held so far, while something is held).
    bool Take(const std::shared_ptr<CHTTPBodyBudget>& budget, UInt64 count);
    void GiveBack();
    Taken() = default;
    ~Taken() { GiveBack(); }
    Taken(const Taken&) = delete;
    Taken& operator=(const Taken&) = delete;
  };
  // For the head and body, given back when the message is read again; for the fields. Both
  // are given back by the destructor.
  Taken fHeadAndBody;
  Taken fFields;
  HTTPRefusal fRefusal = HTTPRefusal::kNone;
};
