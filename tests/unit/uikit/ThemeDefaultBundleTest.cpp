// Guards the shipped resources: every style name the app asks for is in
// ThemeDefault with the right kind, and every image any screen asks for is a
// real PNG in its bundle.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "testing/HeadlessTest.h"
#include "uikit/OAKThemeManager.h"

namespace quizdeck {
namespace {

using testing::HeadlessTest;

// Width and height of a PNG file, or {0, 0} when it is not one.
std::pair<std::uint32_t, std::uint32_t> pngSize(const std::filesystem::path& path) {
  // Reads the 8-byte signature and the first chunk header, as far as the end of the IHDR width and
  // height fields.
  std::ifstream in(path, std::ios::binary);
  unsigned char header[24] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // A file that is missing or shorter than 24 bytes gives a short read and counts as not a PNG, as
  // does any signature mismatch.
  if (in.gcount() != sizeof header || !std::equal(signature, signature + 8, header)) return {0, 0};
  // PNG stores integers big-endian, so the four bytes are shifted into place from most to least
  // significant.
  auto be32 = [&](int at) {
    return (std::uint32_t{header[at]} << 24) | (std::uint32_t{header[at + 1]} << 16) |
           (std::uint32_t{header[at + 2]} << 8) | std::uint32_t{header[at + 3]};
  };
  // Per the PNG format, bytes 8 to 15 are the IHDR chunk's length and type, so the width starts at
  // 16 and the height at 20.
  return {be32(16), be32(20)};
}

class ThemeDefaultBundleTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    // Every check below reads the shipped theme, so a load failure stops the test here instead of
    // producing a list of misleading misses.
    OAKThemeManager::sharedInstence().useTheme("ThemeDefault", 0);
    ASSERT_NE(OAKThemeManager::sharedInstence().theme(), nullptr);
  }
};

TEST_F(ThemeDefaultBundleTest, EveryStyleOfTheAccessorsIsPresentWithItsKind) {
  const std::vector<std::string> colors = {
      "naviBarTintColor",   "naviBarBarTintColor",        "naviBarTitleColor",
      "naviBarItemTitleColor", "tabBarTintColor",         "tabBarBarTintColor",
      "tabBarItemTitleNormalColor", "tabBarItemTitleSelectedColor", "viewContentColor",
      "viewBackgroundColor", "textDetailColor",           "textTitleColor"};
  const std::vector<std::string> fonts = {"naviBarTitleFont", "naviBarItemTitleFont", "tabBarItemTitleFont",
                                          "textTitleFont", "textDetailFont"};
  auto& manager = OAKThemeManager::sharedInstence();
  for (const auto& name : colors) EXPECT_TRUE(manager.colorForName(name)) << name;
  for (const auto& name : fonts) EXPECT_TRUE(manager.fontForName(name)) << name;
  // 12 colours plus 5 fonts must equal the theme's style count, so the check also fails when the
  // theme contains a style no accessor names.
  EXPECT_EQ(manager.theme()->styles.size(), colors.size() + fonts.size());
  // The fixed accessors reach the same styles.
  EXPECT_EQ(OAKThemeManager::colorForViewBackgroud(), manager.colorForName("viewBackgroundColor"));
  EXPECT_EQ(OAKThemeManager::fontForTextDetail(), manager.fontForName("textDetailFont"));
}

TEST_F(ThemeDefaultBundleTest, EveryImageTheScreensUseIsAPngAtTwiceItsPointSize) {
  struct Image {
    std::string name;
    std::uint32_t width;  // pixels (@2x)
    std::uint32_t height;
  };
  const std::vector<Image> images = {
      {"tabBar/tabbarcontroller_icon_test_normal", 50, 50},
      {"tabBar/tabbarcontroller_icon_test_press", 50, 50},
      {"tabBar/tabbarcontroller_icon_checkresult_normal", 50, 50},
      {"tabBar/tabbarcontroller_icon_checkresult_press", 50, 50},
      {"tabBar/tabbarcontroller_icon_me_normal", 50, 50},
      {"tabBar/tabbarcontroller_icon_me_press", 50, 50},
      {"naviBar/btn_back_normal", 44, 44},
      {"naviBar/navigationbar_btn_sheet_normal", 44, 44},
      {"naviBar/navigationbar_btn_sheet_press", 44, 44},
      {"naviBar/navigationbar_btn_time_normal", 44, 44},
      {"naviBar/navigationbar_btn_time_warning", 44, 44},
      {"question/test_checkboxes_normal", 40, 40},
      {"question/test_checkboxes_selected", 40, 40},
      {"question/toolbar_btn_on_normal", 44, 44},
      {"question/toolbar_btn_on_press", 44, 44},
      {"question/toolbar_btn_next_normal", 44, 44},
      {"question/toolbar_btn_next_press", 44, 44},
      {"question/sheet_bg_notanswer", 120, 120},
      {"question/sheet_bg_haveanswer", 120, 120},
      {"question/finalresult_bg", 750, 400},
      {"shieldResultSuc", 40, 40},
      {"me/default_user", 100, 100},
      {"me/me_icon_garbage", 50, 50},
      {"me/me_icon_about", 50, 50},
      {"Scan code", 44, 44},
  };
  for (const auto& image : images) {
    SCOPED_TRACE(image.name);
    // The name is resolved through the active theme; an image the theme lacks gives an empty
    // result and stops this image's check.
    const auto path = OAKThemeManager::themeImage(image.name);
    ASSERT_TRUE(path);
    // Sizes are in pixels at @2x, so a 50 × 50 icon is drawn at 25 × 25 points.
    EXPECT_EQ(pngSize(*path), std::make_pair(image.width, image.height));
  }
  // The scan frame is looked up in its own resource bundle, not through the theme, so it is
  // checked by direct path.
  const auto scanFrame = platform::paths().resourceDir() / "TLScanView.bundle" / "enrol_bg_scan@2x.png";
  EXPECT_EQ(pngSize(scanFrame), std::make_pair(652u, 652u));
}

}  // namespace
}  // namespace quizdeck
