/*
 * Tests `QZClockView`'s countdown on the headless run loop. `setTimeInterval` shows the given
 * value plus one second at once, and each one-second timer tick lowers it and refreshes the text.
 * At 900 seconds or less the clock takes its warning look. It posts the 30-second and time-out
 * notifications with the exam id, and the fixture records each one as name, id and whole seconds
 * since setup. Other cases cover spoken announcements, stopping, setting the time again,
 * destroying the clock and the accessible text.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exam/QZClockView.h"
#include "platform/Platform.h"
#include "testing/HeadlessTest.h"

namespace quizdeck {
namespace {

// Records the clock's notifications as "<name>:<examId>@<seconds since start>".
class ClockTest : public testing::HeadlessTest {
 protected:
  // The entry is built from `userInfo.at("examId")`, which throws if the key is missing, so every
  // post must carry an id. With no id set it is empty, giving entries like ":@16".
  void SetUp() override {
    HeadlessTest::SetUp();
    start_ = clock().now();
    for (const char* name : {kQZNotificationTimeLess30s, kQZNotificationTimeout}) {
      platform::notificationCenter().addObserver(this, name, [this](const platform::Notification& n) {
        posted.push_back(n.name + ":" + n.userInfo.at("examId").get<std::string>() + "@" +
                         std::to_string(static_cast<int>(clock().now() - start_)));
      });
    }
  }
  // The observer is removed before the base teardown, so no later post can call into a destroyed
  // fixture.
  void TearDown() override {
    platform::notificationCenter().removeObserver(this);
    HeadlessTest::TearDown();
  }
  // Ticks `seconds` times, collecting the text shown after each tick.
  std::vector<std::string> tick(QZClockView& clockView, int seconds) {
    std::vector<std::string> shown;
    for (int i = 0; i < seconds; ++i) {
      // Moves headless time forward one second, firing any timer that is due.
      loop().advance(1.0);
      shown.push_back(clockView.timeText());
    }
    return shown;
  }

  std::vector<std::string> posted;

 private:
  double start_ = 0;
};

// 10 shows "00:11" at once. Tick 1 shows "00:10", tick 11 reaches "00:00" and posts the time-out
// at 11 seconds, and tick 12 posts nothing more. Counting then stops with the interval at 0.
TEST_F(ClockTest, TenSecondsShowElevenAtOnceAndTimeOutAtTheTwelfthTick) {
  QZClockView clockView({0, 0, 100, 23});
  clockView.setExamId("E7");
  clockView.setTimeInterval(10);
  EXPECT_EQ(clockView.timeText(), "00:11");
  const auto shown = tick(clockView, 12);
  EXPECT_EQ(shown[0], "00:10");
  EXPECT_EQ(shown[9], "00:01");
  EXPECT_EQ(shown[10], "00:00");
  EXPECT_EQ(posted, (std::vector<std::string>{"QZNotificationTimeout:E7@11"}));
  EXPECT_FALSE(clockView.isCounting());
  EXPECT_EQ(clockView.timeText(), "00:00");
  EXPECT_DOUBLE_EQ(clockView.timeInterval(), 0);
}

// 90 × 60 - 100 × 60 = -600, which clamps to "00:00". The clock takes the warning look and times
// out at once, and later ticks repeat nothing.
TEST_F(ClockTest, TimeAlreadyUsedUpTimesOutAtOnceInTheWarningLook) {
  QZClockView clockView({0, 0, 100, 23});
  clockView.setExamId("E1");
  clockView.setTimeInterval(90 * 60 - 100 * 60);
  EXPECT_EQ(clockView.timeText(), "00:00");
  EXPECT_TRUE(clockView.isWarning());
  EXPECT_EQ(clockView.textColor(), Color::rgb(244, 255, 60));
  EXPECT_EQ(clockView.iconName(), "naviBar/navigationbar_btn_time_warning");
  EXPECT_EQ(posted, (std::vector<std::string>{"QZNotificationTimeout:E1@0"}));
  tick(clockView, 3);
  EXPECT_EQ(posted.size(), 1u);
}

// Exactly one 30-second warning is posted and announced. The fraction in 30.5 is dropped from the
// text, which shows "00:30".
TEST_F(ClockTest, ThirtySecondWarningPostsExactlyOnce) {
  QZClockView clockView({0, 0, 100, 23});
  clockView.setTimeInterval(45.5);
  tick(clockView, 14);
  EXPECT_TRUE(posted.empty());
  tick(clockView, 1);  // 46.5 at once, 31.5 after 15 ticks, 30.5 after 16
  tick(clockView, 1);
  EXPECT_EQ(posted, (std::vector<std::string>{"QZNotificationTimeLess30s:@16"}));
  EXPECT_EQ(clockView.timeText(), "00:30");
  EXPECT_DOUBLE_EQ(clockView.timeInterval(), 30.5);
  tick(clockView, 5);
  EXPECT_EQ(posted.size(), 1u);
  EXPECT_EQ(clockView.announcementCount(), 1);
  EXPECT_EQ(clockView.announcement(), "考试时间还剩30秒");
}

// A candidate who cannot see the clock hears it at the ticks that change
// its look or its meaning, once each, and never in between.
TEST_F(ClockTest, WarningsAreSpokenOnceAtFifteenMinutesFiveMinutesThirtySecondsAndTheEnd) {
  QZClockView clockView({0, 0, 100, 23});
  // The loop records each change of the announcement count, together with the remaining interval
  // after that tick.
  clockView.setTimeInterval(905);  // 906 at once
  std::vector<std::pair<int, std::string>> heard;
  int seen = clockView.announcementCount();
  for (int elapsed = 1; elapsed <= 910; ++elapsed) {
    tick(clockView, 1);
    if (clockView.announcementCount() != seen) {
      seen = clockView.announcementCount();
      heard.emplace_back(static_cast<int>(clockView.timeInterval()), clockView.announcement());
    }
  }
  EXPECT_EQ(heard, (std::vector<std::pair<int, std::string>>{{900, "考试时间还剩15分钟"},
                                                             {300, "考试时间还剩5分钟"},
                                                             {30, "考试时间还剩30秒"},
                                                             {0, "考试时间已到"}}));
}

// Each case subtracts 1 because of the immediate extra second, so the remaining time after the
// first tick is exactly the case value. 900 is already warning, and 901 is not; 899.5 shows
// "14:59", and 7500 shows "125:00".
TEST_F(ClockTest, LookTurnsToWarningAtFifteenMinutes) {
  struct Case {
    double remainingAfterTick;
    bool warning;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{{901, false, "15:01"}, {900, true, "15:00"}, {899.5, true, "14:59"},
                                         {7500, false, "125:00"}, {1, true, "00:01"}}) {
    SCOPED_TRACE(c.remainingAfterTick);
    QZClockView clockView({0, 0, 100, 23});
    clockView.setTimeInterval(c.remainingAfterTick - 1);
    EXPECT_EQ(clockView.isWarning(), c.warning);
    EXPECT_EQ(clockView.textColor(), c.warning ? Color::rgb(244, 255, 60) : Color::white(1));
    EXPECT_EQ(clockView.iconName(), c.warning ? "naviBar/navigationbar_btn_time_warning"
                                              : "naviBar/navigationbar_btn_time_normal");
    EXPECT_EQ(clockView.timeText(), c.text);
  }
}

// From 5, the display shows 6 at once and "00:04" after 2 ticks. `invalidateTimer` then removes
// the timer, so the text stays frozen and no time-out is posted.
TEST_F(ClockTest, StoppingFreezesTheDisplayAndNoTimeOutFollows) {
  QZClockView clockView({0, 0, 100, 23});
  clockView.setTimeInterval(5);
  tick(clockView, 2);
  clockView.invalidateTimer();
  const std::string frozen = clockView.timeText();
  tick(clockView, 30);
  EXPECT_EQ(clockView.timeText(), frozen);
  EXPECT_EQ(frozen, "00:04");
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(loop().pendingTimers(), 0u);
}

// Setting 120 on an expired clock restarts it with "02:01". Setting it twice still leaves a single
// pending timer.
TEST_F(ClockTest, SettingAgainRestartsAnExpiredClockAndKeepsOneTimer) {
  QZClockView clockView({0, 0, 100, 23});
  clockView.setTimeInterval(0);
  tick(clockView, 2);
  ASSERT_EQ(posted.size(), 1u);
  clockView.setTimeInterval(120);
  clockView.setTimeInterval(120);
  EXPECT_EQ(loop().pendingTimers(), 1u);
  EXPECT_EQ(clockView.timeText(), "02:01");
  tick(clockView, 1);
  EXPECT_EQ(clockView.timeText(), "02:00");
}

// Leaving the scope destroys the clock, which cancels its timer, so nothing is posted later.
TEST_F(ClockTest, DestroyingTheClockStopsItsTimer) {
  {
    QZClockView clockView({0, 0, 100, 23});
    clockView.setTimeInterval(3);
  }
  EXPECT_EQ(loop().pendingTimers(), 0u);
  loop().advance(10);
  EXPECT_TRUE(posted.empty());
}

// A time-out observer destroys the clock while the notification is being posted, and the post is
// still heard exactly once.
TEST_F(ClockTest, AnObserverMayDestroyTheClockOnTimeOut) {
  auto clockView = std::make_unique<QZClockView>(Rect{0, 0, 100, 23});
  int heard = 0;
  platform::notificationCenter().addObserver(&heard, kQZNotificationTimeout, [&](const platform::Notification&) {
    ++heard;
    clockView.reset();
  });
  clockView->setTimeInterval(1);
  tick(*clockView, 1);
  loop().advance(1);
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(clockView, nullptr);
  platform::notificationCenter().removeObserver(&heard);
}

// The icon is a square as tall as the view at its left edge, and the label fills the remaining 77
// points. The spoken text also adds one second: 724 is read as 12分05秒, and 7499 becomes 125 whole
// minutes.
TEST_F(ClockTest, LayoutAndTheTextReadAloud) {
  QZClockView clockView({0, 0, 100, 23});
  EXPECT_EQ(clockView.iconFrame(), (Rect{0, 0, 23, 23}));
  EXPECT_EQ(clockView.timeLabelFrame(), (Rect{23, 0, 77, 23}));
  struct Case {
    double set;
    std::string spoken;
  };
  for (const Case& c : std::vector<Case>{{724, "剩余时间 12分05秒"}, {58, "剩余时间 0分59秒"}, {7499, "剩余时间 125分00秒"}}) {
    clockView.setTimeInterval(c.set);
    EXPECT_EQ(clockView.accessibleText(), c.spoken);
  }
}

}  // namespace
}  // namespace quizdeck
