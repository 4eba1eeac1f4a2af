// The Qt logging helper: the filter runs before any text is built, the destinations chosen
// by the flags, the trace header and the argument conversions.
#include <gtest/gtest.h>

#include <QNetworkReply>
#include <QRegularExpression>

#include <mutex>

#include "LogCapture.h"
#include "TestRoot.h"
#include "VelmToolbox/VelmQtLog.h"
#include "VelmQtStringUtils.h"
#include "VelmCore/VelmStream.h"

namespace {

// Collects Qt's debug messages (text and category) while alive.
class QtMessages {
 public:
  QtMessages() {
    Instance() = this;
    fPrevious = qInstallMessageHandler(&QtMessages::Handler);
  }
  ~QtMessages() {
    qInstallMessageHandler(fPrevious);
    Instance() = nullptr;
  }
  std::vector<std::pair<QString, QString>> messages;  // category, text

 private:
  static QtMessages*& Instance() {
    static QtMessages* instance = nullptr;
    return instance;
  }
  static void Handler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtDebugMsg && Instance() != nullptr) {
      Instance()->messages.emplace_back(QString::fromLatin1(context.category), text);
    }
  }
  QtMessageHandler fPrevious;
};

}  // namespace

namespace counted {

// An argument type whose conversions are counted.
struct Arg {
  int value;
};
int conversions = 0;
QString argText(const Arg& arg) {
  ++conversions;
  return QString::number(arg.value);
}

}  // namespace counted

namespace {

size_t CountContaining(const LogCapture& log, const std::string& text) {
  size_t count = 0;
  for (const std::string& line : log.Lines()) count += line.find(text) != std::string::npos;
  return count;
}

TEST(VelmQtLog, DefaultRecordWritesLevelZeroToTheCoreLogOnly) {
  const VelmQtLog::LogParams params;
  EXPECT_EQ(params.level, 0);
  EXPECT_EQ(params.flags, 1u);
  EXPECT_TRUE(params.category.isEmpty());
  EXPECT_EQ(params.stream, nullptr);
  LogCapture log;
  QtMessages qt;
  counted::conversions = 0;
  VelmQtLog::Log(1, params, "dropped ", counted::Arg{1});
  EXPECT_EQ(counted::conversions, 0);
  VelmQtLog::Log(0, params, "kept ", counted::Arg{2}, "-", QString("x"));
  EXPECT_EQ(counted::conversions, 1);
  EXPECT_EQ(CountContaining(log, "kept 2-x"), 1u);
  EXPECT_EQ(CountContaining(log, "dropped"), 0u);
  EXPECT_TRUE(qt.messages.empty());
}

struct FlagCase {
  unsigned flags;
  bool toQt;
  bool toCore;
};

class VelmQtLogFlags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(VelmQtLogFlags, ChooseTheDestinations) {
  const FlagCase& c = GetParam();
  VelmQtLog::LogParams params;
  params.flags = c.flags;
  params.level = 3;
  params.category = "Updates";
  LogCapture log;
  QtMessages qt;
  VelmQtLog::Log(3, params, "message ", "one");
  EXPECT_EQ(CountContaining(log, "message one"), c.toCore ? 1u : 0u);
  EXPECT_EQ(CountContaining(log, "Updates"), 0u);  // no header on the core destination
  ASSERT_EQ(qt.messages.size(), c.toQt ? 1u : 0u);
  if (c.toQt) {
    EXPECT_EQ(qt.messages[0].first, "default");
    EXPECT_TRUE(QRegularExpression("^[0-9]+  Updates message one$").match(qt.messages[0].second).hasMatch())
        << qt.messages[0].second.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, VelmQtLogFlags,
                         ::testing::Values(FlagCase{0, false, false}, FlagCase{1, false, true},
                                           FlagCase{2, true, false}, FlagCase{3, true, true}),
                         [](const auto& info) { return "flags" + std::to_string(info.param.flags); });

TEST(VelmQtLog, StreamTakesTheCoreDestination) {
  const std::string path = VelmTest::TestRoot() + "/qtlog.txt";
  const CFRef<CFURLRef> url =
      CFRef<CFURLRef>::Adopt(VelmQtStringUtils::createFileSystemRepresentationFromQString(QString::fromStdString(path),
                                                                                          false));
  __VelmStream* stream = VelmStreamCreateForFile(url, CFSTR("wb"));
  ASSERT_NE(stream, nullptr);
  ASSERT_EQ(VelmStreamOpen(stream), 0);
  VelmQtLog::LogParams params;
  params.stream = stream;
  {
    LogCapture log;
    VelmQtLog::Log(0, params, "first ", "\xC3\xA9t\xC3\xA9");
    VelmQtLog::Log(0, params, "second");
    EXPECT_EQ(CountContaining(log, "first"), 0u);
  }
  VelmStreamClose(stream);
  VelmStreamRelease(stream);
  EXPECT_EQ(VelmTest::ReadFile(path), "first \xC3\xA9t\xC3\xA9second");
}

TEST(VelmQtLog, ConcatenatesArgumentsWithoutSeparators) {
  const char* nothing = nullptr;
  EXPECT_EQ(VelmQtLog::concatQStrings("a", nothing, "b"), "ab");
  EXPECT_EQ(VelmQtLog::concatQStrings(QNetworkReply::NetworkError(5)), "5");
  EXPECT_EQ(VelmQtLog::concatQStrings("Error ", QNetworkReply::TimeoutError, " at ", "x"), "Error 4 at x");
  EXPECT_EQ(VelmQtLog::concatQStrings(QString("q"), -12, "\xE2\x82\xAC"), QString("q-12") + QChar(0x20AC));
}

TEST(VelmQtLog, TraceHeaderShowsTheLowMillisecondBitsAndCategory) {
  VelmQtLog::LogParams params;
  const quint32 before = static_cast<quint32>(QDateTime::currentMSecsSinceEpoch());
  const QString plain = VelmQtLog::stdTraceHeader(params);
  ASSERT_TRUE(QRegularExpression("^[0-9]+ $").match(plain).hasMatch()) << plain.toStdString();
  const quint32 stamp = plain.trimmed().toUInt();
  EXPECT_LE(static_cast<quint32>(stamp - before), 1000u);  // wraps with the low 32 bits
  params.category = "Net";
  EXPECT_TRUE(QRegularExpression("^[0-9]+  Net $").match(VelmQtLog::stdTraceHeader(params)).hasMatch());
}

TEST(VelmQtLog, OwnerCallablesReplaceTheDefaults) {
  VelmQtLog::LogParams params;
  params.flags = 2;
  std::vector<int> asked;
  params.doOutput = [&](int level, const VelmQtLog::LogParams&) {
    asked.push_back(level);
    return level == 7;
  };
  params.traceHeader = [](const VelmQtLog::LogParams&) { return QString("[h] "); };
  QtMessages qt;
  VelmQtLog::Log(0, params, "no");
  VelmQtLog::Log(7, params, "yes");
  EXPECT_EQ(asked, (std::vector<int>{0, 7}));
  ASSERT_EQ(qt.messages.size(), 1u);
  EXPECT_EQ(qt.messages[0].second, "[h] yes");
  EXPECT_TRUE(VelmQtLog::stdDoOutput(2, [] { VelmQtLog::LogParams p; p.level = 2; return p; }()));
  EXPECT_FALSE(VelmQtLog::stdDoOutput(3, [] { VelmQtLog::LogParams p; p.level = 2; return p; }()));
}

}  // namespace
