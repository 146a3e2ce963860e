/*
 * Drives QZActionSheet through the headless presenter that HeadlessTest provides. A sheet takes a
 * title, a weak delegate, a bottom button title and other button titles, and show() presents it as
 * one panel. Pressing a panel button reports an index to the delegate and then dismisses the
 * sheet. The tests check index and tag numbering, behaviour with no live delegate, a sheet owned
 * only by the presenter handling its own choice, and the layout rectangles for several window
 * sizes.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/HeadlessTest.h"
#include "uikit/QZActionSheet.h"

namespace quizdeck {
namespace {

struct RecordingDelegate final : QZActionSheetDelegate {
  // Records isShown() at the moment of the call, so a test can tell whether the delegate ran
  // before dismissal.
  void actionSheets(QZActionSheet& sheet, std::int64_t index) override {
    chosen.push_back(index);
    stillShown = sheet.isShown();
  }
  std::vector<std::int64_t> chosen;
  bool stillShown = false;
};

class ActionSheetTest : public testing::HeadlessTest {
 protected:
  std::shared_ptr<QZActionSheet> submitSheet(std::weak_ptr<QZActionSheetDelegate> delegate) {
    return std::make_shared<QZActionSheet>("您还有3题未答，答案提交后不能修改，确定提交?", std::move(delegate), "提交答案",
                                           std::vector<std::string>{"继续答题"});
  }
};

TEST_F(ActionSheetTest, ReportsContinueAsZeroAndSubmitAsOne) {
  for (int press : {0, 1}) {
    auto delegate = std::make_shared<RecordingDelegate>();
    auto sheet = submitSheet(delegate);
    sheet->show();
    ASSERT_EQ(presenter().openPanel(), sheet.get());
    // The panel lists the other buttons first and the bottom button last, so press 0 reports the
    // other button and press 1 the bottom button.
    EXPECT_EQ(presenter().openPanel()->panelButtons(), (std::vector<std::string>{"继续答题", "提交答案"}));
    ASSERT_TRUE(presenter().pressPanel(press));
    EXPECT_EQ(delegate->chosen, (std::vector<std::int64_t>{press}));
    // The delegate hears of the choice before the sheet goes.
    EXPECT_TRUE(delegate->stillShown);
    EXPECT_FALSE(sheet->isShown());
    EXPECT_EQ(presenter().openPanel(), nullptr);
  }
}

TEST_F(ActionSheetTest, TagsAreIndexPlusHundredWithTheBottomButtonLast) {
  auto delegate = std::make_shared<RecordingDelegate>();
  QZActionSheet sheet("t", delegate, "bottom", {"a", "b", "c"});
  EXPECT_EQ(QZActionSheet::tagForIndex(0), 100);
  EXPECT_EQ(QZActionSheet::tagForIndex(3), 103);
  // Tags are the index plus 100. With three other buttons the bottom button is index 3, tag 103.
  // Tags 99 and 104 fall outside and report nothing, while 102 and 103 report 2 and 3.
  for (int tag : {102, 103, 99, 104}) sheet.clickButton(tag);
  EXPECT_EQ(delegate->chosen, (std::vector<std::int64_t>{2, 3}));
}

TEST_F(ActionSheetTest, WithoutADelegateATapDoesNothingButOutsideCloses) {
  auto gone = std::make_shared<RecordingDelegate>();
  auto sheet = submitSheet(gone);
  // Resetting the only shared_ptr leaves the sheet's weak delegate expired.
  gone.reset();
  sheet->show();
  // A second show while the sheet is already shown adds no second panel.
  sheet->show();
  EXPECT_EQ(presenter().panels.size(), 1u);
  presenter().pressPanel(1);
  EXPECT_TRUE(sheet->isShown());
  presenter().openPanel()->tapOutsidePanel();
  EXPECT_FALSE(sheet->isShown());
  EXPECT_TRUE(presenter().panels.empty());
}

TEST_F(ActionSheetTest, SheetHeldOnlyByThePresenterSurvivesItsOwnChoice) {
  auto delegate = std::make_shared<RecordingDelegate>();
  // The temporary shared_ptr dies at the end of this line. With panelHistory cleared as well, the
  // open panel is the sheet's only owner while it handles the press.
  submitSheet(delegate)->show();
  presenter().panelHistory.clear();
  ASSERT_TRUE(presenter().pressPanel(1));
  EXPECT_EQ(delegate->chosen, (std::vector<std::int64_t>{1}));
  EXPECT_TRUE(presenter().panels.empty());
}

TEST(ActionSheetLayout, GeometryForAWindow) {
  struct Case {
    std::vector<std::string> others;
    double w, h;
    Rect panel;
    Rect bottom;
  };
  // Panel height is 40.5 for the title plus 50.5 per other button, and its top is h - 80 - 50 per
  // button - 40.5. For example, 320x568 with one button gives top 397.5 and height 91. The bottom
  // button is 50 high at h - 70. Panel and bottom button are inset 10 on each side, so their width
  // is w - 20.
  for (const Case& c : std::vector<Case>{
           {{"继续答题"}, 320, 568, {10, 568 - 80 - 50 - 40.5, 300, 50.5 + 40.5}, {10, 498, 300, 50}},
           {{"a", "b", "c"}, 375, 667, {10, 667 - 80 - 150 - 40.5, 355, 151.5 + 40.5}, {10, 597, 355, 50}},
           {{}, 320, 480, {10, 480 - 80 - 40.5, 300, 40.5}, {10, 410, 300, 50}}}) {
    QZActionSheet sheet("t", {}, "b", c.others);
    const auto l = sheet.layout(c.w, c.h);
    EXPECT_EQ(l.sheet, (Rect{0, 0, c.w, c.h}));
    EXPECT_EQ(l.panel, c.panel);
    EXPECT_EQ(l.bottomButton, c.bottom);
    EXPECT_EQ(l.titleLabel, (Rect{5, 0, c.panel.width - 10, 40}));
    EXPECT_EQ(l.titleRule, (Rect{0, 40, c.panel.width, 0.5}));
    ASSERT_EQ(l.otherButtons.size(), c.others.size());
    for (std::size_t i = 0; i < c.others.size(); ++i) {
      // Each other button starts 40.5 below the panel top, for the title and its rule, and then
      // every 50.5, for a button and its rule. Its rule lies 50 below the button top, at 90.5, 141
      // and 191.5.
      const double top = 50.5 * static_cast<double>(i) + 40.5;
      EXPECT_EQ(l.otherButtons[i], (Rect{5, top, c.panel.width - 10, 50}));
      EXPECT_DOUBLE_EQ(l.otherRules[i].y, 50.5 * static_cast<double>(i) + 90.5);
    }
  }
}

}  // namespace
}  // namespace quizdeck
