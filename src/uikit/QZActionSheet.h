#pragma once
// The application's own bottom action sheet: over the whole window, a
// dimmed backdrop, a white panel with a grey title and one blue button per
// other title, and apart from it, at the very bottom, one red button (the
// "cancel" position, which the answer card uses for its prominent choice).
//
// Indices: the other buttons are 0 ... n-1 in order, the bottom button is n.
// A tap on a button calls the delegate's actionSheets(sheet, index) and then
// closes the sheet; without a delegate (none given, or gone) the tap does
// nothing.
// A tap outside the panel closes the sheet without a choice.
//
// show() hands the sheet to the platform's presenter, which draws it (the
// shell slides it up over 0.25 s) and keeps it alive until it closes.
// Geometry is computed here, in points, for a window of a given size.
// Made with std::make_shared (show() hands out a shared reference). Main
// thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Presenter.h"
#include "uikit/Color.h"
#include "uikit/Rect.h"

namespace quizdeck {

class QZActionSheet;

class QZActionSheetDelegate {
 public:
  virtual ~QZActionSheetDelegate() = default;
  // Called with the chosen button's index, before the sheet closes.
  virtual void actionSheets(QZActionSheet& sheet, std::int64_t buttonIndex) = 0;
};

class QZActionSheet final : public platform::PresentedPanel,
                            public std::enable_shared_from_this<QZActionSheet> {
 public:
  static constexpr double kAnimationSeconds = 0.25;
  static constexpr double kBackdropAlpha = 0.4;
  static constexpr int kTagBase = 100;
  static constexpr double kButtonFontSize = 22;
  static constexpr double kTitleFontSize = 14;
  static constexpr double kCornerRadius = 5;

  // Where each piece sits for a window `width` x `height`.
  struct Layout {
    Rect sheet;         // the whole window
    Rect panel;         // in window coordinates
    Rect titleLabel;    // in panel coordinates
    Rect titleRule;     // in panel coordinates
    std::vector<Rect> otherButtons;  // in panel coordinates
    std::vector<Rect> otherRules;    // in panel coordinates
    Rect bottomButton;  // in window coordinates
  };

  // initWithTitle:delegate:cancelButtonTitle:otherButtonTitles:
  QZActionSheet(std::string title, std::weak_ptr<QZActionSheetDelegate> delegate, std::string cancelButtonTitle,
                std::vector<std::string> otherButtonTitles);

  const std::string& title() const { return title_; }
  const std::string& cancelButtonTitle() const { return cancelButtonTitle_; }
  const std::vector<std::string>& otherButtonTitles() const { return otherButtonTitles_; }
  Layout layout(double windowWidth, double windowHeight) const;
  // The tag of the button at `index` (index + 100), and back.
  static int tagForIndex(std::int64_t index) { return static_cast<int>(index) + kTagBase; }
  static std::int64_t indexForTag(int tag) { return tag - kTagBase; }

  // Lays the sheet over the window (once).
  void show();
  // Closes the sheet (it slides down and fades out).
  void cancel();
  bool isShown() const { return shown_; }

  // A tap on the button with `tag`.
  void clickButton(int tag);

  // The look.
  static Color backdropColor() { return Color::white(0, kBackdropAlpha); }
  static Color titleColor() { return Color::rgb(153, 153, 153); }
  static Color titleBackgroundColor() { return Color::white(1, 0.8); }
  static Color ruleColor() { return Color::rgb(154, 154, 154); }
  static Color otherButtonTitleColor() { return Color::rgb(0, 122, 255); }
  static Color bottomButtonTitleColor() { return Color::rgb(255, 0, 0); }

  // PresentedPanel: titles in index order, the bottom one last.
  std::string panelTitle() const override { return title_; }
  std::vector<std::string> panelButtons() const override;
  void pressPanelButton(int index) override { clickButton(tagForIndex(index)); }
  void tapOutsidePanel() override { cancel(); }

 private:
  std::string title_;
  std::weak_ptr<QZActionSheetDelegate> delegate_;
  std::string cancelButtonTitle_;
  std::vector<std::string> otherButtonTitles_;
  bool shown_ = false;
};

}  // namespace quizdeck
