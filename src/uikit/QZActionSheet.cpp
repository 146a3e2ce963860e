/*
 * Computes the action sheet's geometry and turns panel presses into delegate calls by tag.
 */
#include "uikit/QZActionSheet.h"

#include "platform/Platform.h"

namespace quizdeck {

namespace {
constexpr double kMargin = 10;
constexpr double kButtonHeight = 50;
constexpr double kButtonPitch = 50.5;
constexpr double kTitleHeight = 40;
constexpr double kTitleBlock = 40.5;
constexpr double kRule = 0.5;
}  // namespace

QZActionSheet::QZActionSheet(std::string title, std::weak_ptr<QZActionSheetDelegate> delegate,
                             std::string cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)),
      delegate_(std::move(delegate)),
      cancelButtonTitle_(std::move(cancelButtonTitle)),
      otherButtonTitles_(std::move(otherButtonTitles)) {}

// Example, w 375, h 667, two other titles: bottomButton y 597, height 50. The panel starts at 667
// − 80 − 100 − 40.5 = 446.5, with height 2 × 50.5 + 40.5 = 141.5. Button tops are 40.5 and 91, and
// rules sit at 90.5 and 141.
QZActionSheet::Layout QZActionSheet::layout(double w, double h) const {
  const double n = static_cast<double>(otherButtonTitles_.size());
  Layout l;
  l.sheet = {0, 0, w, h};
  l.bottomButton = {kMargin, h - 70, w - 2 * kMargin, kButtonHeight};
  l.panel = {kMargin, h - 80 - kButtonHeight * n - kTitleBlock, w - 2 * kMargin, kButtonPitch * n + kTitleBlock};
  l.titleLabel = {5, 0, l.panel.width - 10, kTitleHeight};
  l.titleRule = {0, kTitleHeight, l.panel.width, kRule};
  for (std::size_t i = 0; i < otherButtonTitles_.size(); ++i) {
    const double top = kButtonPitch * static_cast<double>(i) + kTitleBlock;
    l.otherButtons.push_back({5, top, l.panel.width - 10, kButtonHeight});
    l.otherRules.push_back({0, top + kButtonHeight, l.panel.width, kRule});
  }
  return l;
}

std::vector<std::string> QZActionSheet::panelButtons() const {
  std::vector<std::string> titles = otherButtonTitles_;
  titles.push_back(cancelButtonTitle_);
  return titles;
}

// shown_ keeps a second show() from presenting again. cancel() dismisses only while the sheet is
// shown.
void QZActionSheet::show() {
  if (shown_) return;
  shown_ = true;
  platform::presenter().presentPanel(shared_from_this());
}

void QZActionSheet::cancel() {
  if (!shown_) return;
  shown_ = false;
  platform::presenter().dismissPanel(*this);
}

// Valid indices are 0 through n, where n is the bottom button: tag 100 + n passes and tag 99 gives
// −1 and is ignored.
void QZActionSheet::clickButton(int tag) {
  const std::int64_t index = indexForTag(tag);
  if (index < 0 || index > static_cast<std::int64_t>(otherButtonTitles_.size())) return;
  auto delegate = delegate_.lock();
  if (!delegate) return;
  // The presenter may hold the last reference; stay alive through the call.
  auto self = weak_from_this().lock();
  delegate->actionSheets(*this, index);
  // Closing comes after the delegate call, so the sheet is still shown during it. self keeps the
  // sheet alive while the presenter lets go of it.
  cancel();
}

}  // namespace quizdeck
