/*
 * Keeps the shared current theme and answers colour, font and image lookups by forwarding them to
 * it, giving none while there is no theme. useTheme() replaces the theme and then posts
 * ThemeChanged.
 */
#include "uikit/OAKThemeManager.h"

#include "platform/Events.h"
#include "platform/Platform.h"
#include "platform/SharedInstance.h"
#include "support/Log.h"

namespace quizdeck {

namespace {
platform::SharedInstance<OAKThemeManager> shared;
}

OAKThemeManager& OAKThemeManager::sharedInstence() { return shared.get(); }

void OAKThemeManager::useTheme(const std::string& name, std::int32_t type) {
  if (name.empty()) {
    log::debug("error: you can't use theme with name:nil");
    return;
  }
  // Comparing with the current theme's name stops a repeated selection from reloading and
  // re-posting. After a failed load the theme is null, so the same name loads again.
  if (theme_ && theme_->name == name) return;
  theme_ = OAKTheme::themeWithName(name, type);
  // Posted after the assignment, so a handler that looks up names already gets the new theme's
  // values.
  events::post(platform::notificationCenter(), events::ThemeChanged{name});
}

std::optional<Color> OAKThemeManager::colorForName(const std::string& name) const {
  if (!theme_) return std::nullopt;
  return theme_->colorForName(name);
}

std::optional<Font> OAKThemeManager::fontForName(const std::string& name) const {
  if (!theme_) return std::nullopt;
  return theme_->fontForName(name);
}

std::optional<std::filesystem::path> OAKThemeManager::imageForName(const std::string& name) const {
  if (!theme_) return std::nullopt;
  return theme_->imageForName(name);
}

}  // namespace quizdeck
