/*
 * Checks that a message broadcaster delivers each sent message to its listeners after the send
 * returns, in send order and one delivery at a time, using the listeners registered when the
 * message was sent. Recorder listeners write "name:message" into a shared Journal. Its condition
 * variable lets a test wait for a number of deliveries, and its gate can hold a delivery inside
 * the listener, which also holds back every later delivery. The fixture initializes the
 * broadcaster in SetUp and shuts it down in TearDown. Tests shut down before reading the journal
 * so no delivery can still add to it.
 */
#include "VelmCore/CBaseMsgBroadcaster.h"

#include <CoreFoundation/CFRef.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "VelmCore/CBaseMsg.h"
#include "VelmCore/CBaseMsgListener.h"

namespace {

using namespace std::chrono_literals;

// Every delivery of every listener, in the order they happened: "<listener>:<message>".
struct Journal {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::string> entries;
  bool gateOpen = true;

  void Add(const std::string& entry) {
    std::unique_lock<std::mutex> hold(lock);
    entries.push_back(entry);
    // Wakes any WaitForCount caller before this delivery may block on a closed gate.
    changed.notify_all();
    // A closed gate holds the delivery (and every later one) until it opens.
    changed.wait_for(hold, 10s, [this] { return gateOpen; });
  }
  bool WaitForCount(size_t count) {
    std::unique_lock<std::mutex> hold(lock);
    // Returns false after 10 seconds without enough entries, so a stalled broadcaster fails the
    // test's ASSERT instead of hanging it.
    return changed.wait_for(hold, 10s, [&] { return entries.size() >= count; });
  }
  void SetGate(bool open) {
    std::lock_guard<std::mutex> hold(lock);
    gateOpen = open;
    changed.notify_all();
  }
  std::vector<std::string> Entries() {
    std::lock_guard<std::mutex> hold(lock);
    return entries;
  }
};

class Recorder : public CBaseMsgListener {
 public:
  Recorder(Journal& journal, std::string name) : fJournal(journal), fName(std::move(name)) {}
  void Listen(CBaseMsg* message) override {
    // Starts empty so a message without a name is recorded as "<listener>:".
    char text[64] = "";
    if (message->GetMsgName()) CFStringGetCString(message->GetMsgName(), text, sizeof text, kCFStringEncodingUTF8);
    fJournal.Add(fName + ":" + text);
  }

 private:
  Journal& fJournal;
  std::string fName;
};

class CBaseMsgBroadcasterTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(broadcaster->Initialize(), 0); }
  // Runs even after a test has already called Shutdown, so Shutdown may be called a second time.
  void TearDown() override { broadcaster->Shutdown(); }

  CoreRef<Recorder> MakeRecorder(const std::string& name) {
    return CoreRef<Recorder>::Adopt(new Recorder(journal, name));
  }
  void Send(const char* name) {
    CFRef<CFStringRef> text = CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8));
    CoreRef<CBaseMsg> message = CoreRef<CBaseMsg>::Adopt(new CBaseMsg(text.get()));
    // An ASSERT failure here leaves only this helper; the calling test keeps running.
    ASSERT_EQ(broadcaster->SendMessage(message.get()), 0);
  }

  Journal journal;
  // Each test gets a fresh broadcaster, adopted so the fixture holds its only reference.
  CoreRef<CBaseMsgBroadcaster> broadcaster = CoreRef<CBaseMsgBroadcaster>::Adopt(new CBaseMsgBroadcaster());
};

TEST_F(CBaseMsgBroadcasterTest, MessagesReachEveryListenerInOrderOneAtATime) {
  CoreRef<Recorder> first = MakeRecorder("A"), second = MakeRecorder("B");
  broadcaster->AddListener(first.get());
  broadcaster->AddListener(second.get());
  Send("1");
  Send("2");
  Send("3");
  ASSERT_TRUE(journal.WaitForCount(6));
  EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"A:1", "B:1", "A:2", "B:2", "A:3", "B:3"}));
}

TEST_F(CBaseMsgBroadcasterTest, DeliveriesKeepTheListenersOfTheirSendingTime) {
  CoreRef<Recorder> held = MakeRecorder("A");
  broadcaster->AddListener(held.get());
  journal.SetGate(false);
  Send("1");
  ASSERT_TRUE(journal.WaitForCount(1));  // delivery 1 is held inside the listener
  Send("2");
  // Delivery 2 was sent while A was registered, so it still goes to A after the removal.
  broadcaster->RemoveListener(held.get());
  EXPECT_EQ(broadcaster->ListenerCount(), 0);
  Send("3");
  CoreRef<Recorder> late = MakeRecorder("B");
  broadcaster->AddListener(late.get());
  // Message 3 had no listeners and message 4 was sent after B was added, so only B hears 4.
  Send("4");
  journal.SetGate(true);
  ASSERT_TRUE(journal.WaitForCount(3));
  // Stops further deliveries before the journal is read, so the comparison sees a final list.
  broadcaster->Shutdown();
  EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"A:1", "A:2", "B:4"}));
}

TEST_F(CBaseMsgBroadcasterTest, AListenerAddedTwiceHearsTwice) {
  CoreRef<Recorder> twice = MakeRecorder("A");
  broadcaster->AddListener(twice.get());
  broadcaster->AddListener(twice.get());
  Send("1");
  ASSERT_TRUE(journal.WaitForCount(2));
  broadcaster->RemoveListener(twice.get());  // the first occurrence only
  Send("2");
  // The one remaining registration yields one more entry, three in all.
  ASSERT_TRUE(journal.WaitForCount(3));
  broadcaster->Shutdown();
  EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"A:1", "A:1", "A:2"}));
}

TEST_F(CBaseMsgBroadcasterTest, AMessageWithoutListenersIsReleased) {
  CoreRef<CBaseMsg> message = CoreRef<CBaseMsg>::Adopt(new CBaseMsg(CFSTR("lonely")));
  ASSERT_EQ(broadcaster->SendMessage(message.get()), 0);
  broadcaster->Shutdown();  // waits for the queued delivery
  // A count of 1 means the broadcaster released its reference after a delivery that reached no
  // listener.
  EXPECT_EQ(message->RefCount(), 1);
  EXPECT_TRUE(journal.Entries().empty());
}

TEST_F(CBaseMsgBroadcasterTest, ShutdownDropsLaterMessagesUntilInitializedAgain) {
  CoreRef<Recorder> recorder = MakeRecorder("A");
  broadcaster->AddListener(recorder.get());
  broadcaster->Shutdown();
  // After Shutdown the send still returns 0, but the message is never delivered.
  Send("dropped");
  ASSERT_EQ(broadcaster->Initialize(), 0);
  Send("kept");
  ASSERT_TRUE(journal.WaitForCount(1));
  broadcaster->Shutdown();
  EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"A:kept"}));
}

TEST(CBaseMsgBroadcaster, SendingBeforeInitializeFails) {
  CoreRef<CBaseMsgBroadcaster> broadcaster = CoreRef<CBaseMsgBroadcaster>::Adopt(new CBaseMsgBroadcaster());
  CoreRef<CBaseMsg> message = CoreRef<CBaseMsg>::Adopt(new CBaseMsg(CFSTR("m")));
  EXPECT_EQ(broadcaster->SendMessage(message.get()), 1003);
  EXPECT_EQ(broadcaster->SendMessage(nullptr), 1005);
  // The failed send kept no reference to the message.
  EXPECT_EQ(message->RefCount(), 1);
}

}  // namespace
