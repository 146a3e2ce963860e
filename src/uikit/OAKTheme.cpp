/*
 * Loads a theme from <name>.bundle/theme.plist into a map of OAKStyle entries, then answers
 * colour, font and image lookups by name. Styles are parsed at load, but OAKStyle builds each
 * colour or font on its first request and keeps it. Image lookups check the file system on every
 * call and return paths inside the bundle directory, which is derived from plistPath.
 */
#include "uikit/OAKTheme.h"

#include <system_error>

#include "platform/Platform.h"
#include "support/Log.h"
#include "support/Plist.h"

namespace quizdeck {

std::shared_ptr<OAKTheme> OAKTheme::themeWithName(const std::string& name, std::int32_t type) {
  if (name.empty()) {
    log::debug("error: theme name can't be nil!");
    return nullptr;
  }
  // Any type other than 0 is refused with the same message as a missing plist.
  if (type != kBundleType) {
    log::debug("error: plist of theme:{} not exist!", name);
    return nullptr;
  }
  const std::filesystem::path plist = platform::paths().resourceDir() / (name + ".bundle") / "theme.plist";
  std::error_code ec;
  // The error_code overload makes a file-system error, such as missing permission, count as a
  // missing file instead of throwing.
  if (!std::filesystem::is_regular_file(plist, ec)) {
    log::debug("error: plist of theme:{} not exist!", name);
    return nullptr;
  }
  auto theme = std::make_shared<OAKTheme>();
  theme->type = kBundleType;
  theme->name = name;
  theme->plistPath = plist.string();
  const std::optional<nlohmann::json> contents = support::readPlistFile(plist);
  if (!contents || !contents->is_object()) {
    // A damaged file leaves the theme without styles: every lookup gives none
    // and the screens keep their platform defaults.
    log::debug("error: plist of theme:{} is not a dictionary!", name);
    return theme;
  }
  // Entries that are not dictionaries are skipped one by one and the rest still load: {"a": 5,
  // "b": {"type": 1, "value": "0,0,0,1"}} gives a theme holding only style b.
  for (const auto& [styleName, entry] : contents->items()) {
    if (!entry.is_object()) {
      log::debug("error: style:{} of theme:{} is not a dictionary!", styleName, name);
      continue;
    }
    theme->styles[styleName] = OAKStyle::initWithDictionary(entry);
  }
  return theme;
}

std::optional<Color> OAKTheme::colorForName(const std::string& styleName) {
  auto it = styles.find(styleName);
  if (it == styles.end()) {
    log::debug("the color named:{} not in the theme:{}", styleName, name);
    return std::nullopt;
  }
  // colorValue may cache its result in the stored style, which is why this lookup is not const.
  return it->second.colorValue();
}

std::optional<Font> OAKTheme::fontForName(const std::string& styleName) {
  auto it = styles.find(styleName);
  if (it == styles.end()) {
    log::debug("the font named:{} not in the theme:{}", styleName, name);
    return std::nullopt;
  }
  return it->second.fontValue();
}

// The bundle directory is the parent of plistPath, so image lookups rely on plistPath having been
// set by themeWithName.
std::filesystem::path OAKTheme::bundlePath() const { return std::filesystem::path(plistPath).parent_path(); }

std::optional<std::filesystem::path> OAKTheme::imageForName(const std::string& imageName) const {
  if (imageName.empty()) return std::nullopt;
  // Image names are relative paths inside the bundle; an absolute name or one
  // climbing out with ".." would read files the theme does not own.
  const std::filesystem::path relative(imageName + "@2x.png");
  // has_root_name also catches names that carry a drive but are not absolute, such as "C:x".
  if (relative.is_absolute() || relative.has_root_name()) return std::nullopt;
  for (const auto& part : relative)
    if (part == "..") return std::nullopt;
  const std::filesystem::path file = bundlePath() / relative;
  std::error_code ec;
  // Checked on every call, so a file added or removed while the program runs is noticed.
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  return file;
}

}  // namespace quizdeck
