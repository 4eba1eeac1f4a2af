#include "VelmCore/HTTPMessage.h"

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/PropertyListBinaryReader.h>
#include <CoreFoundation/PropertyListXMLReader.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "VelmCore/CBaseMemoryTrim.h"
#include "Base/CBaseThreadPool.h"
#include "VelmCore/CBaseMsg.h"
#include "VelmCore/CBaseResponse.h"
#include "Base/CBaseStreamMemory.h"
#include "VelmCore/VelmHttpMessage.h"
#include "VelmCore/VelmSocket.h"
#include "VelmCore/VelmStream.h"
#include "VelmCore/VelmThreadPool.h"
#include "VelmCore/VelmUtilsPropertyList.h"
#include "HTTPMessageCheck.h"
#include "HostilePropertyLists.h"
#include "ResidentMemory.h"
#include "TestProbeSupport.h"
#include "TestRoot.h"

namespace http_message_tests {
namespace {

using Message = CoreRef<CHTTPMessage>;

CFRef<CFStringRef> Str(const std::string& text) {
  return CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8));
}

std::string Text(CFTypeRef value) {
  if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID()) return "<not a string>";
  char buffer[1024];
  CFStringGetCString(static_cast<CFStringRef>(value), buffer, sizeof buffer, kCFStringEncodingUTF8);
  return buffer;
}

CFRef<CFDataRef> Bytes(const std::string& bytes) {
  return CFRef<CFDataRef>::Adopt(
      CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
}

// Reads one message of the given type from a memory stream holding wire.
struct Parsed {
  Parsed(const std::string& wire, HTTPMessageType type)
      : stream(CoreRef<CBaseStream>::Adopt(VelmStreamCreateForData(Bytes(wire)))),
        message(Message::Adopt(new CHTTPMessage(type))) {
    VelmStreamOpen(stream.get());
    status = message->Read(stream.get());
  }
  CoreRef<CBaseStream> stream;
  Message message;
  VelmErrorStatus status = 0;
};

// What Write puts on the stream.
std::string Written(CHTTPMessage* message) {
  CoreRef<CBaseStreamMemory> out = CoreRef<CBaseStreamMemory>::Adopt(new CBaseStreamMemory());
  out->Open();
  EXPECT_EQ(message->Write(out.get()), 0);
  CFDataRef data = out->GetData();
  return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), static_cast<size_t>(CFDataGetLength(data)));
}

std::vector<std::string> Lines(const std::string& head) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = head.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(head.substr(start, end - start));
  return lines;
}

std::string Packed(const std::string& raw, const std::string& plist) {
  auto be32 = [](size_t n) {
    return std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                       static_cast<char>(n)};
  };
  return be32(raw.size()) + raw + be32(plist.size()) + plist;
}

std::string XmlOf(CFDictionaryRef dictionary) {
  CFRef<CFDataRef> xml = CFRef<CFDataRef>::Adopt(VelmUtilsCreateXMLData(nullptr, dictionary));
  return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(xml)), static_cast<size_t>(CFDataGetLength(xml)));
}

std::string WithBody(const std::string& startLine, const std::string& contentType, const std::string& body) {
  return startLine + "\r\nContent-Type: " + contentType + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

TEST(HTTPMessage, HandshakeRequestLineIsParsed) {
  Parsed p("GET /server?cmd=connect&api-version=3 HTTP/1.1\r\n\r\n", kHTTPMessageRequest);
  ASSERT_EQ(p.status, 0);
  EXPECT_EQ(Text(p.message->GetMethod()), "GET");
  EXPECT_EQ(Text(p.message->GetUri()), "server");
  EXPECT_EQ(Text(p.message->GetParamCmd()), "connect");
  EXPECT_EQ(p.message->GetParamInt(CFSTR("api-version")), 3);
  EXPECT_EQ(p.message->GetRawContent(), nullptr);
  EXPECT_EQ(p.message->GetResponse(), nullptr);
  EXPECT_EQ(p.message->GetStream(), p.stream.get());
}

TEST(HTTPMessage, QueryPiecesAreDecodedOrSkipped) {
  struct Case {
    const char* query;
    const char* name;
    const char* value;  // null: absent
  } cases[] = {
      {"v=x%20y", "v", "x y"},
      {"v=caf%C3%A9", "v", "caf\xC3\xA9"},
      {"k", "k", nullptr},
      {"k=1=2", "k", nullptr},
      {"k=%zz", "k", nullptr},  // an escape that does not decode
      {"k=", "k", ""},
      {"a=1&k&b=2", "b", "2"},
      {"n%20m=1", "n%20m", "1"},  // names are kept as written
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    Parsed p(std::string("GET /p?") + c.query + " HTTP/1.1\r\n\r\n", kHTTPMessageRequest);
    ASSERT_EQ(p.status, 0);
    CFTypeRef value = p.message->GetParam(Str(c.name));
    if (c.value == nullptr)
      EXPECT_EQ(value, nullptr);
    else
      EXPECT_EQ(Text(value), c.value);
  }
}

// Values decode as URL escapes do; a query that is not UTF-8, even in a piece that is
// dropped, gives no parameters.
TEST(HTTPMessage, ParameterValuesDecodeAsURLEscapesDo) {
  const char* values[] = {
      "plain",      "%41%42",       "%c3%A9x",     "%00",        "%",          "%4",         "a%4g",
      "%C3",        "%C3x",         "%A9",         "%C3%A9%A9",  "%E2%82%AC",  "%E2%82",     "%F0%9D%84%9E",
      "%F0%9D%84",  "%F8%80%80%80", "%C0%80",      "%ED%A0%80",  "%F4%90%80%80", "\xC3\xA9%20", "%2525",
      "+",
  };
  for (const char* value : values) {
    SCOPED_TRACE(value);
    Parsed p(std::string("GET /p?v=") + value + "&w=1 HTTP/1.1\r\n\r\n", kHTTPMessageRequest);
    ASSERT_EQ(p.status, 0);
    CFRef<CFStringRef> expected =
        CFRef<CFStringRef>::Adopt(CFURLCreateStringByReplacingPercentEscapes(nullptr, Str(value), CFSTR("")));
    CFTypeRef read = p.message->GetParam(CFSTR("v"));
    if (!expected)
      EXPECT_EQ(read, nullptr);
    else
      EXPECT_TRUE(read != nullptr && CFEqual(read, expected.get()));
    EXPECT_EQ(Text(p.message->GetParam(CFSTR("w"))), "1");
  }
  for (const char* query : {"a=1&\xFF", "a=1&b=\xC3", "\xED\xA0\x80&a=1", "a=1&v=%C3\xA9"}) {
    SCOPED_TRACE(query);
    Parsed p(std::string("GET /p?") + query + " HTTP/1.1\r\n\r\n", kHTTPMessageRequest);
    ASSERT_EQ(p.status, 0);
    EXPECT_EQ(CFDictionaryGetCount(p.message->GetParams()), 0);
  }
}

TEST(HTTPMessage, RepeatedParameterBecomesAnArray) {
  Parsed p("GET /p?a=1&a=2&a=3&b=7 HTTP/1.1\r\n\r\n", kHTTPMessageRequest);
  ASSERT_EQ(p.status, 0);
  CFTypeRef a = p.message->GetParam(CFSTR("a"));
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(CFGetTypeID(a), CFArrayGetTypeID());
  ASSERT_EQ(CFArrayGetCount(static_cast<CFArrayRef>(a)), 3);
  for (CFIndex i = 0; i < 3; ++i)
    EXPECT_EQ(Text(CFArrayGetValueAtIndex(static_cast<CFArrayRef>(a), i)), std::to_string(i + 1));

  CFRef<CFArrayRef> asArray = CFRef<CFArrayRef>::Adopt(p.message->GetParamAsArrayCopy(CFSTR("a")));
  EXPECT_EQ(CFArrayGetCount(asArray), 3);
  CFRef<CFArrayRef> single = CFRef<CFArrayRef>::Adopt(p.message->GetParamAsArrayCopy(CFSTR("b")));
  ASSERT_EQ(CFArrayGetCount(single), 1);
  EXPECT_EQ(Text(CFArrayGetValueAtIndex(single, 0)), "7");
  CFRef<CFArrayRef> absent = CFRef<CFArrayRef>::Adopt(p.message->GetParamAsArrayCopy(CFSTR("zz")));
  ASSERT_TRUE(absent);
  EXPECT_EQ(CFArrayGetCount(absent), 0);

  // A repeated parameter read as a single number counts as absent.
  EXPECT_EQ(p.message->GetParamInt(CFSTR("a")), 0);
  EXPECT_EQ(p.message->GetParamDouble(CFSTR("a")), 0.0);
  EXPECT_EQ(p.message->GetParamNumberCopy(CFSTR("a")), nullptr);
}

TEST(HTTPMessage, NumericParameterAccessors) {
  Parsed p("GET /p?i=42abc&d=2.5&t=none HTTP/1.1\r\n\r\n", kHTTPMessageRequest);
  ASSERT_EQ(p.status, 0);
  EXPECT_EQ(p.message->GetParamInt(CFSTR("i")), 42);
  EXPECT_EQ(p.message->GetParamInt(CFSTR("t")), 0);
  EXPECT_EQ(p.message->GetParamInt(CFSTR("absent")), 0);
  EXPECT_DOUBLE_EQ(p.message->GetParamDouble(CFSTR("d")), 2.5);
  CFRef<CFNumberRef> n = CFRef<CFNumberRef>::Adopt(p.message->GetParamNumberCopy(CFSTR("i")));
  ASSERT_TRUE(n);
  int value = 0;
  CFNumberGetValue(n, kCFNumberIntType, &value);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(p.message->GetParamNumberCopy(CFSTR("absent")), nullptr);
}

TEST(HTTPMessage, StartLineFailures) {
  struct Case {
    const char* wire;
    HTTPMessageType type;
    VelmErrorStatus status;
    SInt32 code;
  } cases[] = {
      {"HTTP/1.1 404 Not Found\r\n\r\n", kHTTPMessageResponse, 0, 404},
      {"HTTP/1.1   201\r\n\r\n", kHTTPMessageResponse, 0, 201},
      // The code is read as strtol reads it, clamped and then cut to 32 bits.
      {"HTTP/1.1 +0000000000000000000000204\r\n\r\n", kHTTPMessageResponse, 0, 204},
      {"HTTP/1.1 \t-7x\r\n\r\n", kHTTPMessageResponse, 0, -7},
      {"HTTP/1.1 99999999999999999999\r\n\r\n", kHTTPMessageResponse, 0, -1},
      {"HTTP/1.1 -99999999999999999999\r\n\r\n", kHTTPMessageResponse, 0, 0},
      {"HTTP/1.1 4294967496\r\n\r\n", kHTTPMessageResponse, 0, 200},
      {"HTTP/1.1 OK\r\n\r\n", kHTTPMessageResponse, 0, 0},
      {"HTTP/1.1\r\n\r\n", kHTTPMessageResponse, 1026, 200},
      {"GET\r\n\r\n", kHTTPMessageRequest, 1026, 200},
      {"\r\n\r\n", kHTTPMessageRequest, -1, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wire);
    Parsed p(c.wire, c.type);
    EXPECT_EQ(p.status, c.status);
    EXPECT_EQ(p.message->GetResponseCode(), c.code);
  }
  Message m = Message::Adopt(new CHTTPMessage(kHTTPMessageRequest));
  EXPECT_EQ(m->Read(nullptr), -1);
  // The end of data before the start line ends is the stream's own status.
  Parsed cut("GET /p HTT", kHTTPMessageRequest);
  EXPECT_EQ(cut.status, 1007);
}

TEST(HTTPMessage, HeadersAreMatchedExactlyAndBodiesReadByLength) {
  Parsed lower("GET /p HTTP/1.1\r\ncontent-length: 4\r\n\r\nbody", kHTTPMessageRequest);
  ASSERT_EQ(lower.status, 0);
  EXPECT_EQ(lower.message->GetRawContent(), nullptr);

  Parsed p(
      "POST /p HTTP/1.1\r\nHost:   localhost:80\r\nContent-Type: text/xml; charset=UTF8\r\n"
      "Transfer-encoding: chunked\r\nX-Other: 1\r\nContent-Length: 4\r\n\r\nbodyTAIL",
      kHTTPMessageRequest);
  ASSERT_EQ(p.status, 0);
  EXPECT_EQ(Text(p.message->GetMethod()), "POST");
  EXPECT_EQ(Text(p.message->GetHost()), "localhost:80");
  EXPECT_EQ(Text(p.message->GetContentType()), "text/xml;");
  EXPECT_TRUE(p.message->IsChunked());
  ASSERT_NE(p.message->GetRawContent(), nullptr);
  EXPECT_EQ(CFDataGetLength(p.message->GetRawContent()), 4);
  EXPECT_EQ(std::memcmp(CFDataGetBytePtr(p.message->GetRawContent()), "body", 4), 0);
}

TEST(HTTPMessage, UnusualHeadersAreHarmless) {
  struct Case {
    const char* header;
    VelmErrorStatus status;
    SInt32 length;
  } cases[] = {
      {"Content-Length:", 0, 0},             // no value: ignored
      {"Content-Length: -5", 0, 0},          // negative: no body
      {"Content-Length: abc", 0, 0},
      {"Content-Length: 67108865", 1006, 0},  // beyond the body limit
      {"Content-Type:", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    Parsed p(std::string("GET /p HTTP/1.1\r\n") + c.header + "\r\n\r\n", kHTTPMessageRequest);
    EXPECT_EQ(p.status, c.status);
    EXPECT_EQ(p.message->GetContentLength(), c.length);
    EXPECT_EQ(p.message->GetRawContent(), nullptr);
  }
}

TEST(HTTPMessage, HeaderSizeIsBounded) {
  std::string many = "GET /p HTTP/1.1\r\n";
  for (int i = 0; i <= CHTTPMessage::kMaxHeaderLines; ++i) many += "X-A: 1\r\n";
  EXPECT_EQ(Parsed(many + "\r\n", kHTTPMessageRequest).status, 1006);

  const std::string longLine = "X-Long: " + std::string(CHTTPMessage::kMaxHeaderBytes, 'x') + "\r\n";
  EXPECT_EQ(Parsed("GET /p HTTP/1.1\r\n" + longLine + "\r\n", kHTTPMessageRequest).status, 1006);

  std::string fits = "GET /p HTTP/1.1\r\n";
  for (int i = 0; i < CHTTPMessage::kMaxHeaderLines; ++i) fits += "X-A: 1\r\n";
  EXPECT_EQ(Parsed(fits + "\r\n", kHTTPMessageRequest).status, 0);
}

TEST(HTTPMessage, BodyShorterThanItsLengthFails) {
  Parsed p("GET /p HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc", kHTTPMessageRequest);
  EXPECT_NE(p.status, 0);
}

TEST(HTTPMessage, HandshakeRequestIsWrittenAsOneMessage) {
  Message m = Message::Adopt(new CHTTPMessage(nullptr, CFSTR("server"), CFSTR("connect")));
  m->SetParam(CFSTR("api-version"), 1);
  const std::string wire = Written(m.get());
  const size_t headEnd = wire.find("\r\n\r\n");
  ASSERT_NE(headEnd, std::string::npos);
  const std::vector<std::string> lines = Lines(wire.substr(0, headEnd + 2));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0] == "GET /server?cmd=connect&api-version=1 HTTP/1.1" ||
              lines[0] == "GET /server?api-version=1&cmd=connect HTTP/1.1")
      << lines[0];
  const std::string body = wire.substr(headEnd + 4);
  CFRef<CFMutableDictionaryRef> empty = CFRef<CFMutableDictionaryRef>::Adopt(CFDictionaryCreateMutable(
      nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  EXPECT_EQ(body, XmlOf(empty));
  std::vector<std::string> headers(lines.begin() + 1, lines.end());
  std::sort(headers.begin(), headers.end());
  EXPECT_EQ(headers[0], "Content-Length: " + std::to_string(body.size()));
  EXPECT_EQ(headers[1], "Content-Type: text/xml; charset=UTF8");

  // And it reads back as the same request.
  Parsed back(wire, kHTTPMessageRequest);
  ASSERT_EQ(back.status, 0);
  EXPECT_EQ(Text(back.message->GetUri()), "server");
  EXPECT_EQ(Text(back.message->GetParamCmd()), "connect");
  EXPECT_EQ(back.message->GetParamInt(CFSTR("api-version")), 1);
  ASSERT_NE(back.message->GetResponse(), nullptr);
  EXPECT_EQ(CFDictionaryGetCount(back.message->GetResponse()), 0);
}

TEST(HTTPMessage, ParameterValuesAreEscaped) {
  struct Case {
    const char* value;
    const char* written;
  } cases[] = {
      {"a b", "a%20b"},
      {"x&y=z", "x%26y%3Dz"},
      {"caf\xC3\xA9", "caf%C3%A9"},
      {"a-b.c_d~", "a%2Db%2Ec%5Fd%7E"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Message m = Message::Adopt(new CHTTPMessage(nullptr, CFSTR("p"), nullptr));
    m->SetParam(CFSTR("v"), Str(c.value).get());
    const std::string wire = Written(m.get());
    EXPECT_EQ(Lines(wire)[0], std::string("GET /p?v=") + c.written + " HTTP/1.1");
    Parsed back(wire, kHTTPMessageRequest);
    EXPECT_EQ(Text(back.message->GetParam(CFSTR("v"))), c.value);
  }
  Message m = Message::Adopt(new CHTTPMessage(nullptr, CFSTR("p"), nullptr));
  m->SetParamDouble(CFSTR("d"), 1.5);
  EXPECT_EQ(Lines(Written(m.get()))[0], "GET /p?d=1%2E5 HTTP/1.1");
}

TEST(HTTPMessage, ArrayParametersWriteOnePairPerValue) {
  Message m = Message::Adopt(new CHTTPMessage(nullptr, CFSTR("p"), nullptr));
  const void* values[] = {CFSTR("1"), CFSTR("2"), CFSTR("3")};
  CFRef<CFArrayRef> array = CFRef<CFArrayRef>::Adopt(CFArrayCreate(nullptr, values, 3, &kCFTypeArrayCallBacks));
  m->SetParams(CFSTR("a"), array);
  EXPECT_EQ(Lines(Written(m.get()))[0], "GET /p?a=1&a=2&a=3 HTTP/1.1");
  Message none = Message::Adopt(new CHTTPMessage(CFSTR("PUT"), CFSTR("x/y"), nullptr));
  EXPECT_EQ(Lines(Written(none.get()))[0], "PUT /x/y HTTP/1.1");
}

TEST(HTTPMessage, ResponseStartLineAlwaysSaysOK) {
  Message m = Message::Adopt(new CHTTPMessage());
  m->SetResponseCode(500);
  const std::string wire = Written(m.get());
  EXPECT_EQ(Lines(wire)[0], "HTTP/1.1 500 OK");
  Parsed back(wire, kHTTPMessageResponse);
  ASSERT_EQ(back.status, 0);
  EXPECT_EQ(back.message->GetResponseCode(), 500);
}

// The lines of the head Write puts on the stream, without their line ends.
std::vector<std::string> HeadLines(const std::string& wire) { return Lines(wire.substr(0, wire.find("\r\n\r\n") + 2)); }

// A parameter value that Write escapes to exactly `bytes` bytes: `unit` escapes to
// `escaped` bytes, and "a" stands as it is.
std::string EscapesTo(size_t bytes, const std::string& unit, size_t escaped) {
  std::string value;
  for (size_t i = 0; i < bytes / escaped; ++i) value += unit;
  return value + std::string(bytes % escaped, 'a');
}

// A response with a four-byte body and so two headers of its own.
Message WithBinaryBody() {
  Message m = Message::Adopt(new CHTTPMessage());
  m->SetContentBinary(Bytes("body"));
  return m;
}

TEST(HTTPMessage, WriteRefusesAHeadItsReaderWouldRefuse) {
  constexpr size_t kLongestLine = CBaseStream::kMaxLineLength - 1;  // without its line end
  const std::string request = "GET /p?v=";                           // then the value
  const std::string version = " HTTP/1.1";
  size_t ownHeaderBytes = 0;  // of the two headers of WithBinaryBody
  for (const std::string& line : HeadLines(Written(WithBinaryBody().get()))) ownHeaderBytes += line.size();
  ownHeaderBytes -= std::strlen("HTTP/1.1 200 OK");

  auto startLine = [](const std::vector<std::string>& lines) { return lines[0].size(); };
  auto headerBytes = [](const std::vector<std::string>& lines) {
    size_t bytes = 0;
    for (size_t i = 1; i < lines.size(); ++i) bytes += lines[i].size();
    return bytes;
  };
  auto headerLines = [](const std::vector<std::string>& lines) { return lines.size() - 1; };
  auto pairs = [](const std::vector<std::string>& lines) {
    return static_cast<size_t>(1 + std::count(lines[0].begin(), lines[0].end(), '&'));
  };
  auto query = [&](size_t over, const std::string& unit, size_t escaped) {
    Message m = Message::Adopt(new CHTTPMessage(nullptr, CFSTR("p"), nullptr));
    const size_t valueBytes = kLongestLine + over - request.size() - version.size();
    m->SetParam(CFSTR("v"), Str(EscapesTo(valueBytes, unit, escaped)).get());
    return m;
  };
  struct Case {
    const char* name;
    HTTPMessageType type;
    std::function<Message(size_t over)> make;  // at the reader's bound, or `over` past it
    std::function<size_t(const std::vector<std::string>&)> measure;
    size_t bound;
  } cases[] = {
      {"long path", kHTTPMessageRequest,
       [&](size_t over) {
         const std::string path(kLongestLine + over - std::strlen("GET /") - version.size(), 'a');
         return Message::Adopt(new CHTTPMessage(nullptr, Str(path).get(), nullptr));
       },
       startLine, kLongestLine},
      {"long query of control bytes", kHTTPMessageRequest, [&](size_t over) { return query(over, "\x02", 3); },
       startLine, kLongestLine},
      {"long query of UTF-8", kHTTPMessageRequest, [&](size_t over) { return query(over, "\xC3\xA9", 6); },
       startLine, kLongestLine},
      {"long header line", kHTTPMessageResponse,
       [&](size_t over) {
         Message m = WithBinaryBody();
         const size_t valueBytes = CHTTPMessage::kMaxHeaderBytes + over - ownHeaderBytes - std::strlen("X-Long: ");
         m->SetHeader(CFSTR("X-Long"), Str(std::string(valueBytes, 'x')).get());
         return m;
       },
       headerBytes, CHTTPMessage::kMaxHeaderBytes},
      {"many header lines", kHTTPMessageResponse,
       [&](size_t over) {
         Message m = WithBinaryBody();
         for (size_t i = 2; i < CHTTPMessage::kMaxHeaderLines + over; ++i)
           m->SetHeader(Str("X-" + std::to_string(i)).get(), 1);
         return m;
       },
       headerLines, CHTTPMessage::kMaxHeaderLines},
      {"many parameters", kHTTPMessageRequest,
       [&](size_t over) {
         Message m = Message::Adopt(new CHTTPMessage(nullptr, CFSTR("p"), nullptr));
         CFRef<CFMutableArrayRef> values =
             CFRef<CFMutableArrayRef>::Adopt(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
         for (size_t i = 0; i < CHTTPMessage::kMaxParameters + over; ++i) CFArrayAppendValue(values, CFSTR("1"));
         m->SetParams(CFSTR("a"), values.get());
         return m;
       },
       pairs, CHTTPMessage::kMaxParameters},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Message atBound = c.make(0);
    const std::string wire = Written(atBound.get());
    EXPECT_EQ(c.measure(HeadLines(wire)), c.bound);
    Parsed back(wire, c.type);
    ASSERT_EQ(back.status, 0);
    if (c.type == kHTTPMessageRequest) {
      EXPECT_TRUE(CFEqual(back.message->GetUri(), atBound->GetUri()));
      EXPECT_TRUE(CFEqual(back.message->GetParams(), atBound->GetParams()));
    } else {
      ASSERT_NE(back.message->GetRawContent(), nullptr);
      EXPECT_EQ(CFDataGetLength(back.message->GetRawContent()), 4);
    }

    // One byte, line or parameter more: 1006, and nothing on the stream.
    Message over = c.make(1);
    CoreRef<CBaseStreamMemory> out = CoreRef<CBaseStreamMemory>::Adopt(new CBaseStreamMemory());
    out->Open();
    EXPECT_EQ(over->Write(out.get()), 1006);
    EXPECT_EQ(CFDataGetLength(out->GetData()), 0);
  }
  // The reader refuses the same line with the same status.
  const std::string path(kLongestLine + 1 - std::strlen("GET /") - version.size(), 'a');
  EXPECT_EQ(Parsed("GET /" + path + version + "\r\n\r\n", kHTTPMessageRequest).status, 1006);
}

TEST(HTTPMessage, ContentChangesAfterAWriteReachTheNextWrite) {
  Message m = Message::Adopt(new CHTTPMessage());
  m->SetContentInt(CFSTR("result"), 1);
  Written(m.get());
  m->SetContentString(CFSTR("name"), CFSTR("n"));
  Parsed back(Written(m.get()), kHTTPMessageResponse);
  CFDictionaryRef fields = back.message->GetResponse();
  ASSERT_NE(fields, nullptr);
  EXPECT_EQ(CFDictionaryGetCount(fields), 2);
  EXPECT_EQ(Text(CFDictionaryGetValue(fields, CFSTR("name"))), "n");
}

TEST(HTTPMessage, BodyKindsSetTypeAndLength) {
  struct Case {
    void (*set)(CHTTPMessage&);
    const char* type;
    const char* body;
    bool binary;
  } cases[] = {
      {[](CHTTPMessage& m) { m.SetContentHTML(CFSTR("<b>\xC3\xA9</b>")); }, "text/html", "<b>\xC3\xA9</b>", false},
      {[](CHTTPMessage& m) { m.SetContentBinary(Bytes("\x01\x02").get()); }, "application/octet-stream", "\x01\x02",
       true},
      {[](CHTTPMessage& m) { m.SetContentJson(Bytes("{}").get()); }, "application/json", "{}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Message m = Message::Adopt(new CHTTPMessage());
    c.set(*m.get());
    EXPECT_EQ(m->isBinaryContent(), c.binary);
    const std::string wire = Written(m.get());
    EXPECT_NE(wire.find(std::string("Content-Type: ") + c.type + "\r\n"), std::string::npos);
    EXPECT_NE(wire.find("Content-Length: " + std::to_string(std::strlen(c.body)) + "\r\n"), std::string::npos);
    EXPECT_EQ(wire.substr(wire.find("\r\n\r\n") + 4), c.body);
    Parsed back(wire, kHTTPMessageResponse);
    EXPECT_EQ(back.message->isBinaryContent(), c.binary);
  }
}

TEST(HTTPMessage, PackedBodyGivesFieldsRawBytesAndWholeBody) {
  CFRef<CFMutableDictionaryRef> fields = CFRef<CFMutableDictionaryRef>::Adopt(CFDictionaryCreateMutable(
      nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  CFDictionarySetValue(fields, CFSTR("key"), CFSTR("value"));
  const std::string body = Packed("abc", XmlOf(fields));
  Parsed p(WithBody("HTTP/1.1 200 OK", "packed/packed", body), kHTTPMessageResponse);
  ASSERT_EQ(p.status, 0);
  CFRef<CFDictionaryRef> content = CFRef<CFDictionaryRef>(p.message->GetResponse());
  ASSERT_TRUE(content);
  EXPECT_EQ(CFDictionaryGetCount(content), 3);
  EXPECT_EQ(Text(CFDictionaryGetValue(content, CFSTR("key"))), "value");
  CFRef<CFDataRef> raw = CFRef<CFDataRef>(static_cast<CFDataRef>(CFDictionaryGetValue(content, CFSTR("raw"))));
  ASSERT_TRUE(raw);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(raw)), 3), "abc");
  CFDataRef whole = static_cast<CFDataRef>(CFDictionaryGetValue(content, CFSTR("--content--")));
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(CFDataGetLength(whole), static_cast<CFIndex>(body.size()));

  // The raw bytes stay valid after the message and its dictionary are gone.
  p.message = nullptr;
  content = nullptr;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(raw)), 3), "abc");
}

TEST(HTTPMessage, PackedBodiesWithBadLengthsGiveNoContent) {
  const std::string plist = "<plist version=\"1.0\"><dict/></plist>";
  const std::string bodies[] = {
      std::string("\0\0", 2),
      std::string("\0\0\0\x09", 4) + "abc",                     // raw length past the end
      std::string("\0\0\0\x03", 4) + "abc" + std::string("\0\0", 2),  // no room for P
      std::string("\0\0\0\x00", 4) + std::string("\0\0\x10\0", 4) + plist,  // P past the end
      std::string("\xFF\xFF\xFF\xFF", 4) + "abcd",
  };
  for (const std::string& body : bodies) {
    Parsed p(WithBody("HTTP/1.1 200 OK", "packed/packed", body), kHTTPMessageResponse);
    ASSERT_EQ(p.status, 0);
    EXPECT_EQ(p.message->GetResponse(), nullptr);
    EXPECT_EQ(p.message->GetBaseResponse(), nullptr);
  }
}

TEST(HTTPMessage, PackedBodyWithAnExpandingListIsRefusedWithinBounds) {
  // 1 MB of property list that its reading with mutable containers would make into 255
  // million arrays.
  const std::string plist = VelmTest::SharedEmptyArraysList(999683);
  Parsed p(WithBody("GET /server?cmd=message HTTP/1.1", "packed/packed", Packed("abc", plist)), kHTTPMessageRequest);
  ASSERT_EQ(p.status, 0);
  ASSERT_TRUE(VelmTest::ResetPeak());
  const long before = VelmTest::PeakKiB();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(p.message->GetResponse(), nullptr);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (VelmTest::ResidentGrowthChecked()) {
    EXPECT_LT(VelmTest::PeakKiB() - before, 64 * 1024);
  }
  // A bound on the work, far above what it takes even with the sanitizers.
  EXPECT_LT(seconds, 10.0);
  ASSERT_NE(p.message->GetParseError(), nullptr);
  EXPECT_NE(Text(p.message->GetParseError()).find("expand"), std::string::npos) << Text(p.message->GetParseError());
}

TEST(HTTPMessage, BodiesThatAreNotDictionariesGiveNoContent) {
  const char* bodies[] = {"not a property list", "<plist version=\"1.0\"><array/></plist>"};
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    Parsed p(WithBody("HTTP/1.1 200 OK", "text/xml", body), kHTTPMessageResponse);
    ASSERT_EQ(p.status, 0);
    EXPECT_EQ(p.message->GetResponse(), nullptr);
    EXPECT_NE(p.message->GetParseError(), nullptr);
    EXPECT_EQ(p.message->GetBaseResponse(), nullptr);
  }
}

TEST(HTTPMessage, BaseResponseIsMadeOnceFromTheBody) {
  CBaseResponse response;
  response.SetResult(-6969);
  response.SetConnectionID(CFSTR("connection-id-4"));
  Message sent = Message::Adopt(new CHTTPMessage());
  sent->SetContent(response);
  Parsed p(Written(sent.get()), kHTTPMessageResponse);
  ASSERT_EQ(p.status, 0);
  CBaseResponse* record = p.message->GetBaseResponse();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record, p.message->GetBaseResponse());
  EXPECT_EQ(record->GetResult(), -6969);
  EXPECT_EQ(Text(record->GetConnectionID()), "connection-id-4");
}

TEST(HTTPMessage, MessageWithRawBytesIsSentPacked) {
  CoreRef<CBaseMsg> msg = CoreRef<CBaseMsg>::Adopt(new CBaseMsg(CFSTR("update")));
  msg->SetRawContent(Bytes(std::string("\0\x01\x02\x03", 4)));
  msg->SetField(CFSTR("count"), 5);
  Message m = Message::Adopt(new CHTTPMessage(nullptr, CFSTR("server"), CFSTR("message")));
  m->SetContent(msg.get());
  Parsed p(Written(m.get()), kHTTPMessageRequest);
  ASSERT_EQ(p.status, 0);
  EXPECT_EQ(Text(p.message->GetContentType()), "packed/packed");
  CFDictionaryRef content = p.message->GetResponse();
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(Text(CFDictionaryGetValue(content, kParamMsgName)), "update");
  CFDataRef raw = static_cast<CFDataRef>(CFDictionaryGetValue(content, CFSTR("raw")));
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(CFDataGetLength(raw), 4);

  // The flat interface wraps a dictionary with a "raw" entry the same way.
  __VelmHttpMessage* flat = VelmHttpMessageCreateRequest(CFSTR("server"), CFSTR("message"));
  VelmHttpMessageSetContent(flat, content);
  Parsed q(Written(flat), kHTTPMessageRequest);
  VelmHttpMessageRelease(flat);
  EXPECT_EQ(Text(VelmHttpMessageGetRawContentType(q.message.get())), "packed/packed");
  CFDictionaryRef again = VelmHttpMessageGetContent(q.message.get());
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(CFEqual(CFDictionaryGetValue(again, CFSTR("raw")), raw));
}

TEST(HTTPMessage, VerbAndObjectComeFromTheSplitPath) {
  struct Case {
    const char* path;
    int result;
    const char* verb;
    const char* object;
  } cases[] = {{"server/connect", 0, "connect", "server"}, {"a/b/c", 0, "b", "a"}, {"server", -1, nullptr, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Message m = Message::Adopt(new CHTTPMessage(kHTTPMessageRequest));
    m->SetUri(Str(c.path));
    CFStringRef verb = CFSTR("x"), object = CFSTR("x");
    EXPECT_EQ(m->GetVerbAndObject(verb, object), c.result);
    if (c.verb == nullptr) {
      EXPECT_EQ(verb, nullptr);
      EXPECT_EQ(object, nullptr);
    } else {
      EXPECT_EQ(Text(verb), c.verb);
      EXPECT_EQ(Text(object), c.object);
    }
  }
}

TEST(HTTPMessage, ReadLineScansAMemoryBuffer) {
  const std::string buffer = "first\r\n\r\nsecond\r\nrest";
  size_t position = 0;
  const size_t end = buffer.size();
  char* line = CHTTPMessage::ReadLine(buffer.data(), position, end);
  ASSERT_NE(line, nullptr);
  EXPECT_STREQ(line, "first");
  std::free(line);
  EXPECT_EQ(position, 7u);
  EXPECT_EQ(CHTTPMessage::ReadLine(buffer.data(), position, end), nullptr);  // the empty line
  EXPECT_EQ(position, 9u);
  line = CHTTPMessage::ReadLine(buffer.data(), position, end);
  ASSERT_NE(line, nullptr);
  EXPECT_STREQ(line, "second");
  std::free(line);
  EXPECT_EQ(CHTTPMessage::ReadLine(buffer.data(), position, end), nullptr);  // no line end
  EXPECT_EQ(position, end);
}

TEST(HTTPMessage, ResponsesGoToTheStreamTheRequestCameFrom) {
  __VelmSocket* listener = VelmSocketCreate();
  VelmSocketSetAddressLoopback(listener, 0);
  ASSERT_EQ(VelmSocketListen(listener, 0, 1), 0);
  __VelmSocket* clientSocket = VelmSocketCreate();
  VelmSocketSetAddressLoopback(clientSocket, VelmSocketGetPort(listener));
  CoreRef<CBaseStream> client = CoreRef<CBaseStream>::Adopt(VelmStreamCreateForSocket(clientSocket));
  VelmSocketRelease(clientSocket);
  ASSERT_EQ(VelmStreamOpen(client.get()), 0);
  __VelmSocket* accepted = nullptr;
  ASSERT_EQ(VelmSocketAccept(listener, &accepted), 0);
  CoreRef<CBaseStream> server = CoreRef<CBaseStream>::Adopt(VelmStreamCreateForSocket(accepted));
  VelmSocketRelease(accepted);
  VelmSocketRelease(listener);

  for (int round = 0; round < 2; ++round) {
    Message request = Message::Adopt(new CHTTPMessage(nullptr, CFSTR("query"), CFSTR("status")));
    request->SetContentString(CFSTR("payload"), CFSTR("p"));
    ASSERT_EQ(request->Write(client.get()), 0);

    Message received = Message::Adopt(new CHTTPMessage(kHTTPMessageRequest));
    ASSERT_EQ(received->Read(server.get()), 0);
    EXPECT_EQ(Text(CFDictionaryGetValue(received->GetResponse(), CFSTR("payload"))), "p");
    CBaseResponse answer;
    answer.SetResult(round);
    ASSERT_EQ(received->SendResponse(answer), 0);

    Message reply = Message::Adopt(new CHTTPMessage(kHTTPMessageResponse));
    ASSERT_EQ(reply->Read(client.get()), 0);
    ASSERT_NE(reply->GetBaseResponse(), nullptr);
    EXPECT_EQ(reply->GetBaseResponse()->GetResult(), round);
  }
  // Without a stream nothing can be sent.
  Message orphan = Message::Adopt(new CHTTPMessage(kHTTPMessageRequest));
  CBaseResponse answer;
  EXPECT_EQ(orphan->SendResponse(answer), -1);
}

// ---------------------------------------------------------------- what a message holds

// A budget without bound for one message, and the message read from wire against it.
struct Budgeted {
  explicit Budgeted(const std::string& wire, UInt64 ceiling = UInt64{1} << 40)
      : budget(std::make_shared<CHTTPBodyBudget>(ceiling)),
        stream(CoreRef<CBaseStream>::Adopt(VelmStreamCreateForData(Bytes(wire)))),
        message(Message::Adopt(new CHTTPMessage(kHTTPMessageRequest))) {
    VelmStreamOpen(stream.get());
    message->SetBodyBudget(budget);
    status = message->Read(stream.get());
  }
  std::shared_ptr<CHTTPBodyBudget> budget;
  CoreRef<CBaseStream> stream;
  Message message;
  VelmErrorStatus status = 0;
};

std::string Query(size_t count, const std::string& pair) {
  std::string query;
  for (size_t i = 0; i < count; ++i) query += (i == 0 ? "" : "&") + pair;
  return query;
}

TEST(HTTPMessage, AStartLineIsChargedToTheBudgetBeyondItsFreeBytes) {
  const std::string longValue(256 << 10, 'v');
  struct Case {
    const char* name;
    std::string query;
    size_t parameters;
  } cases[] = {
      {"short", "cmd=connect&api-version=3", 2},
      {"one long value", "v=" + longValue, 1},
      {"many parameters", Query(CHTTPMessage::kMaxParameters, "a=1"), CHTTPMessage::kMaxParameters},
      {"many long parameters", Query(CHTTPMessage::kMaxParameters, "name=" + std::string(200, 'x')),
       CHTTPMessage::kMaxParameters},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string startLine = "GET /p?" + c.query + " HTTP/1.1";
    const UInt64 held = CHTTPMessage::kHeadBytesPerLineByte * startLine.size() + CHTTPMessage::kParameterBytes * c.parameters;
    const UInt64 charged = held > CHTTPMessage::kFreeHeadBytes ? held - CHTTPMessage::kFreeHeadBytes : 0;
    {
      Budgeted read(startLine + "\r\n\r\n");
      ASSERT_EQ(read.status, 0);
      EXPECT_EQ(read.budget->GetInUse(), charged);
      EXPECT_EQ(read.message->GetBytesTaken(), charged);
      EXPECT_EQ(read.message->GetRefusal(), HTTPRefusal::kNone);
      EXPECT_NE(CFDictionaryGetCount(read.message->GetParams()), 0);
      // Given back with the message.
      std::shared_ptr<CHTTPBodyBudget> budget = read.budget;
      read.message = nullptr;
      EXPECT_EQ(budget->GetInUse(), 0u);
    }
    if (charged == 0) continue;
    // A budget a byte short refuses the head: nothing is made of it, its headers are read
    // (for the length of its body), its body is not.
    Budgeted refused(startLine + "\r\nContent-Length: 5\r\n\r\nhello", charged - 1);
    EXPECT_EQ(refused.status, kVelmErrOutOfMemory);
    EXPECT_EQ(refused.message->GetRefusal(), HTTPRefusal::kHead);
    EXPECT_EQ(CFDictionaryGetCount(refused.message->GetParams()), 0);
    EXPECT_EQ(refused.message->GetUri(), nullptr);
    EXPECT_EQ(refused.message->GetContentLength(), 5);
    EXPECT_EQ(refused.message->GetRawContent(), nullptr);
    EXPECT_EQ(refused.budget->GetInUse(), 0u);
  }
}

TEST(HTTPMessage, AStartLineWithTooManyParametersIsRefusedBeforeAnyIsMade) {
  // The attack: a line of the longest kind, all parameters.
  const size_t attack = (CBaseStream::kMaxLineLength - 32) / 4;
  for (size_t count : {static_cast<size_t>(CHTTPMessage::kMaxParameters) + 1, attack}) {
    SCOPED_TRACE(count);
    for (bool budgeted : {true, false}) {
      const std::string wire = "GET /p?" + Query(count, "a=1") + " HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc";
      Budgeted withBudget(wire);
      Parsed without(wire, kHTTPMessageRequest);
      CHTTPMessage& message = budgeted ? *withBudget.message.get() : *without.message.get();
      EXPECT_EQ(budgeted ? withBudget.status : without.status, kVelmErrOutOfMemory);
      EXPECT_EQ(message.GetRefusal(), HTTPRefusal::kParameters);
      EXPECT_EQ(CFDictionaryGetCount(message.GetParams()), 0);
      EXPECT_EQ(message.GetContentLength(), 3);
      EXPECT_EQ(withBudget.budget->GetInUse(), 0u);
    }
  }
  // The most a request may have is read.
  Parsed most("GET /p?" + Query(CHTTPMessage::kMaxParameters, "a=1") + " HTTP/1.1\r\n\r\n", kHTTPMessageRequest);
  ASSERT_EQ(most.status, 0);
  CFRef<CFArrayRef> values = CFRef<CFArrayRef>::Adopt(most.message->GetParamAsArrayCopy(CFSTR("a")));
  EXPECT_EQ(CFArrayGetCount(values), CHTTPMessage::kMaxParameters);
}

std::string Repeated(const std::string& piece, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += piece;
  return out;
}

TEST(HTTPMessage, TheFieldsOfABodyAreChargedToTheBudget) {
  const std::string dicts = "<dict><key>list</key><array>" + Repeated("<dict/>", 20000) + "</array></dict>";
  const std::string strings = "<dict><key>list</key><array>" + Repeated("<string>a</string>", 20000) + "</array></dict>";
  struct Case {
    const char* name;
    std::string contentType;
    std::string body;
  } cases[] = {
      {"empty dictionaries", "text/xml; charset=UTF8", dicts},
      {"strings", "text/xml; charset=UTF8", strings},
      {"packed", "packed/packed", Packed(std::string(100000, 'r'), dicts)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string wire = WithBody("GET /p HTTP/1.1", c.contentType, c.body);
    UInt64 fieldBytes = 0;
    {
      Budgeted read(wire);
      ASSERT_EQ(read.status, 0);
      EXPECT_EQ(read.budget->GetInUse(), c.body.size());
      ASSERT_NE(read.message->GetResponse(), nullptr);
      fieldBytes = read.budget->GetInUse() - c.body.size();
      // At least a pointer for every element of the list, and once only.
      EXPECT_GT(fieldBytes, 20000u * sizeof(void*));
      ASSERT_NE(read.message->GetResponse(), nullptr);
      EXPECT_EQ(read.budget->GetInUse(), c.body.size() + fieldBytes);
      EXPECT_EQ(read.message->GetBytesTaken(), c.body.size() + fieldBytes);
      std::shared_ptr<CHTTPBodyBudget> budget = read.budget;
      read.message = nullptr;
      EXPECT_EQ(budget->GetInUse(), 0u);
    }
    // Room for the body and not for its fields: no fields, the refusal, and what was taken
    // for them back.
    Budgeted tight(wire, c.body.size() + fieldBytes / 2);
    ASSERT_EQ(tight.status, 0);
    EXPECT_EQ(tight.message->GetResponse(), nullptr);
    EXPECT_EQ(tight.message->GetRefusal(), HTTPRefusal::kFields);
    EXPECT_NE(Text(tight.message->GetParseError()).find("body budget"), std::string::npos);
    EXPECT_EQ(tight.budget->GetInUse(), c.body.size());
    EXPECT_EQ(tight.message->GetBaseResponse(), nullptr);
  }
}

namespace {

std::string Serialised(CFPropertyListRef list, CFPropertyListFormat format) {
  CFRef<CFDataRef> data = CFRef<CFDataRef>::Adopt(CFPropertyListCreateData(nullptr, list, format, 0, nullptr));
  return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), static_cast<size_t>(CFDataGetLength(data)));
}

}  // namespace

TEST(HTTPMessage, ABinaryListIsChargedWhatItsReaderMakes) {
  CFRef<CFMutableDictionaryRef> fields = CFRef<CFMutableDictionaryRef>::Adopt(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  CFDictionarySetValue(fields, CFSTR("k"), CFSTR("v"));
  const std::string body = Serialised(fields, kCFPropertyListBinaryFormat_v1_0);
  const std::string wire = WithBody("GET /p HTTP/1.1", "text/xml", body);
  Budgeted roomy(wire);
  ASSERT_NE(roomy.message->GetResponse(), nullptr);
  EXPECT_EQ(Text(CFDictionaryGetValue(roomy.message->GetResponse(), CFSTR("k"))), "v");
  const UInt64 fieldBytes = roomy.budget->GetInUse() - body.size();
  EXPECT_GT(fieldBytes, 0u);
  EXPECT_LT(fieldBytes, UInt64{4} << 10);
  Budgeted tight(wire, body.size() + fieldBytes / 2);
  EXPECT_EQ(tight.message->GetResponse(), nullptr);
  EXPECT_EQ(tight.message->GetRefusal(), HTTPRefusal::kFields);
  EXPECT_EQ(tight.budget->GetInUse(), body.size());

  // 150,000 strings, 3.5 MB in binary form: within a user's share as in XML, and charged
  // about as much.
  std::vector<CFRef<CFStringRef>> strings;
  std::vector<const void*> items;
  for (int i = 0; i < 150000; ++i) {
    strings.push_back(CFRef<CFStringRef>::Adopt(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("item number %d"), i)));
    items.push_back(strings.back().get());
  }
  CFRef<CFArrayRef> array = CFRef<CFArrayRef>::Adopt(
      CFArrayCreate(nullptr, items.data(), static_cast<CFIndex>(items.size()), &kCFTypeArrayCallBacks));
  CFDictionarySetValue(fields, CFSTR("items"), array.get());
  UInt64 charged[2] = {};
  for (CFPropertyListFormat format : {kCFPropertyListXMLFormat_v1_0, kCFPropertyListBinaryFormat_v1_0}) {
    const std::string large = Serialised(fields, format);
    Budgeted read(WithBody("GET /p HTTP/1.1", "text/xml", large), UInt64{128} << 20);
    ASSERT_NE(read.message->GetResponse(), nullptr) << format;
    EXPECT_TRUE(CFEqual(read.message->GetResponse(), fields.get())) << format;
    charged[format == kCFPropertyListBinaryFormat_v1_0] = read.budget->GetInUse() - large.size();
  }
  EXPECT_LE(charged[1], charged[0] + charged[0] / 4);
}

// The reasons a body holds no fields reach the message whole: a name quoted from the body is
// cut where a character starts, so the reason is text; and a budget's refusal reads alike
// from either reader.
TEST(HTTPMessage, ParseErrorsAreTextAndTheBudgetsReasonIsOne) {
  const std::string cutInAnAccent = std::string(63, 'n') + "\xC3\xA9" + "n";
  struct Case {
    const char* name;
    std::string body;
    const char* reason;
  } cases[] = {
      {"a key without a value", "<dict><key>" + cutInAnAccent + "</key></dict>", "has no value"},
      {"an encoding", "<?xml version=\"1.0\" encoding=\"" + cutInAnAccent + "\"?><dict/>", "Unsupported encoding"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Budgeted read(WithBody("GET /p HTTP/1.1", "text/xml", c.body));
    ASSERT_EQ(read.status, 0);
    EXPECT_EQ(read.message->GetResponse(), nullptr);
    const std::string reason = Text(read.message->GetParseError());
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    EXPECT_NE(reason.find(std::string(63, 'n')), std::string::npos) << reason;
  }
  // A list the budget does not hold, in either form.
  CFRef<CFMutableDictionaryRef> fields = CFRef<CFMutableDictionaryRef>::Adopt(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  CFDictionarySetValue(fields, CFSTR("k"), CFSTR("some value"));
  const std::string xml = XmlOf(fields);
  CFRef<CFDataRef> binary = CFRef<CFDataRef>::Adopt(
      CFPropertyListCreateData(nullptr, fields, kCFPropertyListBinaryFormat_v1_0, 0, nullptr));
  struct Tiny final : cf::PropertyListXMLReader::Budget {
    bool Take(uint64_t bytes) override { return bytes <= 8; }
  } tiny;
  std::string xmlWhy, binaryWhy;
  CFRef<CFPropertyListRef> none = CFRef<CFPropertyListRef>::Adopt(cf::PropertyListXMLReader::Read(
      reinterpret_cast<const UInt8*>(xml.data()), xml.size(), kCFPropertyListImmutable, &xmlWhy, &tiny));
  EXPECT_FALSE(none);
  none.reset(cf::PropertyListBinaryReader::Read(CFDataGetBytePtr(binary), static_cast<size_t>(CFDataGetLength(binary)),
                                                kCFPropertyListImmutable, &binaryWhy, &tiny));
  EXPECT_FALSE(none);
  EXPECT_EQ(xmlWhy, cf::PropertyListXMLReader::Budget::kRefusal);
  EXPECT_EQ(binaryWhy, cf::PropertyListXMLReader::Budget::kRefusal);
}

TEST(HTTPMessage, WhichBodiesHoldFields) {
  struct Case {
    const char* contentType;  // null: none
    bool fields;
  } cases[] = {
      {nullptr, true},           {"text/xml; charset=UTF8", true}, {"packed/packed", true},
      {"application/octet-stream", false}, {"application/json", false},     {"text/html", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contentType ? c.contentType : "none");
    const std::string head = std::string("GET /p HTTP/1.1\r\n") +
                             (c.contentType ? std::string("Content-Type: ") + c.contentType + "\r\n" : "");
    Parsed with(head + "Content-Length: 2\r\n\r\nab", kHTTPMessageRequest);
    EXPECT_EQ(with.message->HasFieldsBody(), c.fields);
    Parsed without(head + "\r\n", kHTTPMessageRequest);
    EXPECT_FALSE(without.message->HasFieldsBody());
  }
}

TEST(HTTPMessage, AnAllocationFailureWhileReadingEndsTheReadAlone) {
  const std::string longValue(200 << 10, 'v');
  std::optional<Budgeted> failing, fine;
  {
    const TestProbeSupport::FailingStep failingStep(TestProbe::Step::kStartLine, "fail", 2);
    failing.emplace("GET /fail?v=" + longValue + " HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc");
    fine.emplace("GET /fine?v=" + longValue + " HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc");
  }
  EXPECT_EQ(failing->status, kVelmErrOutOfMemory);
  EXPECT_EQ(failing->message->GetRefusal(), HTTPRefusal::kNone);
  EXPECT_EQ(fine->status, 0);
  EXPECT_EQ(CFDataGetLength(fine->message->GetRawContent()), 3);
  // What the failed read took goes back with its message.
  EXPECT_GT(failing->budget->GetInUse(), 0u);
  std::shared_ptr<CHTTPBodyBudget> budget = failing->budget;
  failing->message = nullptr;
  EXPECT_EQ(budget->GetInUse(), 0u);
}

// What reading a message held on this thread at its peak, and in how many allocations,
// against what it took from its budget at its peak (the sanitizers' allocation hooks; not
// measured without them).
struct Measured {
  Measured(const std::string& wire, HTTPMessageType type, UInt64 ceiling = UInt64{1} << 40)
      : budget(std::make_shared<CHTTPBodyBudget>(ceiling)),
        stream(CoreRef<CBaseStream>::Adopt(VelmStreamCreateForData(Bytes(wire)))),
        message(Message::Adopt(new CHTTPMessage(type))) {
    VelmStreamOpen(stream.get());
    message->SetBodyBudget(budget);
    VelmHTTPMessageCheck::HeapMeter meter(budget.get());
    status = message->Read(stream.get());
    figures = meter.Get();
  }
  std::shared_ptr<CHTTPBodyBudget> budget;
  CoreRef<CBaseStream> stream;
  Message message;
  VelmErrorStatus status = 0;
  VelmHTTPMessageCheck::Figures figures;
};

// Hostile start lines make nothing per "=" or per word, hold no more than they are charged
// (beyond the free head bytes), and take a number of allocations that does not grow with
// their length.
TEST(HTTPMessage, HostileStartLinesHoldNoMoreThanTheirCharge) {
  // A line of about length bytes: prefix, then unit repeated, then suffix.
  auto filled = [](size_t length, const std::string& prefix, const std::string& unit, const std::string& suffix) {
    std::string line = prefix;
    while (line.size() + unit.size() + suffix.size() <= length) line += unit;
    return line + suffix;
  };
  struct Case {
    const char* name;
    HTTPMessageType type;
    std::function<std::string(size_t)> line;
    CFIndex parameters;  // stored
  } cases[] = {
      {"one parameter of \"=\"", kHTTPMessageRequest,
       [&](size_t length) { return filled(length, "GET /p?a=", "=", " HTTP/1.1"); }, 0},
      {"pieces of \"=\"", kHTTPMessageRequest,
       [&](size_t length) {
         const std::string piece = filled((length - 32) / CHTTPMessage::kMaxParameters - 1, "a", "=", "");
         return "GET /p?" + piece + Repeated("&" + piece, CHTTPMessage::kMaxParameters - 1) + " HTTP/1.1";
       },
       0},
      {"one-letter words", kHTTPMessageRequest, [&](size_t length) { return filled(length, "GET /p?v=1", " a", ""); }, 1},
      {"escaped UTF-8", kHTTPMessageRequest,
       [&](size_t length) { return filled(length, "GET /p?v=", "%C3%A9", " HTTP/1.1"); }, 1},
      {"a status line of one-letter words", kHTTPMessageResponse,
       [&](size_t length) { return filled(length, "HTTP/1.1 200", " a", ""); }, 0},
  };
  for (const Case& c : cases) {
    for (size_t length : {size_t{100} << 10, size_t{300} << 10, CBaseStream::kMaxLineLength - 64}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(length));
      Measured read(c.line(length) + "\r\n\r\n", c.type);
      ASSERT_EQ(read.status, 0);
      EXPECT_EQ(CFDictionaryGetCount(read.message->GetParams()), c.parameters);
      if (!read.figures.measured) continue;
      EXPECT_LE(read.figures.peakHeap, static_cast<int64_t>(read.figures.peakCharge + CHTTPMessage::kFreeHeadBytes));
      EXPECT_LT(read.figures.allocations, 64u);
    }
  }
}

// The announced length is the body's buffer, taken before it is read: the buffer holds what
// it is charged, in one allocation made when the first bytes arrive, whatever the pieces the
// bytes arrive in.
TEST(HTTPMessage, ABodysBufferIsItsChargedLength) {
  for (size_t length : {size_t{1}, size_t{1000}, size_t{600} << 10, 3 * CHTTPMessage::kBodyPieceSize / 2 + 7,
                        (size_t{2} << 20) + 1}) {
    SCOPED_TRACE(length);
    std::string body(length, 'b');
    body.back() = 'e';
    Measured read("PUT /p HTTP/1.1\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                      std::to_string(length) + "\r\n\r\n" + body,
                  kHTTPMessageRequest);
    ASSERT_EQ(read.status, 0);
    EXPECT_EQ(read.budget->GetInUse(), length);
    CFDataRef content = read.message->GetRawContent();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(content)),
                          static_cast<size_t>(CFDataGetLength(content))),
              body);
    if (!read.figures.measured) continue;
    EXPECT_LE(read.figures.peakHeap, static_cast<int64_t>(length + (16 << 10)));
    EXPECT_LT(read.figures.allocations, 32u);
  }
  // A body announced and not sent has no buffer made for it.
  Measured silent("PUT /p HTTP/1.1\r\nContent-Length: 16777217\r\n\r\n", kHTTPMessageRequest);
  EXPECT_NE(silent.status, 0);
  EXPECT_EQ(silent.message->GetRawContent(), nullptr);
  EXPECT_EQ(silent.budget->GetInUse(), 16777217u);
  if (silent.figures.measured) {
    EXPECT_LT(silent.figures.peakHeap, int64_t{64} << 10);
  }
}

// Header lines are taken from the budget with the head: their buffer as it grows and the
// strings made of their values. What a head holds stays within its charge and its free bytes
// (and a message's own objects); a budget a byte short of its charge refuses it, and the
// refused head holds nothing.
TEST(HTTPMessage, HeaderLinesAreChargedWithTheHead) {
  const std::string kilobytes60(60 << 10, 'h');
  struct Case {
    const char* name;
    std::string startLine;
    std::string headers;
  } cases[] = {
      {"one long line", "GET /p HTTP/1.1", "X-Long: " + kilobytes60 + "\r\n"},
      {"a long host", "GET /p HTTP/1.1", "Host: " + kilobytes60 + "\r\n"},
      {"a host and a type", "GET /p HTTP/1.1",
       "Host: " + std::string(30 << 10, 'h') + "\r\nContent-Type: " + std::string(30 << 10, 't') + "\r\n"},
      {"many lines", "GET /p HTTP/1.1", Repeated("Content-Type: " + std::string(600, 't') + "\r\n", 99)},
      {"after a long start line", "GET /p?v=" + std::string(200 << 10, 'v') + " HTTP/1.1",
       "Host: " + kilobytes60 + "\r\n"},
      {"a long status line", "HTTP/1.1 200 " + std::string(40 << 10, 's'), "Content-Type: " + kilobytes60 + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HTTPMessageType type = c.startLine.rfind("HTTP/", 0) == 0 ? kHTTPMessageResponse : kHTTPMessageRequest;
    const std::string wire = c.startLine + "\r\n" + c.headers + "Content-Length: 3\r\n\r\nabc";
    Measured read(wire, type);
    ASSERT_EQ(read.status, 0);
    const UInt64 charged = read.message->GetBytesTaken() - 3;
    EXPECT_GT(charged, 0u);
    if (read.figures.measured) {
      EXPECT_LE(read.figures.peakHeap,
                static_cast<int64_t>(read.figures.peakCharge + CHTTPMessage::kFreeHeadBytes + (16 << 10)));
    }
    Measured refused(wire, type, charged - 1);
    EXPECT_EQ(refused.status, kVelmErrOutOfMemory);
    EXPECT_EQ(refused.message->GetRefusal(), HTTPRefusal::kHead);
    EXPECT_EQ(refused.message->GetHost(), nullptr);
    EXPECT_EQ(refused.message->GetRawContent(), nullptr);
    EXPECT_EQ(refused.budget->GetInUse(), 0u);
  }
}

// An allocation failure for a body's buffer fails the read with 1002, keeps no body, and the
// budget is whole again with the message.
TEST(HTTPMessage, ABodyThatCannotBeAllocatedFailsTheRead) {
  const TestProbeSupport::FailingStep failingStep(TestProbe::Step::kBodyBuffer, "fail", 2);
  for (const char* type : {"application/octet-stream", "text/xml"}) {
    SCOPED_TRACE(type);
    const std::string headers = std::string(" HTTP/1.1\r\nContent-Type: ") + type + "\r\nContent-Length: ";
    Budgeted failing("PUT /fail" + headers + "25165824\r\n\r\n" + std::string(16 << 20, 'b'));
    EXPECT_EQ(failing.status, kVelmErrOutOfMemory);
    EXPECT_EQ(failing.message->GetRefusal(), HTTPRefusal::kNone);
    EXPECT_EQ(failing.message->GetRawContent(), nullptr);
    EXPECT_EQ(failing.message->GetResponse(), nullptr);
    std::shared_ptr<CHTTPBodyBudget> budget = failing.budget;
    failing.message = nullptr;
    EXPECT_EQ(budget->GetInUse(), 0u);
    // Another request is read whole.
    Budgeted fine("PUT /fine" + headers + "25165823\r\n\r\n" + std::string(25165823, 'b'));
    ASSERT_EQ(fine.status, 0);
    EXPECT_EQ(CFDataGetLength(fine.message->GetRawContent()), 25165823);
  }
}

// A start line is taken from the budget while it arrives, before it ends: all its buffer
// holds while it grows, beyond the free head bytes. One that does not fit is refused as it
// arrives; the rest of it is dropped unkept, and its headers are still read.
TEST(HTTPMessage, AStartLineIsChargedAsItArrives) {
  const std::string arriving = "GET /p?v=" + std::string(300000 - 9, 'v');  // no end yet
  for (HTTPMessageType type : {kHTTPMessageRequest, kHTTPMessageResponse}) {
    SCOPED_TRACE(type);
    Measured read(arriving, type);
    EXPECT_EQ(read.status, 1007);  // the stream ended within the line
    // Grown from 256 KiB to 512 KiB: both held at once.
    const UInt64 charged = (UInt64{256} << 10) + (UInt64{512} << 10) - CHTTPMessage::kFreeHeadBytes;
    EXPECT_EQ(read.budget->GetInUse(), charged);
    EXPECT_EQ(read.message->GetBytesTaken(), charged);
    if (read.figures.measured) {
      EXPECT_LE(read.figures.peakHeap, static_cast<int64_t>(charged + CHTTPMessage::kFreeHeadBytes));
    }
    std::shared_ptr<CHTTPBodyBudget> budget = read.budget;
    read.message = nullptr;
    EXPECT_EQ(budget->GetInUse(), 0u);
  }
  // A budget without room for the line's next growth.
  for (HTTPMessageType type : {kHTTPMessageRequest, kHTTPMessageResponse}) {
    SCOPED_TRACE(type);
    const std::string line = type == kHTTPMessageRequest ? "GET /p?v=" + std::string(300000, 'v') + " HTTP/1.1"
                                                         : "HTTP/1.1 200 " + std::string(300000, 'v');
    Measured refused(line + "\r\nContent-Length: 5\r\n\r\nhello", type, 100000);
    EXPECT_EQ(refused.status, kVelmErrOutOfMemory);
    EXPECT_EQ(refused.message->GetRefusal(), HTTPRefusal::kHead);
    EXPECT_EQ(refused.message->GetUri(), nullptr);
    EXPECT_EQ(CFDictionaryGetCount(refused.message->GetParams()), 0);
    EXPECT_EQ(refused.message->GetContentLength(), 5);
    EXPECT_EQ(refused.message->GetRawContent(), nullptr);
    EXPECT_EQ(refused.budget->GetInUse(), 0u);
    if (refused.figures.measured) {
      EXPECT_LT(refused.figures.peakHeap, int64_t{256} << 10);
    }
  }
  // A line past the longest one is 1006 however it is charged.
  Measured tooLong("GET /p?v=" + std::string(CBaseStream::kMaxLineLength, 'v') + " HTTP/1.1\r\n\r\n",
                   kHTTPMessageRequest, 1000);
  EXPECT_EQ(tooLong.status, kVelmErrCorruptData);
}

// What a message took stays with the budget it was taken from: a budget set after a read
// holds what is taken later (the fields, the next read), and each gets back its own.
TEST(HTTPMessage, ABudgetSetAfterAReadGetsBackOnlyWhatItGave) {
  const std::string value(100 << 10, 'v');
  const std::string body = "<dict><key>list</key><array>" + Repeated("<dict/>", 20000) + "</array></dict>";
  const std::string wire = WithBody("GET /p?v=" + value + " HTTP/1.1", "text/xml", body);
  Budgeted read(wire);
  ASSERT_EQ(read.status, 0);
  const UInt64 headAndBody = read.budget->GetInUse();
  EXPECT_GT(headAndBody, body.size());
  auto later = std::make_shared<CHTTPBodyBudget>(UInt64{1} << 40);
  read.message->SetBodyBudget(later);
  ASSERT_NE(read.message->GetResponse(), nullptr);
  EXPECT_EQ(read.budget->GetInUse(), headAndBody);
  const UInt64 fields = later->GetInUse();
  EXPECT_GT(fields, 0u);
  EXPECT_EQ(read.message->GetBytesTaken(), headAndBody + fields);
  // Read again: the earlier head, body and fields go back to their budgets, the new head and
  // body come from the later.
  CoreRef<CBaseStream> again = CoreRef<CBaseStream>::Adopt(VelmStreamCreateForData(Bytes(wire)));
  VelmStreamOpen(again.get());
  ASSERT_EQ(read.message->Read(again.get()), 0);
  EXPECT_EQ(read.budget->GetInUse(), 0u);
  EXPECT_EQ(later->GetInUse(), headAndBody);
  read.message = nullptr;
  EXPECT_EQ(later->GetInUse(), 0u);
}

// A message read again is the message read last, as a new object reads it: nothing of the
// earlier one stays, whatever was made of it (fields, record), and the budget holds what the
// later one takes alone.
TEST(HTTPMessage, AMessageReadAgainStartsEmpty) {
  const std::string megabyte(1 << 20, 'm');
  const std::string fields = "<dict><key>first</key><string>1</string></dict>";
  struct Case {
    const char* name;
    std::string first;
    std::string second;
  } cases[] = {
      {"bodiless after a body", WithBody("PUT /a?x=1 HTTP/1.1", "text/xml", fields), "GET /b HTTP/1.1\r\n\r\n"},
      {"Content-Length: 0 after a 1 MiB body", WithBody("PUT /a HTTP/1.1", "application/octet-stream", megabyte),
       "PUT /b HTTP/1.1\r\nContent-Length: 0\r\n\r\n"},
      {"parameters not merged", "GET /p?a=1&b=2&a=5 HTTP/1.1\r\n\r\n", "GET /p?a=3 HTTP/1.1\r\n\r\n"},
      {"fields not kept", WithBody("GET /p HTTP/1.1", "text/xml", fields),
       WithBody("GET /q HTTP/1.1", "text/xml", "<dict><key>second</key><string>2</string></dict>")},
      {"headers not kept",
       "GET /p HTTP/1.1\r\nHost: here\r\nContent-Type: packed/packed\r\nTransfer-encoding: chunked\r\n\r\n",
       "GET /q HTTP/1.1\r\nContent-Length: 7\r\n\r\n<dict/>"},
      {"a refusal not kept", "GET /p?" + Query(CHTTPMessage::kMaxParameters + 1, "a=1") + " HTTP/1.1\r\n\r\n",
       "GET /p?b=1 HTTP/1.1\r\n\r\n"},
      {"a long head's charge not kept", "GET /p?v=" + std::string(300 << 10, 'v') + " HTTP/1.1\r\n\r\n",
       "GET /p?v=1 HTTP/1.1\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Budgeted again(c.first);
    (void)again.message->GetResponse();
    (void)again.message->GetBaseResponse();
    CoreRef<CBaseStream> second = CoreRef<CBaseStream>::Adopt(VelmStreamCreateForData(Bytes(c.second)));
    VelmStreamOpen(second.get());
    const VelmErrorStatus status = again.message->Read(second.get());
    Budgeted fresh(c.second);
    ASSERT_EQ(status, fresh.status);
    CHTTPMessage& read = *again.message.get();
    CHTTPMessage& expected = *fresh.message.get();
    auto same = [](CFTypeRef a, CFTypeRef b) { return a == b || (a != nullptr && b != nullptr && CFEqual(a, b)); };
    EXPECT_TRUE(same(read.GetMethod(), expected.GetMethod()));
    EXPECT_TRUE(same(read.GetUri(), expected.GetUri())) << Text(read.GetUri());
    EXPECT_TRUE(same(read.GetParams(), expected.GetParams()));
    EXPECT_TRUE(same(read.GetHost(), expected.GetHost()));
    EXPECT_TRUE(same(read.GetContentType(), expected.GetContentType()));
    EXPECT_EQ(read.IsChunked(), expected.IsChunked());
    EXPECT_EQ(read.GetContentLength(), expected.GetContentLength());
    EXPECT_TRUE(same(read.GetRawContent(), expected.GetRawContent()));
    EXPECT_EQ(read.GetRefusal(), expected.GetRefusal());
    EXPECT_EQ(again.budget->GetInUse(), fresh.budget->GetInUse());
    EXPECT_TRUE(same(read.GetResponse(), expected.GetResponse()));
    EXPECT_TRUE(same(read.GetParseError(), expected.GetParseError()));
    EXPECT_EQ(read.GetBaseResponse() == nullptr, expected.GetBaseResponse() == nullptr);
    EXPECT_EQ(again.budget->GetInUse(), fresh.budget->GetInUse());
    EXPECT_EQ(read.GetBytesTaken(), expected.GetBytesTaken());
  }
}

namespace {

// A request read against the budget whose answers go to out (opened here); null when it
// cannot be read.
Message RequestAnsweredTo(CBaseStreamMemory* out, std::shared_ptr<CHTTPBodyBudget> budget) {
  CoreRef<CBaseStreamMemory> wire =
      CoreRef<CBaseStreamMemory>::Adopt(new CBaseStreamMemory(Bytes("GET /p HTTP/1.1\r\n\r\n")));
  wire->Open();
  Message request = Message::Adopt(new CHTTPMessage(kHTTPMessageRequest));
  request->SetBodyBudget(std::move(budget));
  if (request->Read(wire.get()) != 0) return Message();
  out->Open();
  request->SetStream(out);
  return request;
}

}  // namespace

// An answer to a request read against a budget takes from it what writing it makes (the body
// made from its fields, and the block written) beyond the free answer bytes while it is
// written; one that does not fit is not written, and nothing more is answered to that
// request. Short answers cost nothing.
TEST(HTTPMessage, AnswersAreChargedToTheRequestsBudgetWhileWritten) {
  CFRef<CFMutableArrayRef> items =
      CFRef<CFMutableArrayRef>::Adopt(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
  for (int i = 0; i < 20000; ++i) CFArrayAppendValue(items, CFSTR("an item of the answer"));
  struct Case {
    const char* name;
    bool large;
    bool fits;
  } cases[] = {{"short", false, false}, {"large, fitting", true, true}, {"large, not fitting", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // What the request holds, then the answer on the stream it came from.
    auto budget = std::make_shared<CHTTPBodyBudget>(c.fits ? UInt64{1} << 30 : 100000);
    CoreRef<CBaseStreamMemory> out = CoreRef<CBaseStreamMemory>::Adopt(new CBaseStreamMemory());
    Message request = RequestAnsweredTo(out.get(), budget);
    ASSERT_TRUE(request);
    Message answer = Message::Adopt(new CHTTPMessage(kHTTPMessageResponse));
    answer->SetContentValue(CFSTR("items"), c.large ? static_cast<CFTypeRef>(items.get()) : CFSTR("few"));
    const VelmErrorStatus status = request->SendResponse(*answer.get());
    const CFIndex written = CFDataGetLength(out->GetData());
    if (!c.large || c.fits) {
      EXPECT_EQ(status, 0);
      EXPECT_GT(written, 0);
      EXPECT_EQ(request->GetRefusal(), HTTPRefusal::kNone);
    } else {
      EXPECT_EQ(status, kVelmErrOutOfMemory);
      EXPECT_EQ(written, 0);
      EXPECT_EQ(request->GetRefusal(), HTTPRefusal::kAnswer);
      // Nothing more is answered.
      CBaseResponse record;
      EXPECT_EQ(request->SendResponse(record), kVelmErrOutOfMemory);
      EXPECT_EQ(CFDataGetLength(out->GetData()), 0);
    }
    EXPECT_EQ(budget->GetInUse(), 0u);
  }
}

// The memory that long answers leave in the allocator goes back to the system at most once a
// period, however many are written, and the last answer's memory goes back too: a trim
// begins after it (at once, or when the period ends); then no more are made.
TEST(HTTPMessage, LongAnswersGiveTheirMemoryBackOnceAPeriod) {
  using Clock = CBaseMemoryTrim::Clock;
  constexpr int kAnswers = 32;
  const std::vector<UInt8> bytes(size_t{1} << 20, 0x5A);  // a long answer
  CFRef<CFDataRef> document =
      CFRef<CFDataRef>::Adopt(CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size())));
  // A quiet period first: earlier trims are over.
  CBaseMemoryTrim::Ask();
  std::this_thread::sleep_for(2 * CBaseMemoryTrim::kPeriod);
  const unsigned long before = CBaseMemoryTrim::GetCount();
  auto budget = std::make_shared<CHTTPBodyBudget>(UInt64{1} << 30);
  const Clock::time_point start = Clock::now();
  Clock::time_point last{};
  for (int i = 0; i < kAnswers; ++i) {
    CoreRef<CBaseStreamMemory> out = CoreRef<CBaseStreamMemory>::Adopt(new CBaseStreamMemory());
    Message request = RequestAnsweredTo(out.get(), budget);
    ASSERT_TRUE(request);
    Message answer = Message::Adopt(new CHTTPMessage(kHTTPMessageResponse));
    answer->SetContent(CFSTR("application/octet-stream"), document.get());
    last = Clock::now();
    ASSERT_EQ(request->SendResponse(*answer.get()), 0) << i;
    ASSERT_GE(CFDataGetLength(out->GetData()), static_cast<CFIndex>(bytes.size())) << i;
  }
  // The first at once, then one a period at most.
  const auto periods = static_cast<unsigned long>((Clock::now() - start) / CBaseMemoryTrim::kPeriod);
  EXPECT_LE(CBaseMemoryTrim::GetCount() - before, 2 + periods);
  const Clock::time_point end = Clock::now() + 20 * CBaseMemoryTrim::kPeriod;
  while (!(CBaseMemoryTrim::GetLastTrim() >= last && CBaseMemoryTrim::GetCount() > before) && Clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(2 * CBaseMemoryTrim::kPeriod);
  EXPECT_GE(CBaseMemoryTrim::GetLastTrim(), last);
  const unsigned long made = CBaseMemoryTrim::GetCount();
  std::this_thread::sleep_for(2 * CBaseMemoryTrim::kPeriod);
  EXPECT_EQ(CBaseMemoryTrim::GetCount(), made);
}

namespace {

// What the items that hold the pool's workers share: in static storage, so that an item
// that outlives its test still finds it.
struct HeldWorkers {
  std::mutex lock;
  std::condition_variable changed;
  bool open = false;
  int started = 0;
  int finished = 0;
};
HeldWorkers gHeldWorkers;

// A pool item: waits until the workers are let go (for two minutes at most).
void HoldWorker(void*) {
  std::unique_lock<std::mutex> locked(gHeldWorkers.lock);
  ++gHeldWorkers.started;
  gHeldWorkers.changed.notify_all();
  gHeldWorkers.changed.wait_for(locked, std::chrono::minutes(2), [] { return gHeldWorkers.open; });
  ++gHeldWorkers.finished;
  gHeldWorkers.changed.notify_all();
}

// While it lives the shared pool has no thread to give: each idle worker runs an item that
// waits, and the worker the next item needs is refused (an allocation failure made where the
// dispatcher starts a worker stands for the system's refusal). End lets the workers go and
// waits until every item it pushed has run.
class PoolWithoutThreads {
 public:
  PoolWithoutThreads() {
    {
      std::lock_guard<std::mutex> locked(gHeldWorkers.lock);
      gHeldWorkers.open = false;
      gHeldWorkers.started = gHeldWorkers.finished = 0;
    }
    fFailing.emplace(TestProbe::Step::kWorkerStart, "", 1 << 30);
    CBaseThreadPool* pool = CBaseThreadPool::GetSharedInstance();
    constexpr int kMostItems = 1000;
    for (int i = 0; i < kMostItems && !pool->IsFailingToMakeThreads(); ++i) {
      if (VelmThreadPoolPush(&HoldWorker, nullptr) != 0) return;
      ++fPushed;
      // Taken by an idle worker, or waiting for the worker the pool cannot make (which says
      // nothing to this wait: it looks again every few milliseconds).
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      std::unique_lock<std::mutex> locked(gHeldWorkers.lock);
      while (gHeldWorkers.started < fPushed && !pool->IsFailingToMakeThreads() &&
             std::chrono::steady_clock::now() < end)
        gHeldWorkers.changed.wait_for(locked, std::chrono::milliseconds(5));
    }
  }
  ~PoolWithoutThreads() { End(); }
  PoolWithoutThreads(const PoolWithoutThreads&) = delete;
  PoolWithoutThreads& operator=(const PoolWithoutThreads&) = delete;

  bool Failing() const { return CBaseThreadPool::GetSharedInstance()->IsFailingToMakeThreads(); }

  // The pool makes threads again; true once every item pushed has run.
  bool End() {
    fFailing.reset();
    std::unique_lock<std::mutex> locked(gHeldWorkers.lock);
    gHeldWorkers.open = true;
    gHeldWorkers.changed.notify_all();
    return gHeldWorkers.changed.wait_for(locked, std::chrono::minutes(1),
                                         [&] { return gHeldWorkers.finished == fPushed; });
  }

 private:
  std::optional<TestProbeSupport::FailingStep> fFailing;
  int fPushed = 0;
};

}  // namespace

// While the pool cannot make a thread, a trim asked within the period of the last one is made
// by the caller at once: none waits for a thread, so none comes later; once the pool makes
// threads again, such a trim is left to a pool job again, made when the period ends.
TEST(CBaseMemoryTrim, WhileThePoolCannotMakeAThreadATrimIsMadeAtOnce) {
  using Clock = CBaseMemoryTrim::Clock;
  constexpr unsigned long kAsks = 3;
  // A quiet period first: earlier trims are over.
  std::this_thread::sleep_for(2 * CBaseMemoryTrim::kPeriod);
  PoolWithoutThreads noThread;
  ASSERT_TRUE(noThread.Failing());
  const unsigned long before = CBaseMemoryTrim::GetCount();
  for (unsigned long i = 1; i <= kAsks; ++i) {
    const Clock::time_point asked = Clock::now();
    CBaseMemoryTrim::Ask();
    EXPECT_EQ(CBaseMemoryTrim::GetCount(), before + i);
    EXPECT_GE(CBaseMemoryTrim::GetLastTrim(), asked);
  }
  ASSERT_TRUE(noThread.End());
  std::this_thread::sleep_for(2 * CBaseMemoryTrim::kPeriod);
  EXPECT_EQ(CBaseMemoryTrim::GetCount(), before + kAsks);

  // The first at once, the second within its period by a pool job.
  CBaseMemoryTrim::Ask();
  EXPECT_EQ(CBaseMemoryTrim::GetCount(), before + kAsks + 1);
  CBaseMemoryTrim::Ask();
  EXPECT_EQ(CBaseMemoryTrim::GetCount(), before + kAsks + 1);
  const Clock::time_point end = Clock::now() + 20 * CBaseMemoryTrim::kPeriod;
  while (CBaseMemoryTrim::GetCount() < before + kAsks + 2 && Clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(CBaseMemoryTrim::GetCount(), before + kAsks + 2);
}

// ---------------------------------------------------------------- the fuzz target's corpus

TEST(HTTPMessage, TheFuzzCorpusPassesTheFuzzTargetsCheck) {
  const std::string folder = VELM_HTTP_MESSAGE_CORPUS;
  DIR* dir = opendir(folder.c_str());
  ASSERT_NE(dir, nullptr) << folder;
  int accepted = 0, notWritten = 0;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    SCOPED_TRACE(entry->d_name);
    const std::string contents = VelmTest::ReadFile(folder + "/" + entry->d_name);
    const auto outcome =
        VelmHTTPMessageCheck::Check(reinterpret_cast<const uint8_t*>(contents.data()), contents.size());
    EXPECT_NE(outcome, VelmHTTPMessageCheck::kBroken);
    accepted += outcome == VelmHTTPMessageCheck::kAccepted;
    notWritten += outcome == VelmHTTPMessageCheck::kNotWritten;
  }
  closedir(dir);
  EXPECT_GE(accepted, 10);   // requests and responses of every kind
  EXPECT_GE(notWritten, 3);  // queries whose escapes make the request line too long
}

}  // namespace
}  // namespace http_message_tests
