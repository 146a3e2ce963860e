/*
 * Keeps the tab list and the selected index, and turns theme changes, tab-list changes and
 * selection into parent links, appearance changes and change notices. The constructor reads the
 * theme once and subscribes to ThemeChanged with this as the observer key; the destructor
 * unsubscribes and cuts each tab's change connection. setViewControllers refills tabs_ and
 * childConnections_ in the same order, so index i of one always pairs with index i of the other.
 * Orientation questions and the bar's visibility are passed on to the selected tab.
 */
#include "uikit/OAKTabBarController.h"

#include <algorithm>

#include "platform/Events.h"
#include "platform/Platform.h"
#include "support/Log.h"
#include "uikit/OAKNavigationController.h"
#include "uikit/OAKThemeManager.h"

namespace quizdeck {

namespace {
// An index past the end gives a shared empty string, so a shorter title or image list leaves later
// tabs untitled or without icons instead of reading past the end.
const std::string& at(const std::vector<std::string>& list, std::size_t i) {
  static const std::string empty;
  return i < list.size() ? list[i] : empty;
}
}  // namespace

OAKTabBarController::OAKTabBarController() {
  initTheme();
  events::observe<events::ThemeChanged>(platform::notificationCenter(), this,
                                         [this](const events::ThemeChanged&) { initTheme(); });
}

// Unsubscribes only while the platform and its notification centre still exist, since at shutdown
// they may already be gone.
OAKTabBarController::~OAKTabBarController() {
  if (platform::isInstalled() && platform::current().notificationCenter)
    events::stopObserving(platform::notificationCenter(), this);
  // childConnections_[i] belongs to tabs_[i] because both are filled in the same order.
  for (std::size_t i = 0; i < tabs_.size(); ++i) {
    tabs_[i]->changed.disconnect(childConnections_[i]);
    setParent(*tabs_[i], nullptr);
  }
}

void OAKTabBarController::initTheme() {
  // The desktop always has the modern bar: a bar colour and a separate tint.
  barTintColor = OAKThemeManager::colorForTabBarBarTint();
  tintColor = OAKThemeManager::colorForTabBarTint();
  itemTitleSelectedColor = OAKThemeManager::colorForTabBarItemTitleSelected();
  itemTitleNormalColor = OAKThemeManager::colorForTabBarItemTitleNormal();
  itemTitleFont = OAKThemeManager::fontForTabBarItemTitle();
  if (auto image = OAKThemeManager::imageForTabBarBackground()) backgroundImage = std::move(image);
  translucent = false;
  notifyChanged();
}

void OAKTabBarController::setViewControllers(std::vector<Screen> screens, const std::vector<std::string>& titles,
                                             const std::vector<std::string>& normalImageNames,
                                             const std::vector<std::string>& selectedImageNames) {
  // Unequal lengths are only logged; the build goes on with missing entries read as empty.
  if (titles.size() != screens.size() || normalImageNames.size() != screens.size() ||
      selectedImageNames.size() != screens.size())
    log::debug("tab bar: {} screens but {} titles, {} normal and {} selected images", screens.size(), titles.size(),
               normalImageNames.size(), selectedImageNames.size());

  // The old tabs are moved out so the loop below can tell which are kept; their connections are
  // cut by shared index before the connection list is emptied.
  std::vector<Screen> old = std::move(tabs_);
  for (std::size_t i = 0; i < old.size(); ++i) old[i]->changed.disconnect(childConnections_[i]);
  childConnections_.clear();
  // A moved-from vector is only guaranteed to be valid, so it is cleared to be sure it is empty
  // before refilling.
  tabs_.clear();

  for (std::size_t i = 0; i < screens.size(); ++i) {
    Screen& screen = screens[i];
    // Skipping the bar itself keeps it from becoming its own child.
    if (!screen || screen.get() == this) continue;
    // A screen already parented here (a tab kept across calls) may be added again; one with
    // another parent is refused, so a screen never sits in two containers.
    const bool wasOurs = screen->parentViewController() == this;
    if (screen->parentViewController() && !wasOurs) {
      log::debug("tab bar: a screen held by another container was left out");
      continue;
    }
    // Duplicates are added once: screens {A, B, A} give two tabs, and the second A's title and
    // images are ignored.
    if (std::find(tabs_.begin(), tabs_.end(), screen) != tabs_.end()) continue;
    // Titles and images are read at the input index i, not the tab position, so a skipped screen
    // drops its own entries and does not shift the rest.
    screen->setTabBarItem(OAKTabBarItem{at(titles, i), OAKThemeManager::themeImage(at(normalImageNames, i)),
                                        OAKThemeManager::themeImage(at(selectedImageNames, i))});
    setParent(*screen, this);
    tabs_.push_back(std::move(screen));
  }
  // A tab's own changes (a push hiding the bar) change what the bar shows.
  for (auto& tab : tabs_) childConnections_.push_back(tab->changed.connect([this] { notifyChanged(); }));

  // Old screens that were not kept are made to disappear and unparented before being released;
  // kept ones already received new items above.
  for (auto& screen : old) {
    if (std::find(tabs_.begin(), tabs_.end(), screen) != tabs_.end()) continue;
    setAppearing(*screen, false);
    setParent(*screen, nullptr);
    releaseLater(std::move(screen));
  }
  // Selection returns to the first tab; the others are marked not appearing, and the first appears
  // only while the bar itself is visible.
  selected_ = 0;
  for (std::size_t i = 1; i < tabs_.size(); ++i) setAppearing(*tabs_[i], false);
  if (isVisible() && !tabs_.empty()) setAppearing(*tabs_[0], true);
  notifyChanged();
}

void OAKTabBarController::setSelectedIndex(std::size_t index) {
  // Re-selecting the current index or one past the end does nothing and sends no change notice.
  if (index >= tabs_.size() || index == selected_) return;
  // Appearance moves from the old tab to the new one only while the bar is visible; otherwise only
  // the index changes, and visibilityChanged shows the selected tab later.
  if (isVisible()) setAppearing(*tabs_[selected_], false);
  selected_ = index;
  if (isVisible()) setAppearing(*tabs_[selected_], true);
  notifyChanged();
}

OAKViewController* OAKTabBarController::selectedViewController() const {
  return selected_ < tabs_.size() ? tabs_[selected_].get() : nullptr;
}

bool OAKTabBarController::isTabBarHidden() const {
  // Only a navigation controller can hide the bar; any other selected screen, or none, leaves it
  // shown.
  auto* nav = dynamic_cast<OAKNavigationController*>(selectedViewController());
  return nav && nav->isTabBarHidden();
}

bool OAKTabBarController::shouldAutorotate() const {
  auto* selected = selectedViewController();
  // With no tabs, the base class defaults answer.
  return selected ? selected->shouldAutorotate() : OAKViewController::shouldAutorotate();
}

OAKInterfaceOrientationMask OAKTabBarController::supportedInterfaceOrientations() const {
  auto* selected = selectedViewController();
  return selected ? selected->supportedInterfaceOrientations() : OAKViewController::supportedInterfaceOrientations();
}

void OAKTabBarController::visibilityChanged(bool visible) {
  // Only the selected tab follows the bar's visibility; the others stay not appearing.
  if (auto* selected = selectedViewController()) setAppearing(*selected, visible);
}

}  // namespace quizdeck
