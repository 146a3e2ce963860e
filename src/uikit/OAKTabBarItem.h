#pragma once
// The item a tab shows in the tab bar: a title and two images (file paths of
// theme images), the highlighted one while the tab is selected. Both images
// are drawn in their own colours, never re-tinted by the bar. A missing image
// (none) shows no icon; the title stays.

#include <filesystem>
#include <optional>
#include <string>

namespace quizdeck {

struct OAKTabBarItem {
  std::string title;
  std::optional<std::filesystem::path> normalImage;
  std::optional<std::filesystem::path> highlightedImage;

  const std::optional<std::filesystem::path>& selectedImage() const { return highlightedImage; }
  const std::optional<std::filesystem::path>& unselectedImage() const { return normalImage; }
  // The images keep their own colours (the shell must not tint them).
  static constexpr bool rendersOriginalColors = true;

  friend bool operator==(const OAKTabBarItem&, const OAKTabBarItem&) = default;
};

}  // namespace quizdeck
