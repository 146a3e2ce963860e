#pragma once
// A theme: a named resource bundle "<name>.bundle" in the resource directory
// (platform::paths().resourceDir()) holding the property list "theme.plist"
// of styles and the image files "<image name>@2x.png" (an image name may hold
// a sub-path such as "tabBar/tabbarcontroller_icon_me_normal").
//
// Every failure logs its line and yields none; nothing is shown to the user.
// Main thread only.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "uikit/Color.h"
#include "uikit/Font.h"
#include "uikit/OAKStyle.h"

namespace quizdeck {

class OAKTheme final {
 public:
  // The only loadable kind: a bundle in the application's resources.
  static constexpr std::int32_t kBundleType = 0;

  // Loads the theme named `name` of `type`. None, with a log line, when the
  // name is empty ("error: theme name can't be nil!"), the type is not 0 or
  // the bundle has no theme.plist ("error: plist of theme:<name> not exist!").
  // A theme.plist that is not a readable dictionary is logged and gives a
  // theme without styles.
  static std::shared_ptr<OAKTheme> themeWithName(const std::string& name, std::int32_t type);

  // The style's colour or font. A name the theme does not hold logs "the color
  // named:<name> not in the theme:<theme>" (or "the font named:...") and
  // gives none; so does a style of the wrong kind (see OAKStyle).
  std::optional<Color> colorForName(const std::string& styleName);
  std::optional<Font> fontForName(const std::string& styleName);
  // The path of the file "<imageName>@2x.png" in the theme's bundle, looked
  // up on every request; none when the file does not exist or the name would
  // leave the bundle.
  std::optional<std::filesystem::path> imageForName(const std::string& imageName) const;

  std::int32_t type = kBundleType;
  std::string name;
  std::map<std::string, OAKStyle> styles;
  std::string plistPath;

  // The bundle directory: the folder holding theme.plist.
  std::filesystem::path bundlePath() const;
};

}  // namespace quizdeck
