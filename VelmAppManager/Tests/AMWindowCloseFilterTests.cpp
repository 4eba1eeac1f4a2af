// The window manager's close as the X connection carries it: only a WM_DELETE_WINDOW message
// for the filter's own window reaches the callback, whose answer decides whether Qt sees it.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QWidget>

#include <xcb/xcb.h>

#include "AMCloudTestSupport.h"
#include "AMWindowCloseFilter.h"

namespace {

// These two values are handed to the filter as its protocols and delete-window atoms; each event
// below is built from the same numbers, and the test only needs them to match or, with 9 added, to
// differ.
constexpr std::uint32_t kProtocols = 301;
constexpr std::uint32_t kDeleteWindow = 302;

TEST(AMWindowCloseFilter, TakesOnlyTheWindowManagersCloseOfItsWindow) {
  AMCloudTest::App();
  QWidget window;
  QWidget other;
  // A second widget's native id gives a real window that is not the filter's, so a close addressed
  // to it can be shown to pass through.
  const auto ours = static_cast<xcb_window_t>(window.winId());
  const auto theirs = static_cast<xcb_window_t>(other.winId());
  ASSERT_NE(ours, 0u);
  int calls = 0;
  bool answer = true;
  // The callback counts its calls and returns answer, so the test can later flip what it says and
  // see the filter pass that on.
  AMWindowCloseFilter filter(&window, kProtocols, kDeleteWindow, [&] {
    ++calls;
    return answer;
  });
  const struct {
    const char* name;
    const char* eventType;
    std::uint8_t kind;
    xcb_window_t window;
    std::uint32_t type;
    std::uint8_t format;
    std::uint32_t data;
    bool taken;
  } cases[] = {
      {"the close", "xcb_generic_event_t", XCB_CLIENT_MESSAGE, ours, kProtocols, 32, kDeleteWindow, true},
      {"the close a client sent", "xcb_generic_event_t", XCB_CLIENT_MESSAGE | 0x80, ours, kProtocols, 32, kDeleteWindow,
       true},
      {"another window's", "xcb_generic_event_t", XCB_CLIENT_MESSAGE, theirs, kProtocols, 32, kDeleteWindow, false},
      {"another message", "xcb_generic_event_t", XCB_CLIENT_MESSAGE, ours, kProtocols + 9, 32, kDeleteWindow, false},
      {"another protocol", "xcb_generic_event_t", XCB_CLIENT_MESSAGE, ours, kProtocols, 32, kDeleteWindow + 9, false},
      {"another format", "xcb_generic_event_t", XCB_CLIENT_MESSAGE, ours, kProtocols, 8, kDeleteWindow, false},
      {"another event", "xcb_generic_event_t", XCB_KEY_PRESS, ours, kProtocols, 32, kDeleteWindow, false},
      {"another platform's", "windows_generic_MSG", XCB_CLIENT_MESSAGE, ours, kProtocols, 32, kDeleteWindow, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    xcb_client_message_event_t event{};
    // The kind goes in as the case gives it, so the case with 0x80 set (an event sent by another
    // client) only passes if the filter masks that bit off.
    event.response_type = c.kind;
    event.format = c.format;
    event.window = c.window;
    event.type = c.type;
    event.data.data32[0] = c.data;
    const int before = calls;
    // The filter's result says whether the event was taken, and calls must rise by exactly one for
    // each taken case and not at all otherwise.
    EXPECT_EQ(filter.nativeEventFilter(QByteArray(c.eventType), &event, nullptr), c.taken);
    EXPECT_EQ(calls - before, c.taken ? 1 : 0);
  }
  // The callback's no leaves the close to Qt.
  answer = false;
  xcb_client_message_event_t close{};
  close.response_type = XCB_CLIENT_MESSAGE;
  close.format = 32;
  close.window = ours;
  close.type = kProtocols;
  close.data.data32[0] = kDeleteWindow;
  EXPECT_FALSE(filter.nativeEventFilter(QByteArray("xcb_generic_event_t"), &close, nullptr));
  // The table takes two closes and this one adds a third: the callback still runs when it answers
  // no, and only the filter's result turns false.
  EXPECT_EQ(calls, 2 + 1);
}

// Off the xcb platform (the tests' offscreen one) no filter is made.
TEST(AMWindowCloseFilter, IsMadeOnlyOverAnXConnection) {
  AMCloudTest::App();
  QWidget window;
  EXPECT_EQ(AMWindowCloseFilter::forWindow(&window, [] { return true; }), nullptr);
}

}  // namespace
