#pragma once
// A button of a navigation bar: an image (a theme image's file path, with the
// name it was looked up by) and/or a title, and the action a tap runs. The
// shell sizes an image button to its image. A screen changes a shown
// button's state by setting the item again and raising `changed`: the shell
// updates the button in place. `accessibilityLabel` names an image-only
// button for assistive technology (in Chinese, saying what it does); a
// button with a title is named by its title.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace quizdeck {

struct OAKBarButtonItem {
  std::string title;
  std::string imageName;
  std::optional<std::filesystem::path> image;
  std::function<void()> action;
  // A disabled button is shown dimmed and ignores taps.
  bool enabled = true;
  // A selected button is shown pressed (a toggle that is on).
  bool selected = false;
  std::string accessibilityLabel;
};

}  // namespace quizdeck
