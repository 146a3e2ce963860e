/*
 * Builds the view of a navigation stack: a NavigationBar above a stacked layout that holds one
 * ScreenView per screen, keyed by the screen's pointer. modelChanged restyles the bar, drops the
 * views of screens no longer on the stack, makes the top screen's view the first time it is seen
 * and brings it forward, then follows that screen so its own changes reach showBar. Back taps pop
 * the stack; left and right taps go to the followed top screen.
 */
#include "views/NavigationView.h"

#include <QAccessible>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "uikit/OAKNavigationController.h"
#include "views/Accessibility.h"
#include "views/NavigationBar.h"
#include "views/ViewContext.h"
#include "views/ViewRegistry.h"

namespace quizdeck::qt {

QUIZDECK_REGISTER_VIEW(OAKNavigationController, NavigationView);

NavigationView::NavigationView(std::shared_ptr<OAKNavigationController> navigation, ViewContext& context)
    : ScreenView(navigation, context), navigation_(std::move(navigation)) {
  setObjectName("navigationView");
  // The screens below the top one are not in the tree.
  Accessibility::markVisibleChildrenOnly(this, QAccessible::Client);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  bar_ = new NavigationBar(this);
  layout->addWidget(bar_);
  content_ = new QStackedLayout;
  layout->addLayout(content_, 1);

  // The back handler keeps the stack only weakly, so the connection adds no owner of it; a tap
  // after the stack has gone does nothing.
  std::weak_ptr<OAKNavigationController> weak = navigation_;
  connect(bar_, &NavigationBar::backTapped, this, [weak] {
    if (auto stack = weak.lock()) stack->popViewController(true);
  });
  connect(bar_, &NavigationBar::leftTapped, this, [this] {
    if (followed_) followed_->tapLeftBarButton();
  });
  connect(bar_, &NavigationBar::rightTapped, this, [this] {
    if (followed_) followed_->tapRightBarButton();
  });
  refresh();
}

// Disconnects from the top screen's changed signal, so that screen can no longer call showBar on
// this destroyed view.
NavigationView::~NavigationView() { followTop(nullptr); }

ScreenView* NavigationView::topView() const {
  const auto found = views_.find(navigation_->topViewController());
  return found == views_.end() ? nullptr : found->second.data();
}

void NavigationView::modelChanged() {
  bar_->applyLook(*navigation_);
  const auto& stack = navigation_->viewControllers();
  // Views of screens that left the stack go with them.
  for (auto it = views_.begin(); it != views_.end();) {
    const bool held = std::any_of(stack.begin(), stack.end(), [&](const auto& s) { return s.get() == it->first; });
    if (held) {
      ++it;
      continue;
    }
    // A view that is already destroyed leaves a null QPointer; then only its map entry is erased.
    if (ScreenView* view = it->second) {
      content_->removeWidget(view);
      view->deleteLater();
    }
    it = views_.erase(it);
  }
  OAKViewController* top = navigation_->topViewController();
  if (top) {
    // operator[] inserts an empty entry the first time a screen is on top; it is filled from
    // stack.back(), which is that top screen.
    QPointer<ScreenView>& view = views_[top];
    if (!view) {
      view = context().makeView(stack.back());
      content_->addWidget(view);
    }
    if (content_->currentWidget() != view) {
      content_->setCurrentWidget(view);
      Accessibility::childAdded(view);
    }
  }
  followTop(top);
  showBar();
  // A screen pushed or popped back to takes the focus (once laid out) when
  // this stack is the one in sight; the window's first screens arrive
  // through the window.
  if (top && top != arrivedTop_ && arrivedTop_) {
    QTimer::singleShot(0, this, [this] {
      if (isVisible()) arrive();
    });
  }
  if (!arrivedTop_) arrivedTop_ = top;
}

void NavigationView::arrive() {
  arrivedTop_ = navigation_->topViewController();
  if (ScreenView* view = topView()) view->arrive();
}

void NavigationView::followTop(OAKViewController* top) {
  // The same top keeps its existing connection, so repeated calls do not connect twice.
  if (followed_.get() == top) return;
  if (followed_ && topConnection_) followed_->changed.disconnect(topConnection_);
  followed_.reset();
  topConnection_ = 0;
  if (!top) return;
  // followed_ takes the stack's shared_ptr to `top`, so the followed screen stays alive while it
  // is followed. A top that is not on the stack leaves followed_ empty and connects nothing.
  for (const auto& screen : navigation_->viewControllers())
    if (screen.get() == top) followed_ = screen;
  if (followed_) topConnection_ = followed_->changed.connect([this] { showBar(); });
}

void NavigationView::showBar() {
  ScreenView* view = topView();
  bar_->showScreen(followed_.get(), view ? view->titleView() : nullptr, view ? view->leftView() : nullptr,
                   navigation_->canGoBack());
}

}  // namespace quizdeck::qt
