#pragma once
// The current theme of the application. One shared instance
// (sharedInstence()); no theme until the first useTheme(). Screens ask it for
// a colour, font or image by name and get the current theme's value, or none
// when there is no theme or the theme lacks the name (the caller keeps its
// platform default). Selecting a different theme posts
// events::ThemeChanged through platform::notificationCenter() so that shown screens re-apply their look.
// Main thread only.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/NotificationCenter.h"
#include "uikit/Color.h"
#include "uikit/Font.h"
#include "uikit/OAKTheme.h"

namespace quizdeck {

namespace events {
// The current theme changed to `name` (on the wire: the notification's
// object); shown screens re-apply their look.
struct ThemeChanged {
  static constexpr const char* kName = "OAKNotificationThemeChanged";
  std::string name;
  void encode(platform::Notification& note) const { note.object = name; }
  static ThemeChanged decode(const platform::Notification& note) {
    return {note.object.is_string() ? note.object.get<std::string>() : std::string()};
  }
};
}  // namespace events

class OAKThemeManager final {
 public:
  OAKThemeManager() = default;
  OAKThemeManager(const OAKThemeManager&) = delete;
  OAKThemeManager& operator=(const OAKThemeManager&) = delete;

  static OAKThemeManager& sharedInstence();

  // Selects the theme `name` of `type`. An empty name logs "error: you can't
  // use theme with name:nil" and changes nothing; the name of the current
  // theme does nothing (no reload, no notification). Otherwise the theme is
  // loaded and becomes current even when loading failed (then there is no
  // theme and every lookup gives none), and the change is posted.
  void useTheme(const std::string& name, std::int32_t type);

  // The current theme; null before the first selection or after a failed one.
  const std::shared_ptr<OAKTheme>& theme() const { return theme_; }

  // Forward to the current theme; none without one.
  std::optional<Color> colorForName(const std::string& name) const;
  std::optional<Font> fontForName(const std::string& name) const;
  std::optional<std::filesystem::path> imageForName(const std::string& name) const;

  // Class-level accessors: each asks the shared manager.
  static std::optional<Color> themeColor(const std::string& name) { return sharedInstence().colorForName(name); }
  static std::optional<Font> themeFont(const std::string& name) { return sharedInstence().fontForName(name); }
  static std::optional<std::filesystem::path> themeImage(const std::string& name) {
    return sharedInstence().imageForName(name);
  }

  static std::optional<Color> colorForNaviBarTint() { return themeColor("naviBarTintColor"); }
  static std::optional<Color> colorForNaviBarBarTint() { return themeColor("naviBarBarTintColor"); }
  static std::optional<Color> colorForNaviBarTitle() { return themeColor("naviBarTitleColor"); }
  static std::optional<Color> colorForNaviBarItemTitle() { return themeColor("naviBarItemTitleColor"); }
  static std::optional<Color> colorForTabBarTint() { return themeColor("tabBarTintColor"); }
  static std::optional<Color> colorForTabBarBarTint() { return themeColor("tabBarBarTintColor"); }
  static std::optional<Color> colorForTabBarItemTitleNormal() { return themeColor("tabBarItemTitleNormalColor"); }
  static std::optional<Color> colorForTabBarItemTitleSelected() { return themeColor("tabBarItemTitleSelectedColor"); }
  static std::optional<Color> colorForViewContent() { return themeColor("viewContentColor"); }
  static std::optional<Color> colorForViewBackgroud() { return themeColor("viewBackgroundColor"); }
  static std::optional<Color> colorForTextDetail() { return themeColor("textDetailColor"); }
  static std::optional<Color> colorForTextTitle() { return themeColor("textTitleColor"); }
  static std::optional<Font> fontForNaviBarTitle() { return themeFont("naviBarTitleFont"); }
  static std::optional<Font> fontForNaviBarItemTitle() { return themeFont("naviBarItemTitleFont"); }
  static std::optional<Font> fontForTabBarItemTitle() { return themeFont("tabBarItemTitleFont"); }
  static std::optional<Font> fontForTextTitle() { return themeFont("textTitleFont"); }
  static std::optional<Font> fontForTextDetail() { return themeFont("textDetailFont"); }
  static std::optional<std::filesystem::path> imageForTabBarBackground() { return themeImage("tabBarBackgroundImage"); }
  static std::optional<std::filesystem::path> imageForNaviBarBackground() { return themeImage("naviBarBackgroundImage"); }

 private:
  std::shared_ptr<OAKTheme> theme_;
};

}  // namespace quizdeck
