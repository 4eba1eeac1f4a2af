// The four application events: registered types, payloads and delivery.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMainWindow>
#include <QObject>

#include <memory>
#include <set>

#include "VelmAppDidFinishLaunchingEvent.h"
#include "VelmCrashUserInfoEvent.h"
#include "VelmQuitEvent.h"
#include "VelmUserEmailEvent.h"
#include "WidgetsTestApp.h"

namespace velm_application_events_tests {
namespace {

// Each kEventType must differ from the others, checked by collecting them into a std::set and
// expecting four entries, and each must lie in Qt's custom range [QEvent::User, QEvent::MaxUser].
TEST(VelmApplicationEvents, TypesAreDistinctUserEventTypes) {
  const int types[] = {VelmQuitEvent::kEventType, VelmAppDidFinishLaunchingEvent::kEventType,
                       VelmUserEmailEvent::kEventType, VelmCrashUserInfoEvent::kEventType};
  const std::set<int> distinct(std::begin(types), std::end(types));
  EXPECT_EQ(distinct.size(), 4u);
  for (const int type : types) {
    EXPECT_GE(type, QEvent::User);
    EXPECT_LE(type, QEvent::MaxUser);
  }
}

TEST(VelmApplicationEvents, EachEventCarriesItsOwnType) {
  EXPECT_EQ(VelmQuitEvent().type(), VelmQuitEvent::kEventType);
  EXPECT_EQ(VelmAppDidFinishLaunchingEvent(nullptr).type(), VelmAppDidFinishLaunchingEvent::kEventType);
  EXPECT_EQ(VelmUserEmailEvent("id", "mail").type(), VelmUserEmailEvent::kEventType);
  // The overload that takes a type first reports that type, here User + 7, instead of kEventType.
  EXPECT_EQ(VelmUserEmailEvent(QEvent::Type(QEvent::User + 7), "id", "mail").type(), QEvent::User + 7);
}

// The arguments are identifier, name and email in that order; the crash-info type differs from the
// user-email type although both carry an email.
TEST(VelmApplicationEvents, CrashUserInfoTakesIdentifierNameAndEmailInThatOrder) {
  const VelmCrashUserInfoEvent event("user-17", "Ada Lovelace", "ada@example.com");
  EXPECT_EQ(event.userId(), "user-17");
  EXPECT_EQ(event.userName(), "Ada Lovelace");
  EXPECT_EQ(event.userEmail(), "ada@example.com");
  EXPECT_EQ(event.type(), VelmCrashUserInfoEvent::kEventType);
  EXPECT_NE(event.type(), VelmUserEmailEvent::kEventType);
}

TEST(VelmApplicationEvents, LaunchEventBorrowsTheMainWindow) {
  EXPECT_EQ(VelmAppDidFinishLaunchingEvent(nullptr).mainWindow(), nullptr);
  VelmWidgetsTest::App();
  QMainWindow window;
  { VelmAppDidFinishLaunchingEvent event(&window); EXPECT_EQ(event.mainWindow(), &window); }
  EXPECT_TRUE(window.objectName().isEmpty());  // still alive after the event is gone
}

// Records every application event delivered to it.
class Receiver : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == VelmCrashUserInfoEvent::kEventType) {
      // The type is checked first and the cast second; if the cast fails, the counter still rises
      // but name and email stay empty.
      const auto* info = dynamic_cast<VelmCrashUserInfoEvent*>(e);
      if (info != nullptr) name = info->userName(), email = info->userEmail();
      ++crashInfo;
      // Returning true marks the two custom types as handled; every other event goes on to
      // QObject.
      return true;
    }
    if (e->type() == VelmQuitEvent::kEventType) { ++quit; return true; }
    return QObject::event(e);
  }
  int crashInfo = 0;
  int quit = 0;
  QString name;
  QString email;
};

TEST(VelmApplicationEvents, PostedEventsAreDeliveredAndIdentifiedByType) {
  VelmWidgetsTest::App();
  Receiver receiver;
  QCoreApplication::postEvent(&receiver, new VelmCrashUserInfoEvent("id", "Name", "name@example.com"));
  QCoreApplication::postEvent(&receiver, new VelmQuitEvent());
  // postEvent takes each event and queues it; sendPostedEvents delivers this receiver's queue at
  // once, so the counts can be read with no event loop running.
  QCoreApplication::sendPostedEvents(&receiver);
  EXPECT_EQ(receiver.crashInfo, 1);
  EXPECT_EQ(receiver.quit, 1);
  EXPECT_EQ(receiver.name, "Name");
  EXPECT_EQ(receiver.email, "name@example.com");
}

}  // namespace
}  // namespace velm_application_events_tests
