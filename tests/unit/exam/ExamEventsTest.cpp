/*
 * Checks that each typed event under events:: travels as a named notification with a fixed object
 * and user-info shape, and that observers registered with events::observe read such notifications
 * back into the event's fields. Payloads of the wrong shape still reach the observer, with the
 * field left empty. Observers are grouped under a key pointer, so stopObserving removes only the
 * ones registered under that key.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/QZNotifications.h"
#include "exam/QZExamNotifications.h"
#include "platform/Events.h"
#include "platform/NotificationCenter.h"
#include "uikit/OAKThemeManager.h"

namespace quizdeck {
namespace {

// The shell, the sandbox's GUI runs and older observers know the events by
// their notification names and user-info keys: a typed post must put exactly
// those on the wire, and a notification of that form must read back into the
// same fields.
TEST(ExamEventsTest, TypedEventsTravelAsTheSystemsNotifications) {
  struct Case {
    std::function<void(platform::NotificationCenter&)> post;
    std::string name;
    nlohmann::json object;
    nlohmann::json userInfo;
  };
  // Exam ids go under the user-info key "examId", the theme name goes as the object, and the
  // remaining events carry null for both.
  const Case cases[] = {
      {[](auto& c) { events::post(c, events::ExamTimedOut{"E7"}); }, "QZNotificationTimeout", nullptr,
       {{"examId", "E7"}}},
      {[](auto& c) { events::post(c, events::ExamThirtySecondsLeft{"E8"}); }, "QZNotificationTimeLess30s", nullptr,
       {{"examId", "E8"}}},
      {[](auto& c) { events::post(c, events::ExamSubmitted{}); }, "QZNotificationSubmitSuccess", nullptr, nullptr},
      {[](auto& c) { events::post(c, events::SignupSucceeded{}); }, "QZNotificationSignupSuccess", nullptr, nullptr},
      {[](auto& c) { events::post(c, events::ThemeChanged{"Blue"}); }, "OAKNotificationThemeChanged", "Blue", nullptr},
      {[](auto& c) { events::post(c, events::ApplicationWillEnterForeground{}); },
       "UIApplicationWillEnterForegroundNotification", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    // A fresh center per case means a single delivery is counted and no observer from an earlier
    // case fires.
    platform::NotificationCenter center;
    std::vector<platform::Notification> seen;
    center.addObserver(&seen, c.name, [&](const platform::Notification& n) { seen.push_back(n); });
    c.post(center);
    ASSERT_EQ(seen.size(), 1u) << c.name;
    EXPECT_EQ(seen[0].object, c.object) << c.name;
    EXPECT_EQ(seen[0].userInfo, c.userInfo) << c.name;
  }
}

TEST(ExamEventsTest, ObserversReadTheFieldsAndAMalformedPayloadAsEmpty) {
  platform::NotificationCenter center;
  std::vector<std::string> timedOut, themes;
  events::observe<events::ExamTimedOut>(center, &timedOut,
                                        [&](const events::ExamTimedOut& e) { timedOut.push_back(e.examId); });
  events::observe<events::ThemeChanged>(center, &themes,
                                        [&](const events::ThemeChanged& e) { themes.push_back(e.name); });
  center.post("QZNotificationTimeout", nullptr, {{"examId", "E1"}});
  // An integer id, a positional array and a missing payload each still deliver one event, with
  // examId "".
  center.post("QZNotificationTimeout", nullptr, {{"examId", 17}});   // not a string
  center.post("QZNotificationTimeout", nullptr, nlohmann::json::array({"E1"}));  // positional
  center.post("QZNotificationTimeout");
  center.post("OAKNotificationThemeChanged", "Blue");
  // A theme name is read only from a string object; a JSON object there gives "".
  center.post("OAKNotificationThemeChanged", {{"name", "Blue"}});
  EXPECT_EQ(timedOut, (std::vector<std::string>{"E1", "", "", ""}));
  EXPECT_EQ(themes, (std::vector<std::string>{"Blue", ""}));

  // Only the observer registered under &timedOut goes; the theme observer, registered under
  // &themes, stays.
  events::stopObserving(center, &timedOut);
  EXPECT_EQ(events::observerCount<events::ExamTimedOut>(center), 0u);
  EXPECT_EQ(events::observerCount<events::ThemeChanged>(center), 1u);
}

}  // namespace
}  // namespace quizdeck
