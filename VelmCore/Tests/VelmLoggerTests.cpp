#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/CBaseLogger.h"
#include "LogCapture.h"
#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmLog.h"

namespace velm_logger_tests {
namespace {

// What the callbacks of one client logger saw.
struct Journal {
  std::vector<std::string> events;
};

void JournalLog(void* refcon, CFStringRef line) {
  static_cast<Journal*>(refcon)->events.push_back("log " + LogCapture::UTF8(line));
}
int JournalStartup(void* refcon) {
  static_cast<Journal*>(refcon)->events.push_back("startup");
  return 1;  // ignored: a client logger always starts
}
void JournalShutdown(void* refcon) { static_cast<Journal*>(refcon)->events.push_back("shutdown"); }

CBaseLogger* MakeJournalLogger(Journal* journal) {
  CBaseLogger* logger = VelmLoggerCreate();
  const VelmLoggerProcs procs{&JournalLog, &JournalStartup, &JournalShutdown};
  VelmLoggerSetProcs(logger, &procs, journal);
  return logger;
}

const VelmLogStyle kBare = {0, 0, 0, 0, 0, {0, 0, 0}, 4};

TEST(VelmLogger, ClientLoggerLivesFromAddUntilRemove) {
  Journal journal;
  CBaseLogger* logger = MakeJournalLogger(&journal);
  EXPECT_EQ(logger->RefCount(), 1);
  VelmLogAddLogger(logger);
  EXPECT_EQ(VelmLoggerRetain(logger), 3);  // the log holds one
  EXPECT_EQ(VelmLoggerRelease(logger), 2);
  EXPECT_EQ(VelmLoggerRelease(logger), 1);  // the client lets go; the log keeps it alive
  VelmLogStyle style = kBare;
  VelmLogWithStyle(&style, CFSTR("one"));
  VelmLogRemoveLogger(logger);  // shuts down and drops the last reference
  VelmLogWithStyle(&style, CFSTR("two"));
  EXPECT_EQ(journal.events, (std::vector<std::string>{"startup", "log one", "shutdown"}));
}

TEST(VelmLogger, LoggerWithoutCallbacksStaysInstalledQuietly) {
  CBaseLogger* logger = VelmLoggerCreate();
  VelmLogAddLogger(logger);
  EXPECT_EQ(logger->RefCount(), 2);
  VelmLogNoArgs(CFSTR("nobody reads this"));
  EXPECT_EQ(logger->RefCount(), 2);
  VelmLogRemoveLogger(logger);
  EXPECT_EQ(logger->RefCount(), 1);
  VelmLoggerRelease(logger);
}

TEST(VelmLogger, RemovingALoggerThatWasNeverAddedDoesNothing) {
  Journal journal;
  CBaseLogger* logger = MakeJournalLogger(&journal);
  VelmLogRemoveLogger(logger);
  VelmLogRemoveLogger(nullptr);
  EXPECT_TRUE(journal.events.empty());
  EXPECT_EQ(logger->RefCount(), 1);
  VelmLoggerRelease(logger);
}

TEST(VelmLogger, RemoveAllDropsWithoutShutdown) {
  Journal a, b;
  CBaseLogger* first = MakeJournalLogger(&a);
  CBaseLogger* second = MakeJournalLogger(&b);
  VelmLogAddLogger(first);
  VelmLogAddLogger(second);
  VelmLogRemoveAllLoggers();
  VelmLogNoArgs(CFSTR("after"));
  EXPECT_EQ(first->RefCount(), 1);
  EXPECT_EQ(second->RefCount(), 1);
  EXPECT_EQ(a.events, std::vector<std::string>{"startup"});
  EXPECT_EQ(b.events, std::vector<std::string>{"startup"});
  VelmLoggerRelease(first);
  VelmLoggerRelease(second);
}

// A logger of another kind that refuses to start is not installed.
class RefusingLogger : public CBaseLogger {
 public:
  void Log(CFStringRef) override { ++fLines; }
  int Startup() override { return 1003; }
  void Shutdown() override { ++fShutdowns; }
  int fLines = 0;
  int fShutdowns = 0;
};

TEST(VelmLogger, LoggerThatFailsToStartIsNotKept) {
  const auto logger = CoreRef<RefusingLogger>::Adopt(new RefusingLogger());
  VelmLogAddLogger(logger.get());
  EXPECT_EQ(logger->RefCount(), 1);
  VelmLogNoArgs(CFSTR("unseen"));
  VelmLogRemoveLogger(logger.get());
  EXPECT_EQ(logger->fLines, 0);
  EXPECT_EQ(logger->fShutdowns, 0);
  VelmLoggerSetProcs(logger.get(), nullptr, nullptr);  // not a client logger: left alone
}

TEST(VelmLogger, LoggersReceiveLinesInOrderOfAddition) {
  std::vector<std::string> order;
  auto log = [](void* refcon, CFStringRef line) {
    auto* tagged = static_cast<std::pair<std::vector<std::string>*, const char*>*>(refcon);
    tagged->first->push_back(tagged->second + LogCapture::UTF8(line));
  };
  std::pair<std::vector<std::string>*, const char*> tagA{&order, "A:"}, tagB{&order, "B:"};
  CBaseLogger* a = VelmLoggerCreate();
  CBaseLogger* b = VelmLoggerCreate();
  const VelmLoggerProcs procs{log, nullptr, nullptr};
  VelmLoggerSetProcs(b, &procs, &tagB);
  VelmLoggerSetProcs(a, &procs, &tagA);
  VelmLogAddLogger(b);
  VelmLogAddLogger(a);
  VelmLogStyle style = kBare;
  VelmLogWithStyle(&style, CFSTR("x"));
  VelmLogRemoveLogger(a);
  VelmLogRemoveLogger(b);
  VelmLoggerRelease(a);
  VelmLoggerRelease(b);
  EXPECT_EQ(order, (std::vector<std::string>{"B:x", "A:x"}));
}

// A logger may log, or remove itself, from inside its own Log on the logging thread: the
// log's mutex is recursive.
TEST(VelmLogger, LoggerMayReenterTheLog) {
  struct State {
    CBaseLogger* self = nullptr;
    std::vector<std::string> lines;
  } state;
  auto log = [](void* refcon, CFStringRef line) {
    auto* s = static_cast<State*>(refcon);
    s->lines.push_back(LogCapture::UTF8(line));
    if (s->lines.size() == 1) {
      VelmLogStyle style = kBare;
      VelmLogWithStyle(&style, CFSTR("nested"));
      VelmLogRemoveLogger(s->self);
    }
  };
  state.self = VelmLoggerCreate();
  const VelmLoggerProcs procs{log, nullptr, nullptr};
  VelmLoggerSetProcs(state.self, &procs, &state);
  VelmLogAddLogger(state.self);
  VelmLogStyle style = kBare;
  VelmLogWithStyle(&style, CFSTR("outer"));
  VelmLogWithStyle(&style, CFSTR("after removal"));
  EXPECT_EQ(state.lines, (std::vector<std::string>{"outer", "nested"}));
  EXPECT_EQ(state.self->RefCount(), 1);
  VelmLoggerRelease(state.self);
}

}  // namespace
}  // namespace velm_logger_tests
