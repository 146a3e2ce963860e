/*
 * Checks a scrolling text label under the headless metrics. Setting text shows two copies side by
 * side and scrolls by one copy's width at 50 points per second on the test loop's timer, then
 * jumps back. New text restarts the run with its own font and colour, empty text stops the timer,
 * and destroying the label cancels it.
 */
#include <string>

#include <gtest/gtest.h>

#include "exam/RunningLabel.h"
#include "testing/HeadlessTest.h"

namespace quizdeck {
namespace {

class RunningLabelTest : public testing::HeadlessTest {};

// The headless metrics make a character 0.6 of the font size wide.
TEST_F(RunningLabelTest, TextRunsOneCopyAtFiftyPointsPerSecondAndJumpsBack) {
  RunningLabel label(30);
  label.setText("考试须知考试须知考试须知考试须知考试须知");  // 20 characters, 40 shown
  EXPECT_EQ(label.shownText(), label.text() + label.text());
  // Two copies of 20 characters at 0.6 × 17 points each: 40 × 10.2 = 408 points.
  EXPECT_DOUBLE_EQ(label.contentWidth(), 40 * 0.6 * 17);  // 408 points
  EXPECT_EQ(label.font(), Font{17});
  EXPECT_EQ(label.color(), Color::white(50.0 / 255.0));
  // The first run starts at once.
  EXPECT_EQ(label.runCount(), 1);
  EXPECT_DOUBLE_EQ(label.scrollFromX(), 0);
  // A run covers one copy, half of 408, so the second copy ends where the first began.
  EXPECT_DOUBLE_EQ(label.scrollToX(), 204);
  // 204 points at 50 points per second take 4.08 seconds.
  EXPECT_DOUBLE_EQ(label.scrollSeconds(), 4.08);
  EXPECT_DOUBLE_EQ((label.scrollToX() - label.scrollFromX()) / label.scrollSeconds(), 50);
  loop().advance(4.0);
  EXPECT_EQ(label.runCount(), 1);
  // The first run ends at 4.08 s, so the second starts only after this step.
  loop().advance(0.1);
  EXPECT_EQ(label.runCount(), 2);
  EXPECT_DOUBLE_EQ(label.scrollFromX(), 0);  // back to the start, seamlessly
  EXPECT_DOUBLE_EQ(label.contentOffsetX(), 204);
}

TEST_F(RunningLabelTest, NewTextRestartsWithItsFontAndColour) {
  RunningLabel label(30);
  label.setText("abc");
  label.setText("abcdef", Font{20}, Color::rgb(255, 0, 0));
  // Six characters shown twice at 0.6 × 20 points: 12 × 12 = 144 points.
  EXPECT_DOUBLE_EQ(label.contentWidth(), 12 * 0.6 * 20);
  EXPECT_EQ(label.color(), Color::rgb(255, 0, 0));
  // Restarting replaces the running timer rather than adding a second one.
  EXPECT_EQ(loop().pendingTimers(), 1u);
  label.setText("x", Font{10});
  // A call without a colour falls back to the default grey, not the red of the call before.
  EXPECT_EQ(label.color(), Color::white(50.0 / 255.0));
}

TEST_F(RunningLabelTest, EmptyTextDoesNotSpinTheLoop) {
  RunningLabel label(30);
  label.setText("abc");
  label.setText("");
  EXPECT_FALSE(label.isRunning());
  EXPECT_EQ(loop().pendingTimers(), 0u);
  loop().advance(5);
  EXPECT_DOUBLE_EQ(label.contentOffsetX(), 0);
}

TEST_F(RunningLabelTest, DestroyingTheLabelStopsItsTimer) {
  {
    RunningLabel label(30);
    label.setText("abc");
  }
  EXPECT_EQ(loop().pendingTimers(), 0u);
}

}  // namespace
}  // namespace quizdeck
