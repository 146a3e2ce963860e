/*
 * Tests OAKStyle's parsing of color and font values, OAKTheme's loading of a bundle's theme.plist
 * and its name lookups, and how OAKThemeManager switches themes and posts ThemeChanged. Style
 * tests build OAKStyle objects directly. Theme tests use the ThemeTest fixture to write bundles
 * into a fresh resource directory before loading them. Manager tests go through the shared
 * instance returned by OAKThemeManager::sharedInstence(), so each test first selects a theme it
 * has written. Expected log lines are checked through log::LogCapture, which collects what is
 * logged while it is alive.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "support/Log.h"
#include "uikit/OAKStyle.h"
#include "uikit/OAKTheme.h"
#include "uikit/OAKThemeManager.h"
#include "ThemeFixture.h"
#include "platform/Events.h"

namespace quizdeck {
namespace {

using testing::ThemeTest;

// Keeps the theme names of the theme changes posted.
struct ThemeChanges {
  // Registered with this as the observer token, so the destructor can remove exactly this observer
  // before the captured this becomes dangling.
  ThemeChanges() {
    events::observe<events::ThemeChanged>(platform::notificationCenter(), this,
                                          [this](const events::ThemeChanged& e) { names.push_back(e.name); });
  }
  ~ThemeChanges() { events::stopObserving(platform::notificationCenter(), this); }
  std::vector<std::string> names;
};

struct ColorCase {
  std::string value;
  std::optional<Color> expected;
};

TEST(OAKStyleTest, ColorValues) {
  // Whitespace around the components is accepted. Components are scaled from 0..255 to 0..1.
  // Anything other than exactly four components is rejected with a logged error.
  const std::vector<ColorCase> cases = {
      {" 255, 45, 81, 1 ", Color::rgb(255, 45, 81, 1)},
      {"\n0,128,255,0.5\t", Color::rgb(0, 128, 255, 0.5)},
      {"26,154,174,1", Color::rgb(26, 154, 174, 1)},
      // Out of range components are held at the ends.
      {"300,-4,0,7", Color{1, 0, 0, 1}},
      {"255,45,81", std::nullopt},
      {"255,45,81,1,0", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // A fresh capture for each case, so the error check below sees only this case's log lines.
    log::LogCapture logs;
    OAKStyle style(OAKStyle::kColorType, c.value);
    const std::optional<Color> color = style.colorValue();
    ASSERT_EQ(color.has_value(), c.expected.has_value());
    if (c.expected) {
      EXPECT_NEAR(color->r, c.expected->r, 1e-6);
      EXPECT_NEAR(color->g, c.expected->g, 1e-6);
      EXPECT_NEAR(color->b, c.expected->b, 1e-6);
      EXPECT_NEAR(color->a, c.expected->a, 1e-6);
    } else {
      EXPECT_TRUE(logs.contains("error: the themeStyle value format should be [r,g,b,alpha]"));
    }
  }
}

TEST(OAKStyleTest, BadColorIsNotKeptAndGoodColorIs) {
  OAKStyle bad(OAKStyle::kColorType, "1,2,3");
  {
    log::LogCapture logs;
    EXPECT_FALSE(bad.colorValue());
    EXPECT_FALSE(bad.colorValue());
    // The second request fails (and logs) the same way: nothing was stored.
    EXPECT_EQ(logs.lines().size(), 2u);
  }
  OAKStyle good(OAKStyle::kColorType, "255,0,0,1");
  ASSERT_TRUE(good.colorValue());
  // Changing value after the first successful read has no effect: the parsed color is cached, so
  // the old red comes back.
  good.value = "0,0,255,1";
  EXPECT_EQ(good.colorValue(), (Color{1, 0, 0, 1}));  // built once and kept
}

TEST(OAKStyleTest, WrongKindGivesNone) {
  log::LogCapture logs;
  OAKStyle font(OAKStyle::kFontType, "17");
  EXPECT_FALSE(font.colorValue());
  EXPECT_TRUE(logs.contains("warm: the theme style is not kind of color"));
  ASSERT_TRUE(font.fontValue());
  EXPECT_DOUBLE_EQ(font.fontValue()->pointSize, 17);

  OAKStyle color(OAKStyle::kColorType, "1,2,3,1");
  EXPECT_FALSE(color.fontValue());
  EXPECT_TRUE(logs.contains("warm: the theme style is not kind of font"));

  // A font value needs a leading number. "large" gives nothing, while " 15.5pt" reads as 15.5 with
  // the trailing unit ignored.
  EXPECT_FALSE(OAKStyle(OAKStyle::kFontType, "large").fontValue());
  EXPECT_DOUBLE_EQ(OAKStyle(OAKStyle::kFontType, " 15.5pt").fontValue()->pointSize, 15.5);
}

TEST(OAKStyleTest, FromDictionary) {
  // Unknown keys are ignored. In the second case a type given as the string "1" is read as 1, and
  // a numeric value 12 becomes the text "12". A non-dictionary input gives type 0 and an empty
  // value.
  const OAKStyle style = OAKStyle::initWithDictionary({{"type", 1}, {"value", "1,2,3,1"}, {"extra", true}});
  EXPECT_EQ(style.type, 1);
  EXPECT_EQ(style.value, "1,2,3,1");
  const OAKStyle texts = OAKStyle::initWithDictionary({{"type", "1"}, {"value", 12}});
  EXPECT_EQ(texts.type, 1);
  EXPECT_EQ(texts.value, "12");
  const OAKStyle empty = OAKStyle::initWithDictionary(nlohmann::json::array());
  EXPECT_EQ(empty.type, 0);
  EXPECT_EQ(empty.value, "");
}

TEST_F(ThemeTest, SelectingTheSameThemeTwicePostsOnce) {
  writeTheme("Blue", {{"textTitleColor", 1, "0,0,255,1"}});
  // The recorder is created before the first useTheme, so it should see that post and nothing from
  // the repeated call.
  ThemeChanges changes;
  auto& manager = OAKThemeManager::sharedInstence();
  manager.useTheme("Blue", 0);
  const std::shared_ptr<OAKTheme> first = manager.theme();
  manager.useTheme("Blue", 0);
  ASSERT_EQ(changes.names.size(), 1u);
  EXPECT_EQ(changes.names[0], "Blue");
  EXPECT_EQ(manager.theme(), first);  // not reloaded
  EXPECT_EQ(OAKThemeManager::colorForTextTitle(), (Color{0, 0, 1, 1}));
}

TEST_F(ThemeTest, UnknownThemeLeavesNoThemeButPosts) {
  writeTheme("Blue", {{"textTitleColor", 1, "0,0,255,1"}});
  auto& manager = OAKThemeManager::sharedInstence();
  manager.useTheme("Blue", 0);
  // Created after Blue is in use, so only the post for "Nope" is recorded; the failed load still
  // posts and clears the current theme.
  ThemeChanges changes;
  log::LogCapture logs;
  manager.useTheme("Nope", 0);
  EXPECT_TRUE(logs.contains("error: plist of theme:Nope not exist!"));
  EXPECT_EQ(manager.theme(), nullptr);
  EXPECT_EQ(changes.names, std::vector<std::string>{"Nope"});
  // With no current theme, the static lookups all come back empty instead of falling back to Blue.
  EXPECT_FALSE(OAKThemeManager::colorForTextTitle());
  EXPECT_FALSE(OAKThemeManager::fontForTextTitle());
  EXPECT_FALSE(OAKThemeManager::themeImage("Scan code"));
}

TEST_F(ThemeTest, EmptyNameChangesNothing) {
  writeTheme("Blue", {{"textTitleColor", 1, "0,0,255,1"}});
  auto& manager = OAKThemeManager::sharedInstence();
  EXPECT_FALSE(manager.colorForName("textTitleColor"));  // no theme yet
  manager.useTheme("Blue", 0);
  ThemeChanges changes;
  log::LogCapture logs;
  // An empty name is refused before anything changes: Blue stays current and no notification is
  // posted.
  manager.useTheme("", 0);
  EXPECT_TRUE(logs.contains("error: you can't use theme with name:nil"));
  EXPECT_TRUE(changes.names.empty());
  ASSERT_NE(manager.theme(), nullptr);
  EXPECT_EQ(manager.theme()->name, "Blue");
}

TEST_F(ThemeTest, LoadingFailures) {
  writeTheme("Blue", {{"textTitleColor", 1, "0,0,255,1"}});
  struct Case {
    std::string name;
    std::int32_t type;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"", 0, "error: theme name can't be nil!"},
      {"Blue", 1, "error: plist of theme:Blue not exist!"},
      {"Missing", 0, "error: plist of theme:Missing not exist!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log::LogCapture logs;
    EXPECT_EQ(OAKTheme::themeWithName(c.name, c.type), nullptr);
    EXPECT_TRUE(logs.contains(c.line));
  }
}

TEST_F(ThemeTest, MalformedPlistGivesAThemeWithoutStyles) {
  // Three kinds of bad text: truncated XML, text that is not XML, and a plist whose root is an
  // array. Each still yields a theme, with no styles.
  for (const std::string text : {"<plist><dict><key>x</key>", "not a plist at all", "<plist><array/></plist>"}) {
    SCOPED_TRACE(text);
    writePlist("Broken", text);
    log::LogCapture logs;
    const auto theme = OAKTheme::themeWithName("Broken", 0);
    ASSERT_NE(theme, nullptr);
    EXPECT_TRUE(theme->styles.empty());
    EXPECT_TRUE(logs.contains("plist of theme:Broken"));
    EXPECT_FALSE(theme->colorForName("textTitleColor"));
    EXPECT_TRUE(logs.contains("the color named:textTitleColor not in the theme:Broken"));
  }
  // A style entry that is not a dictionary is skipped; the others load.
  writePlist("Mixed",
             "<plist><dict><key>a</key><string>1,2,3,1</string>"
             "<key>b</key><dict><key>type</key><integer>1</integer><key>value</key><string>1,2,3,1</string></dict>"
             "</dict></plist>");
  const auto mixed = OAKTheme::themeWithName("Mixed", 0);
  ASSERT_NE(mixed, nullptr);
  // "a" maps to a bare string rather than a type/value dictionary, so it is dropped while "b"
  // loads.
  EXPECT_FALSE(mixed->colorForName("a"));
  EXPECT_TRUE(mixed->colorForName("b"));
}

TEST_F(ThemeTest, LookupsByName) {
  writeTheme("Blue", {{"textTitleColor", 1, "0,0,255,1"}, {"textTitleFont", 0, "16"}});
  writeImage("Blue", "tabBar/icon");
  auto theme = OAKTheme::themeWithName("Blue", 0);
  ASSERT_NE(theme, nullptr);
  EXPECT_EQ(theme->plistPath, (bundle("Blue") / "theme.plist").string());

  log::LogCapture logs;
  // A missing name and a style of the wrong kind both return nothing, but they log different
  // lines.
  EXPECT_FALSE(theme->fontForName("naviBarTitleFont"));
  EXPECT_TRUE(logs.contains("the font named:naviBarTitleFont not in the theme:Blue"));
  EXPECT_FALSE(theme->colorForName("textTitleFont"));
  EXPECT_TRUE(logs.contains("warm: the theme style is not kind of color"));

  // The name maps to <bundle>/<name>@2x.png. A missing file or an empty name gives nothing.
  EXPECT_EQ(theme->imageForName("tabBar/icon"), bundle("Blue") / "tabBar/icon@2x.png");
  EXPECT_FALSE(theme->imageForName("tabBar/other"));
  EXPECT_FALSE(theme->imageForName(""));
  // The file is looked up on every request.
  writeImage("Blue", "tabBar/other");
  // The image was absent a moment ago. It is found now because the lookup checks the file again on
  // every request.
  EXPECT_TRUE(theme->imageForName("tabBar/other"));
}

TEST_F(ThemeTest, ImageNamesCannotLeaveTheBundle) {
  writeTheme("Blue", {});
  writeFile(resources() / "secret@2x.png", "x");
  writeFile(resources() / "Other.bundle" / "icon@2x.png", "x");
  auto theme = OAKTheme::themeWithName("Blue", 0);
  ASSERT_NE(theme, nullptr);
  // Each name would resolve to an existing file outside Blue.bundle, through "..", a path into a
  // sibling bundle, or an absolute path. All of them must give nothing.
  const std::vector<std::string> names = {"../secret", "../Other.bundle/icon", "tabBar/../../secret",
                                         (resources() / "secret").string()};
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(theme->imageForName(name));
  }
}

}  // namespace
}  // namespace quizdeck
