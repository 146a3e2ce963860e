/*
 * Drives ApplicationLifecycle through sequences of window events. Each test checks that a sequence
 * gives the same ordered transitions both as posted notifications and as delegate calls, and then
 * checks the final state. The fixture is both the test and the delegate. SetUp subscribes one
 * observer per notification type, and each appends a short name to posted, while the delegate
 * overrides append the same names to told. One expected table can then be compared against both
 * vectors. A second test checks that notification observers run before the delegate for the same
 * transition.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ApplicationLifecycle.h"
#include "platform/Platform.h"
#include "testing/HeadlessTest.h"
#include "platform/Events.h"

namespace quizdeck::platform {
namespace {

using Lifecycle = ApplicationLifecycle;

// Short names for what the tables expect.
const std::string kActive = "active", kResign = "resign", kBackground = "background", kForeground = "foreground",
                  kTerminate = "terminate";

class ApplicationLifecycleTest : public quizdeck::testing::HeadlessTest, public ApplicationLifecycleDelegate {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    record<events::ApplicationDidBecomeActive>(kActive);
    record<events::ApplicationWillResignActive>(kResign);
    record<events::ApplicationDidEnterBackground>(kBackground);
    record<events::ApplicationWillEnterForeground>(kForeground);
    record<events::ApplicationWillTerminate>(kTerminate);
    // The fixture's own lifecycle serves only the ordering test. The table test builds a fresh one
    // per row, so state from one row never carries into the next.
    lifecycle.setDelegate(this);
  }
  template <class Event>
  void record(const std::string& shortName) {
    // Registers with this as the observer key, so the single stopObserving(this) in TearDown
    // removes all five subscriptions. The short name is captured by value rather than kept as the
    // parameter reference.
    events::observe<Event>(notificationCenter(), this, [this, shortName](const Event&) { posted.push_back(shortName); });
  }
  void TearDown() override {
    // Unsubscribes before the base class tears down, because the notification center comes from
    // HeadlessTest and the lambdas capture this.
    events::stopObserving(notificationCenter(), this);
    HeadlessTest::TearDown();
  }

  void applicationDidBecomeActive() override { told.push_back(kActive); }
  void applicationWillResignActive() override { told.push_back(kResign); }
  void applicationDidEnterBackground() override { told.push_back(kBackground); }
  void applicationWillEnterForeground() override { told.push_back(kForeground); }
  void applicationWillTerminate() override { told.push_back(kTerminate); }

  Lifecycle lifecycle;
  std::vector<std::string> posted;
  std::vector<std::string> told;
};

// Abstract inputs for the table; the loop below maps each one to the matching window call on the
// lifecycle.
enum class Event { activate, deactivate, hide, show, quit };

// One table row: a label for failure traces, the input events, the transitions expected in order
// on both channels, and the state afterwards.
struct Case {
  const char* what;
  std::vector<Event> events;
  std::vector<std::string> expected;
  Lifecycle::State end;
};

TEST_F(ApplicationLifecycleTest, WindowEventsBecomeTheApplicationsTransitions) {
  using E = Event;
  using S = Lifecycle::State;
  // Activation straight from the background is expected to insert the resign, background and
  // foreground steps. Repeated hide or show reports add nothing, and every event after terminate
  // is ignored. For example, the repeated-reports row emits background once for two hides and
  // foreground once for two shows, then ends inactive because no activation follows the show.
  const Case cases[] = {
      {"the launch activates without a return to the foreground", {E::activate}, {kActive}, S::active},
      {"losing focus to another window only resigns", {E::activate, E::deactivate, E::activate},
       {kActive, kResign, kActive}, S::active},
      {"minimising enters the background, restoring comes back",
       {E::activate, E::hide, E::show, E::activate},
       {kActive, kResign, kBackground, kForeground, kActive}, S::active},
      {"activation straight from the background passes through the foreground", {E::activate, E::hide, E::activate},
       {kActive, kResign, kBackground, kForeground, kActive}, S::active},
      {"hidden after losing focus resigns only once", {E::activate, E::deactivate, E::hide},
       {kActive, kResign, kBackground}, S::background},
      {"repeated reports change nothing", {E::activate, E::activate, E::hide, E::hide, E::show, E::show},
       {kActive, kResign, kBackground, kForeground}, S::inactive},
      {"showing a window that never left changes nothing", {E::activate, E::show}, {kActive}, S::active},
      {"quit while active resigns, then terminates", {E::activate, E::quit}, {kActive, kResign, kTerminate},
       S::terminated},
      {"quit from the background terminates", {E::activate, E::hide, E::quit},
       {kActive, kResign, kBackground, kTerminate}, S::terminated},
      {"quit and session end terminate once, nothing follows",
       {E::activate, E::quit, E::quit, E::activate, E::hide, E::show},
       {kActive, kResign, kTerminate}, S::terminated},
      {"a window hidden before its first activation", {E::hide, E::activate}, {kBackground, kForeground, kActive},
       S::active},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Lifecycle fresh;
    fresh.setDelegate(this);
    // posted and told belong to the fixture and are shared by all rows, so they are emptied before
    // each case.
    posted.clear();
    told.clear();
    for (Event e : c.events) {
      switch (e) {
        case E::activate: fresh.windowActivated(); break;
        case E::deactivate: fresh.windowDeactivated(); break;
        case E::hide: fresh.windowHidden(); break;
        case E::show: fresh.windowShown(); break;
        case E::quit: fresh.willTerminate(); break;
      }
    }
    EXPECT_EQ(posted, c.expected);
    EXPECT_EQ(told, c.expected) << "the delegate hears the same transitions";
    EXPECT_EQ(fresh.state(), c.end);
  }
}

TEST_F(ApplicationLifecycleTest, TheDelegateIsToldAfterTheNotificationWasDelivered) {
  // An observer of the notification (a screen saving its page) runs before
  // the delegate (the application's own hook).
  std::vector<std::string> order;
  // Subscribed under &order rather than this, so the fixture's TearDown does not remove it and the
  // explicit stopObserving at the end removes only this observer.
  events::observe<events::ApplicationDidEnterBackground>(notificationCenter(), &order,
                                                        [&](const auto&) { order.push_back("observer"); });
  // A local delegate that records only the background hook. It can be instantiated, so the other
  // hooks are not pure virtual.
  struct Delegate final : ApplicationLifecycleDelegate {
    std::vector<std::string>* order;
    void applicationDidEnterBackground() override { order->push_back("delegate"); }
  } delegate;
  delegate.order = &order;
  lifecycle.setDelegate(&delegate);
  // Activate then hide, the same path the table's hidden-window rows take, yields one background
  // transition to order against the observer.
  lifecycle.windowActivated();
  lifecycle.windowHidden();
  EXPECT_EQ(order, (std::vector<std::string>{"observer", "delegate"}));
  // Removes the observer before order leaves scope, since its callback captures order by
  // reference.
  events::stopObserving(notificationCenter(), &order);
}

}  // namespace
}  // namespace quizdeck::platform
