/*
 * Tests the progress object through its C functions only. The fixture creates one object per test
 * and releases it in TearDown. A recording callback snapshots each announcement's command and
 * stage fields, and cancel callbacks log their context and value. The tests check four things:
 * begin, update and end set the stage fields before the callback reads them; a callback answer of
 * 1007, or a set cancel flag, makes every later announcement answer 1007; cancel callbacks run
 * only when the flag changes, in registration order; and several calls accept a null handle.
 */
#include "VelmCore/VelmProgress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include <CoreFoundation/CFRef.h>

#include "Base/CBaseProgress.h"

namespace velm_progress_tests {
namespace {

// One snapshot taken inside the callback, so it shows the fields after the announcement has
// updated them.
struct Announcement {
  VelmProgressCmdType command;
  int stage;
  int value;
  int count;
};

// The context of the progress callback: what it saw and what it answers.
struct Recorder {
  // Appended in call order, one entry per announcement.
  std::vector<Announcement> seen;
  // Returned from every announcement; 0 lets the work go on, and tests set 1007 to cancel or other
  // values to see them passed through.
  int answer = 0;
};

// Finds its Recorder through the object's context, so it is usable only after VelmProgressSetCB
// stored a Recorder pointer there.
int RecordingCB(__VelmProgress* progress, VelmProgressCmdType command) {
  auto* recorder = static_cast<Recorder*>(VelmProgressGetContext(progress));
  recorder->seen.push_back({command, VelmProgressGetStage(progress), VelmProgressGetStageValue(progress),
                            VelmProgressGetStageCount(progress)});
  return recorder->answer;
}

// The context field lets a test tell apart registrations that share one function.
struct CancelCall {
  void* context;
  bool value;
};

// Stores the context pointer, which is the vector itself; tests that compare contexts use the
// Tagged trampoline instead.
void RecordCancel(__VelmProgress*, void* context, bool value) {
  static_cast<std::vector<CancelCall>*>(context)->push_back({context, value});
}

class VelmProgressTest : public ::testing::Test {
 protected:
  // Drops the single reference from VelmProgressCreate; a test that retains must release again so
  // this is the last release.
  void TearDown() override { VelmProgressRelease(fProgress); }
  __VelmProgress* fProgress = VelmProgressCreate();
};

TEST_F(VelmProgressTest, NewObjectIsEmpty) {
  EXPECT_EQ(VelmProgressGetContext(fProgress), nullptr);
  EXPECT_EQ(VelmProgressGetStage(fProgress), 0);
  EXPECT_EQ(VelmProgressGetStageValue(fProgress), 0);
  EXPECT_EQ(VelmProgressGetStageCount(fProgress), 0);
  EXPECT_EQ(VelmProgressGetStageName(fProgress), nullptr);
  EXPECT_EQ(VelmProgressGetTitle(fProgress), nullptr);
  EXPECT_EQ(VelmProgressGetRefcon(fProgress), 0);
  EXPECT_FALSE(VelmProgressGetCancel(fProgress));
  // The retain count starts at 1, so Retain answers 2 and Release brings it back to 1 for
  // TearDown.
  EXPECT_EQ(VelmProgressRetain(fProgress), 2);
  EXPECT_EQ(VelmProgressRelease(fProgress), 1);
}

// Without a callback each announcement answers 0 until the flag is set; after that every command
// answers 1007, even an unknown one such as 9.
TEST_F(VelmProgressTest, AnnouncementsWithoutCallbackAnswerZeroUntilCancelled) {
  EXPECT_EQ(VelmProgressDoProgressBeginStage(fProgress, 1, CFSTR("Copy"), 10), 0);
  EXPECT_EQ(VelmProgressDoProgressUpdateStage(fProgress, 3), 0);
  EXPECT_EQ(VelmProgressDoProgressEndStage(fProgress), 0);
  VelmProgressSetCancel(fProgress, true);
  // A null stage name is accepted by begin.
  EXPECT_EQ(VelmProgressDoProgressBeginStage(fProgress, 2, nullptr, 10), 1007);
  EXPECT_EQ(VelmProgressDoProgressUpdateStage(fProgress, 4), 1007);
  EXPECT_EQ(VelmProgressDoProgressEndStage(fProgress), 1007);
  EXPECT_EQ(VelmProgressDoProgress(fProgress, static_cast<VelmProgressCmdType>(9)), 1007);
}

TEST_F(VelmProgressTest, StagesReachTheCallbackWithTheirFields) {
  Recorder recorder;
  VelmProgressSetCB(fProgress, &RecordingCB, &recorder);
  EXPECT_EQ(VelmProgressGetContext(fProgress), &recorder);
  // Setters only store values; the test checks that no announcement reaches the callback.
  VelmProgressSetStageValue(fProgress, 99);  // setting calls no callback
  EXPECT_TRUE(recorder.seen.empty());

  EXPECT_EQ(VelmProgressDoProgressBeginStage(fProgress, 2, CFSTR("Download"), 40), 0);
  EXPECT_EQ(VelmProgressDoProgressUpdateStage(fProgress, 17), 0);
  EXPECT_EQ(VelmProgressDoProgressEndStage(fProgress), 0);
  EXPECT_EQ(VelmProgressDoProgress(fProgress, static_cast<VelmProgressCmdType>(42)), 0);

  // Begin resets the value to 0 although 99 was set before it; update stores 17; end and the
  // unknown command 42 leave stage, value and count as they were.
  const Announcement expected[] = {{kVelmProgressCmdBeginStage, 2, 0, 40},
                                   {kVelmProgressCmdUpdateStage, 2, 17, 40},
                                   {kVelmProgressCmdEndStage, 2, 17, 40},
                                   {static_cast<VelmProgressCmdType>(42), 2, 17, 40}};
  ASSERT_EQ(recorder.seen.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(recorder.seen[i].command, expected[i].command);
    EXPECT_EQ(recorder.seen[i].stage, expected[i].stage);
    EXPECT_EQ(recorder.seen[i].value, expected[i].value);
    EXPECT_EQ(recorder.seen[i].count, expected[i].count);
  }
  // After end the stage name from begin is still held.
  EXPECT_TRUE(CFEqual(VelmProgressGetStageName(fProgress), CFSTR("Download")));
}

TEST_F(VelmProgressTest, BeginStageResetsValueAndReplacesName) {
  // Adopted at retain count 1; once begin stores it, the object's reference makes 2.
  const auto first = CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, "first", kCFStringEncodingUTF8));
  VelmProgressDoProgressBeginStage(fProgress, 1, first, 5);
  EXPECT_EQ(CFGetRetainCount(first), 2);
  VelmProgressDoProgressUpdateStage(fProgress, 4);
  VelmProgressDoProgressBeginStage(fProgress, 2, CFSTR("second"), 8);
  // Replacing the name by a second begin releases the old string, back to 1.
  EXPECT_EQ(CFGetRetainCount(first), 1);  // the old name is released
  // Begin resets the value that update set to 4.
  EXPECT_EQ(VelmProgressGetStageValue(fProgress), 0);
  EXPECT_EQ(VelmProgressGetStageCount(fProgress), 8);
  EXPECT_TRUE(CFEqual(VelmProgressGetStageName(fProgress), CFSTR("second")));
  VelmProgressDoProgressEndStage(fProgress);
  // End keeps the stage number, and the value stays at begin's 0.
  EXPECT_EQ(VelmProgressGetStage(fProgress), 2);
  EXPECT_EQ(VelmProgressGetStageValue(fProgress), 0);
}

TEST_F(VelmProgressTest, SettersAndGetters) {
  VelmProgressSetStage(fProgress, 3);
  VelmProgressSetStageCount(fProgress, 12);
  VelmProgressSetStageValue(fProgress, 6);
  VelmProgressSetRefcon(fProgress, 0x1234);
  const auto title = CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, "Installing", kCFStringEncodingUTF8));
  VelmProgressSetTitle(fProgress, title);
  // Setting the same string again must not release it before keeping it: the count stays 2, the
  // CFRef's and the object's.
  VelmProgressSetTitle(fProgress, title);  // the same string again stays alive
  EXPECT_EQ(CFGetRetainCount(title), 2);
  VelmProgressSetStageName(fProgress, CFSTR("Unpack"));
  EXPECT_EQ(VelmProgressGetStage(fProgress), 3);
  EXPECT_EQ(VelmProgressGetStageCount(fProgress), 12);
  EXPECT_EQ(VelmProgressGetStageValue(fProgress), 6);
  EXPECT_EQ(VelmProgressGetRefcon(fProgress), 0x1234);
  EXPECT_EQ(VelmProgressGetTitle(fProgress), title.get());
  VelmProgressSetTitle(fProgress, nullptr);
  EXPECT_EQ(VelmProgressGetTitle(fProgress), nullptr);
  // Setting null releases the title, leaving only the CFRef's reference.
  EXPECT_EQ(CFGetRetainCount(title), 1);
}

// An answer of 1007 sets the cancel flag and runs the cancel callbacks once with true. Later
// answers of 0 are overridden by the flag. Even so the callback still hears every announcement: 3
// in all.
TEST_F(VelmProgressTest, CallbackAnswering1007CancelsForGood) {
  Recorder recorder;
  std::vector<CancelCall> cancels;
  VelmProgressSetCB(fProgress, &RecordingCB, &recorder);
  VelmProgressAddCancelCB(fProgress, &RecordCancel, &cancels);
  recorder.answer = 1007;
  EXPECT_EQ(VelmProgressDoProgressUpdateStage(fProgress, 1), 1007);
  EXPECT_TRUE(VelmProgressGetCancel(fProgress));
  ASSERT_EQ(cancels.size(), 1u);
  EXPECT_TRUE(cancels[0].value);

  recorder.answer = 0;
  EXPECT_EQ(VelmProgressDoProgressUpdateStage(fProgress, 2), 1007);
  EXPECT_EQ(VelmProgressDoProgressEndStage(fProgress), 1007);
  EXPECT_EQ(cancels.size(), 1u);
  EXPECT_EQ(recorder.seen.size(), 3u);  // the callback still hears every announcement
}

// Any other answer (5, -1, 1005) is returned unchanged and leaves the flag clear; once the flag is
// set, 1007 replaces the callback's 5.
TEST_F(VelmProgressTest, OtherCallbackResultsPassThroughWithoutCancel) {
  Recorder recorder;
  VelmProgressSetCB(fProgress, &RecordingCB, &recorder);
  for (int answer : {5, -1, 1005}) {
    recorder.answer = answer;
    EXPECT_EQ(VelmProgressDoProgressUpdateStage(fProgress, 1), answer);
    EXPECT_FALSE(VelmProgressGetCancel(fProgress));
  }
  recorder.answer = 5;
  VelmProgressSetCancel(fProgress, true);
  EXPECT_EQ(VelmProgressDoProgressUpdateStage(fProgress, 1), 1007);
}

TEST_F(VelmProgressTest, CancelCallbacksRunOnChangeOnlyInOrder) {
  std::vector<CancelCall> calls;
  std::vector<CancelCall>* context = &calls;
  // Two registrations with distinct contexts share one list through a small trampoline.
  struct Tagged {
    std::vector<CancelCall>* calls;
  } a{context}, b{context};
  auto tagged = [](__VelmProgress*, void* ctx, bool value) {
    static_cast<Tagged*>(ctx)->calls->push_back({ctx, value});
  };
  VelmProgressAddCancelCB(fProgress, tagged, &a);
  VelmProgressAddCancelCB(fProgress, tagged, &b);

  // Callbacks run only when the flag changes. Here false to false calls none, and the repeated
  // true calls none. The four calls are a then b with true, then a then b with false.
  VelmProgressSetCancel(fProgress, false);  // unchanged: nobody is called
  EXPECT_TRUE(calls.empty());
  VelmProgressSetCancel(fProgress, true);
  VelmProgressSetCancel(fProgress, true);
  VelmProgressSetCancel(fProgress, false);
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].context, &a);
  EXPECT_TRUE(calls[0].value);
  EXPECT_EQ(calls[1].context, &b);
  EXPECT_TRUE(calls[1].value);
  EXPECT_EQ(calls[2].context, &a);
  EXPECT_FALSE(calls[2].value);
  EXPECT_EQ(calls[3].context, &b);
  EXPECT_FALSE(VelmProgressGetCancel(fProgress));
}

// Removing a function and context pair that was added twice removes one registration. So setting
// true calls it once, and the second removal leaves none for the change back to false.
TEST_F(VelmProgressTest, RemovingAPairAddedTwiceRemovesOnlyTheFirst) {
  std::vector<CancelCall> calls;
  int other = 0;
  VelmProgressAddCancelCB(fProgress, &RecordCancel, &calls);
  VelmProgressAddCancelCB(fProgress, &RecordCancel, &calls);
  VelmProgressRemoveCancelCB(fProgress, &RecordCancel, &calls);
  // A pair never added is ignored without effect on the others.
  VelmProgressRemoveCancelCB(fProgress, &RecordCancel, &other);  // absent: ignored
  VelmProgressSetCancel(fProgress, true);
  EXPECT_EQ(calls.size(), 1u);
  VelmProgressRemoveCancelCB(fProgress, &RecordCancel, &calls);
  VelmProgressSetCancel(fProgress, false);
  EXPECT_EQ(calls.size(), 1u);
}

// Checks that the flag is already set when the callback runs. It then removes itself, so the later
// change back to false does not call it again.
void RemoveSelfOnCancel(__VelmProgress* progress, void* context, bool) {
  ++*static_cast<int*>(context);
  EXPECT_TRUE(VelmProgressGetCancel(progress));
  VelmProgressRemoveCancelCB(progress, &RemoveSelfOnCancel, context);
}

// A cancel callback may change the registrations from the same thread (the lock is recursive).
TEST_F(VelmProgressTest, CancelCallbackMayUnregisterItself) {
  // Counts calls; expected 1 after a true then false change.
  int calls = 0;
  VelmProgressAddCancelCB(fProgress, &RemoveSelfOnCancel, &calls);
  VelmProgressSetCancel(fProgress, true);
  VelmProgressSetCancel(fProgress, false);
  EXPECT_EQ(calls, 1);
}

// With a null handle the announcements answer 0 and GetCancel answers false; the setters and
// registrations do nothing observable.
TEST(VelmProgress, NullHandleIsToleratedWhereDocumented) {
  EXPECT_EQ(VelmProgressDoProgressBeginStage(nullptr, 1, CFSTR("x"), 2), 0);
  EXPECT_EQ(VelmProgressDoProgressUpdateStage(nullptr, 1), 0);
  EXPECT_EQ(VelmProgressDoProgressEndStage(nullptr), 0);
  EXPECT_FALSE(VelmProgressGetCancel(nullptr));
  VelmProgressSetCancel(nullptr, true);
  VelmProgressAddCancelCB(nullptr, &RecordCancel, nullptr);
  VelmProgressRemoveCancelCB(nullptr, &RecordCancel, nullptr);
  EXPECT_FALSE(VelmProgressGetCancel(nullptr));
}

// Workers on several threads announce while another thread cancels: each worker sees 1007
// from its first announcement after the cancel, and the cancel callback runs once.
TEST_F(VelmProgressTest, CancelFromAnotherThreadStopsEveryWorker) {
  // Atomic because the cancel callback runs on the canceller thread while workers read nothing
  // from it; the test expects exactly one call.
  std::atomic<int> cancelCalls{0};
  VelmProgressAddCancelCB(
      fProgress, [](__VelmProgress*, void* ctx, bool) { ++*static_cast<std::atomic<int>*>(ctx); }, &cancelCalls);
  std::atomic<int> announced{0};
  VelmProgressSetCB(
      fProgress,
      [](__VelmProgress* progress, VelmProgressCmdType) {
        // The announcement callback always answers 0, so only the cancel flag can end a worker's
        // loop.
        ++*static_cast<std::atomic<int>*>(VelmProgressGetContext(progress));
        return 0;
      },
      &announced);

  std::atomic<bool> go{false};
  std::atomic<int> stopped{0};
  std::vector<std::thread> workers;
  // Three workers spin on go so that they start announcing together.
  for (int w = 0; w < 3; ++w) {
    workers.emplace_back([&] {
      while (!go) std::this_thread::yield();
      int result = 0;
      // Ends at the first non-zero answer, which must be 1007 once the flag is set.
      for (int step = 0; result == 0; ++step) result = VelmProgressDoProgressUpdateStage(fProgress, step);
      EXPECT_EQ(result, 1007);
      EXPECT_EQ(VelmProgressDoProgressEndStage(fProgress), 1007);
      ++stopped;
    });
  }
  // The main thread then waits for 300 announcements, so the cancel arrives while every worker is
  // looping.
  go = true;
  while (announced < 300) std::this_thread::yield();
  std::thread canceller([&] { VelmProgressSetCancel(fProgress, true); });
  canceller.join();
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(stopped, 3);
  EXPECT_EQ(cancelCalls, 1);
}

// Calling the class method directly runs the registered callbacks with the given value but leaves
// the flag false.
TEST_F(VelmProgressTest, ClassCallsCancelCallbacksWithoutTouchingTheFlag) {
  std::vector<CancelCall> calls;
  VelmProgressAddCancelCB(fProgress, &RecordCancel, &calls);
  fProgress->CallCancelCallbacks(true);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].value);
  EXPECT_FALSE(VelmProgressGetCancel(fProgress));
}

}  // namespace
}  // namespace velm_progress_tests
