/*
 * Tests the download-and-exam button: setState picks the title, whether taps are accepted and
 * where the progress bar sits, and taps go to a delegate. States 0 to 5 each have a fixed title.
 * Values outside that range are stored, but the button keeps its visible state and does not
 * redraw. progressWidth scales the stored fraction to a given button width, after clamping it to 0
 * to 1. The last test uses a headless fixture to check that the bar's colour comes from the active
 * theme.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/HeadlessTest.h"
#include "uikit/OAKThemeManager.h"
#include "uikit/QZProgressButton.h"

namespace quizdeck {
namespace {

// Counts the taps that reach it, so tests can tell delivered taps from dropped ones.
struct CountingDelegate final : QZProgressButtonDelegate {
  void progressButtonClicked() override { ++clicks; }
  int clicks = 0;
};

// Overrides nothing, so it relies on the delegate base giving progressButtonClicked a default
// body.
struct SilentDelegate final : QZProgressButtonDelegate {};

TEST(ProgressButton, EachStateSetsItsTitleTouchabilityAndBar) {
  struct Case {
    std::int64_t state;
    std::string title;
    bool enabled;
    // Only states 0 and 2 move the bar: 0 empties it, 2 fills it, and every other state keeps the
    // 0.4.
    double barAfter;  // bar was at 0.4 before the state
  };
  // States 1 and 3 turn taps off; 0, 2, 4 and 5 leave the button tappable.
  for (const Case& c : std::vector<Case>{{0, "开始下载试卷", true, 0.0},
                                         {1, "正在下载试卷", false, 0.4},
                                         {2, "我要考试", true, 1.0},
                                         {3, "已通过PC参与考试", false, 0.4},
                                         {4, "获取考试状态失败，请点我重试", true, 0.4},
                                         {5, "请稍等", true, 0.4}}) {
    SCOPED_TRACE(c.state);
    QZProgressButton button;
    button.setProgress(0.4);
    button.setState(c.state);
    EXPECT_EQ(button.state(), c.state);
    EXPECT_EQ(button.title(), c.title);
    EXPECT_EQ(button.isEnabled(), c.enabled);
    EXPECT_DOUBLE_EQ(button.progress(), c.barAfter);
  }
}

TEST(ProgressButton, UnknownStateIsStoredAndChangesNothingVisible) {
  QZProgressButton button;
  button.setState(3);
  button.setProgress(0.3);
  int redraws = 0;
  button.changed.connect([&] { ++redraws; });
  // Negative and too-large values are both stored as given, while the title, touchability and bar
  // stay at state 3's values.
  for (std::int64_t state : {-1, 6, 100}) {
    button.setState(state);
    EXPECT_EQ(button.state(), state);
  }
  EXPECT_EQ(button.title(), "已通过PC参与考试");
  EXPECT_FALSE(button.isEnabled());
  EXPECT_DOUBLE_EQ(button.progress(), 0.3);
  // Unknown states cause no `changed` emit, so the owner is never asked to redraw.
  EXPECT_EQ(redraws, 0);
}

TEST(ProgressButton, BarFollowsTheDownloadWithinTheButton) {
  QZProgressButton button;
  button.setState(1);
  struct Case {
    double fraction;
    double width;  // of a 300-point button
  };
  // The width is fraction × 300 after clamping to 0 to 1. For example, 0.25 gives 75, 1.7 clamps
  // to 300, -0.2 clamps to 0, and NaN counts as 0.
  for (const Case& c : std::vector<Case>{{0.25, 75}, {1.0, 300}, {1.7, 300}, {-0.2, 0}, {std::nan(""), 0}}) {
    button.setProgress(c.fraction);
    EXPECT_DOUBLE_EQ(button.progressWidth(300), c.width) << c.fraction;
  }
  button.setProgress(0.6);
  // State 2 draws a full bar whatever progress was stored, and state 0 draws none.
  button.setState(2);
  EXPECT_DOUBLE_EQ(button.progressWidth(300), 300);
  button.setState(0);
  EXPECT_DOUBLE_EQ(button.progressWidth(300), 0);
}

TEST(ProgressButton, TapsReachTheDelegateExceptInStateOne) {
  auto delegate = std::make_shared<CountingDelegate>();
  QZProgressButton button;
  button.setDelegate(delegate);
  for (std::int64_t state : {0, 2, 4, 5}) {
    button.setState(state);
    button.click();
  }
  // One delivered tap for each of the four tappable states.
  EXPECT_EQ(delegate->clicks, 4);
  // Not tappable in 3; in 1 not even when the owner makes it tappable.
  button.setState(3);
  button.click();
  button.setState(1);
  // State 1 drops taps even after setEnabled(true), so enabling from outside cannot start a second
  // download.
  button.setEnabled(true);
  button.click();
  EXPECT_EQ(delegate->clicks, 4);
}

TEST(ProgressButton, DelegatesThatIgnoreTapsOrAreGoneReceiveNothing) {
  QZProgressButton button;
  button.setState(2);
  // Each of the three clicks is made without anything to count it. The test only checks that none
  // of them fails, and SUCCEED marks that.
  button.click();  // no delegate at all
  auto silent = std::make_shared<SilentDelegate>();
  button.setDelegate(silent);
  button.click();
  auto counting = std::make_shared<CountingDelegate>();
  button.setDelegate(counting);
  counting.reset();
  button.click();
  SUCCEED();
}

TEST(ProgressButton, OwnerTitleStaysUntilTheNextState) {
  QZProgressButton button;
  button.setState(0);
  // A title set by the owner replaces the state's title without changing touchability, until the
  // next setState resets it.
  button.setTitle("重新下载");
  EXPECT_EQ(button.title(), "重新下载");
  EXPECT_TRUE(button.isEnabled());
  button.setState(1);
  EXPECT_EQ(button.title(), "正在下载试卷");
}

class ProgressButtonTheme : public testing::HeadlessTest {};

TEST_F(ProgressButtonTheme, BarTakesTheNavigationBarColourSoTheWhiteTitleStaysReadable) {
  // With no theme active, there is no bar colour at all.
  EXPECT_FALSE(QZProgressButton::progressColor().has_value());
  OAKThemeManager::sharedInstence().useTheme("ThemeDefault", 0);
  EXPECT_EQ(QZProgressButton::progressColor(), Color::rgb(26, 154, 174));
  EXPECT_NE(QZProgressButton::progressColor(), QZProgressButton::titleColor());
}

}  // namespace
}  // namespace quizdeck
