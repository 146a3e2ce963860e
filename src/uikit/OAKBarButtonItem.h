#pragma once
// A button of a navigation bar: an image (a theme image's file path, with the
// name it was looked up by) and/or a title, and the action a tap runs. The
// shell sizes an image button to its image.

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
};

}  // namespace quizdeck
