// VelmHttpImpl: the request state that the base keeps and hands to the transport.
#include <gtest/gtest.h>

#include <QBuffer>

#include "VelmHttpImpl.h"
#include "VelmHttpImplCurl.h"
#include "VelmHttpPart.h"

namespace {

// Records what run() saw instead of sending anything.
class RecordingImpl : public VelmHttpImpl {
 public:
  void setUrl(const QUrl& url) override { fUrl = url; }
  QUrl url() override { return fUrl; }
  void setHeader(const QString&, const QString&) override {}
  int httpResultCode() override { return 0; }
  QString errorMsg() override { return {}; }
  int error() override { return 0; }
  QByteArray readAllBytes() override { return {}; }
  QString readAllBytesAsString() override { return {}; }
  QString replyHeader(const QString&) override { return {}; }
  bool hasReplyHeader(const QString&) override { return false; }
  // Returns 77 so each test can check that an operation passes run()'s result straight back to its
  // caller.
  int run() override {
    kinds.push_back(fRequestKind);
    bodies.push_back(fRequestBody);
    nextHeaders.push_back(fNextRequestHeaders);
    // Records -1 when no part array exists, so an absent array can be told apart from an empty
    // one.
    partCounts.push_back(fParts ? CFArrayGetCount(fParts) : -1);
    // The upload device and size are captured only for the PUT kind.
    if (fRequestKind == kVelmHttpRequestPut) {
      device = fUploadDevice;
      uploadSize = fUploadSize;
    }
    return 77;
  }

  QUrl fUrl;
  std::vector<int> kinds;
  std::vector<QByteArray> bodies;
  std::vector<HeaderList> nextHeaders;
  std::vector<CFIndex> partCounts;
  QIODevice* device = nullptr;
  qint64 uploadSize = 0;
};

TEST(VelmHttpImpl, EachOperationStoresItsKindAndBody) {
  auto impl = CoreRef<RecordingImpl>::Adopt(new RecordingImpl);
  QBuffer buffer;
  EXPECT_EQ(impl->post("p"), 77);
  EXPECT_EQ(impl->patch("a"), 77);
  EXPECT_EQ(impl->deleteBytes("d"), 77);
  EXPECT_EQ(impl->get(), 77);
  EXPECT_EQ(impl->getBytes("g"), 77);
  EXPECT_EQ(impl->put(&buffer, 12), 77);
  EXPECT_EQ(impl->postMultipart(), 77);
  // Kind 3 never appears because no call here produces it; get and getBytes store 5 and 6.
  EXPECT_EQ(impl->kinds, (std::vector<int>{1, 2, 4, 5, 6, 7, 8}));
  EXPECT_EQ(impl->bodies[0], "p");
  EXPECT_EQ(impl->bodies[1], "a");
  EXPECT_EQ(impl->bodies[2], "d");
  // bodies[3] belongs to get() and is left unchecked.
  EXPECT_EQ(impl->bodies[4], "g");
  EXPECT_EQ(impl->device, &buffer);
  EXPECT_EQ(impl->uploadSize, 12);
}

TEST(VelmHttpImpl, BaseDefaults) {
  auto impl = CoreRef<RecordingImpl>::Adopt(new RecordingImpl);
  EXPECT_TRUE(impl->replyContentType().isEmpty());
  size_t total = 5, received = 6;
  // The base class answers 1025 and writes nothing back into either argument.
  EXPECT_EQ(impl->transferAmounts(total, received), 1025);
  EXPECT_EQ(total, 5u);
  EXPECT_EQ(received, 6u);
  EXPECT_FALSE(impl->ignoreSSLErrors());
  impl->setIgnoreSSLErrors(true);
  EXPECT_TRUE(impl->ignoreSSLErrors());
  EXPECT_EQ(impl->progress(), nullptr);
}

// Headers and parts set for one request reach run() once and are gone by the next call.
TEST(VelmHttpImpl, OneRequestStateEndsWithTheRequest) {
  auto impl = CoreRef<RecordingImpl>::Adopt(new RecordingImpl);
  auto part = CoreRef<VelmHttpPart>::Adopt(new VelmHttpPart);
  impl->setNextRequestHeader("X-A", "1");
  // The header name is matched without regard to case, so the list keeps one entry holding the
  // later value.
  impl->setNextRequestHeader("x-a", "2");  // same name: replaces
  impl->addPart(part.get());
  impl->addPart(part.get());
  // 3 is the test's own reference plus one for each addPart, so adding the same part twice holds
  // it twice.
  EXPECT_EQ(part->RefCount(), 3);
  impl->postMultipart();
  EXPECT_EQ(part->RefCount(), 1);
  impl->get();
  ASSERT_EQ(impl->nextHeaders.size(), 2u);
  ASSERT_EQ(impl->nextHeaders[0].size(), 1);
  EXPECT_EQ(impl->nextHeaders[0][0].second, "2");
  EXPECT_TRUE(impl->nextHeaders[1].isEmpty());
  // The second run sees 0 rather than -1: the part array still exists but is empty.
  EXPECT_EQ(impl->partCounts, (std::vector<CFIndex>{2, 0}));
}

// Destroying the impl drops its references to parts that no request consumed.
TEST(VelmHttpImpl, PartsAreReleasedWithTheObject) {
  auto part = CoreRef<VelmHttpPart>::Adopt(new VelmHttpPart);
  {
    auto impl = CoreRef<RecordingImpl>::Adopt(new RecordingImpl);
    impl->addPart(part.get());
    EXPECT_EQ(part->RefCount(), 2);
  }
  EXPECT_EQ(part->RefCount(), 1);
}

TEST(VelmHttpImpl, CurlTransportStartsEmpty) {
  auto impl = CoreRef<VelmHttpImplCurl>::Adopt(new VelmHttpImplCurl);
  EXPECT_EQ(impl->httpResultCode(), 0);
  EXPECT_EQ(impl->error(), 0);
  EXPECT_TRUE(impl->readAllBytes().isEmpty());
  EXPECT_TRUE(impl->replyContentType().isEmpty());
  EXPECT_TRUE(impl->url().isEmpty());
  size_t total = 1, received = 1;
  // Unlike the base's 1025, the curl transport returns 0 and zeroes both outputs.
  EXPECT_EQ(impl->transferAmounts(total, received), 0);
  EXPECT_EQ(total, 0u);
  EXPECT_EQ(received, 0u);
}

}  // namespace
