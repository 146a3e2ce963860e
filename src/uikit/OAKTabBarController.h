#pragma once
// The tab bar: a row of tabs, each a screen (usually a navigation stack) with
// its OAKTabBarItem; the selected tab's screen is shown. It owns its screens;
// screens replaced by setViewControllers() are discarded.
//
// The bar takes the current theme's look when it is created and again on
// every events::ThemeChanged until it is destroyed: barTintColor
// "tabBarBarTintColor", tintColor "tabBarTintColor", item titles
// "tabBarItemTitleSelectedColor" / "tabBarItemTitleNormalColor" (font
// "tabBarItemTitleFont"), and the theme image "tabBarBackgroundImage" as the
// background when the theme has one (otherwise the background stays as it
// was). The bar is opaque. Main thread only.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "uikit/Color.h"
#include "uikit/Font.h"
#include "uikit/OAKViewController.h"

namespace quizdeck {

class OAKTabBarController : public OAKViewController {
 public:
  using Screen = std::shared_ptr<OAKViewController>;

  OAKTabBarController();
  ~OAKTabBarController() override;

  // Sets the tabs: screen i gets a new item with titles[i], normalImage = the
  // theme image normalImageNames[i], highlightedImage = the theme image
  // selectedImageNames[i] (none when the theme lacks it: no icon, the title
  // stays). The four lists should be of equal length; a missing title or name
  // counts as empty. Null screens and screens held elsewhere are left out.
  // The first tab is selected.
  void setViewControllers(std::vector<Screen> screens, const std::vector<std::string>& titles,
                          const std::vector<std::string>& normalImageNames,
                          const std::vector<std::string>& selectedImageNames);
  const std::vector<Screen>& viewControllers() const { return tabs_; }

  // The selected tab (0 when there are none). Selecting an index out of range
  // is ignored.
  std::size_t selectedIndex() const { return selected_; }
  void setSelectedIndex(std::size_t index);
  OAKViewController* selectedViewController() const;

  // True while the selected tab's navigation stack shows a screen that hides
  // the bottom bar.
  bool isTabBarHidden() const;

  // The look of the bar, from the theme (see above).
  void initTheme();
  std::optional<Color> barTintColor;
  std::optional<Color> tintColor;
  std::optional<Color> itemTitleSelectedColor;
  std::optional<Color> itemTitleNormalColor;
  std::optional<Font> itemTitleFont;
  std::optional<std::filesystem::path> backgroundImage;
  bool translucent = false;

  // Answered by the selected screen.
  bool shouldAutorotate() const override;
  OAKInterfaceOrientationMask supportedInterfaceOrientations() const override;

 protected:
  void visibilityChanged(bool visible) override;

 private:
  std::vector<Screen> tabs_;
  std::vector<ChangeSignal::Connection> childConnections_;
  std::size_t selected_ = 0;
};

}  // namespace quizdeck
