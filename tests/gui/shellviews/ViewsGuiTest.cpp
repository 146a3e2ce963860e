// The views the shell draws the containers with, offscreen on a headless
// platform: the typed registry, the navigation bar that follows the top
// screen in place (title, title view, bar buttons), the tab bar as assistive
// technology sees it, and the one owner of web views.

#include <QAccessible>
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QWebEngineProfile>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "QtWebView.h"
#include "exam/QZClockView.h"
#include "kit/ClockView.h"
#include "testing/GuiTestSupport.h"
#include "testing/HeadlessTest.h"
#include "uikit/OAKNavigationController.h"
#include "uikit/OAKTabBarController.h"
#include "uikit/OAKTemplateViewController.h"
#include "uikit/OAKThemeManager.h"
#include "views/NavigationBar.h"
#include "views/NavigationView.h"
#include "views/TabBarView.h"
#include "views/ViewContext.h"
#include "views/ViewRegistry.h"
#include "views/WebViewOwner.h"
#include "views/WebViewSlot.h"

namespace quizdeck::qt {
namespace {

// A screen whose look the test changes.
class TestScreen final : public OAKTemplateViewController {
 public:
  explicit TestScreen(std::string title) { setTitle(std::move(title)); }
};

// A screen whose view puts a clock in the bar's title place.
class ClockScreen final : public OAKTemplateViewController {
 public:
  ClockScreen() { setTitle("答题"); }
  std::string clock = "00:10:00";
  void tick(const std::string& text) {
    clock = text;
    changed.emit();
  }
};

class ClockLabelView final : public ScreenView {
 public:
  ClockLabelView(std::shared_ptr<ClockScreen> screen, ViewContext& context)
      : ScreenView(screen, context), screen_(std::move(screen)) {
    label_ = new QLabel;
    label_->setObjectName("clock");
    setTitleView(label_);
    refresh();
  }
  QLabel* label() const { return label_; }

 protected:
  void modelChanged() override { label_->setText(QString::fromStdString(screen_->clock)); }

 private:
  std::shared_ptr<ClockScreen> screen_;
  QLabel* label_;
};

QUIZDECK_REGISTER_VIEW(ClockScreen, ClockLabelView);

// A screen with the exam clock in the title place and a number in the left
// place, as the question pager has.
class ExamClockScreen final : public OAKTemplateViewController {
 public:
  ExamClockScreen() { setTitle("考试"); }
  std::shared_ptr<QZClockView> clock = std::make_shared<QZClockView>(Rect{0, 0, 100, 23});
};

class ExamClockView final : public ScreenView {
 public:
  ExamClockView(std::shared_ptr<ExamClockScreen> screen, ViewContext& context) : ScreenView(screen, context) {
    clock_ = new ClockView(screen->clock);
    setTitleView(clock_);
    number_ = new QLabel("3/20");
    number_->setAccessibleName(QString::fromUtf8("第3题，共20题"));
    setLeftView(number_);
    refresh();
  }
  ClockView* clock() const { return clock_; }
  QLabel* number() const { return number_; }

 private:
  ClockView* clock_;
  QLabel* number_;
};

QUIZDECK_REGISTER_VIEW(ExamClockScreen, ExamClockView);

class ViewsGuiTest : public testing::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    owner = std::make_shared<WebViewOwner>();
    context = std::make_unique<ViewContext>(ViewRegistry::shared(), *owner, nullptr);
  }
  void TearDown() override {
    context.reset();
    owner.reset();
    HeadlessTest::TearDown();
  }

  std::shared_ptr<WebViewOwner> owner;
  std::unique_ptr<ViewContext> context;
};

TEST_F(ViewsGuiTest, RegistryFindsTheViewByTheModelsType) {
  auto clock = std::make_shared<ClockScreen>();
  std::unique_ptr<ScreenView> view(context->makeView(clock));
  EXPECT_NE(dynamic_cast<ClockLabelView*>(view.get()), nullptr);
  EXPECT_TRUE(ViewRegistry::shared().has(*clock));

  auto nav = std::make_shared<OAKNavigationController>(std::make_shared<TestScreen>("a"));
  std::unique_ptr<ScreenView> navView(context->makeView(nav));
  EXPECT_NE(dynamic_cast<NavigationView*>(navView.get()), nullptr);

  // A model without a view of its own still shows: its title, named.
  auto plain = std::make_shared<TestScreen>("未注册");
  EXPECT_FALSE(ViewRegistry::shared().has(*plain));
  std::unique_ptr<ScreenView> fallback(context->makeView(plain));
  ASSERT_NE(fallback, nullptr);
  auto labels = fallback->findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(labels[0]->text(), QString::fromUtf8("未注册"));
  EXPECT_EQ(labels[0]->accessibleName(), QString::fromUtf8("未注册"));
}

TEST_F(ViewsGuiTest, BarFollowsTheTopScreenInPlace) {
  auto root = std::make_shared<TestScreen>("考试");
  int taps = 0;
  OAKBarButtonItem done;
  done.title = "完成";
  done.action = [&] { ++taps; };
  root->setRightBarButtonItem(done);
  auto nav = std::make_shared<OAKNavigationController>(root);
  NavigationView view(nav, *context);
  NavigationBar* bar = view.bar();
  QToolButton* right = bar->rightButton();

  EXPECT_EQ(bar->titleLabel()->text(), QString::fromUtf8("考试"));
  EXPECT_FALSE(right->isHidden());
  EXPECT_EQ(right->text(), QString::fromUtf8("完成"));
  EXPECT_EQ(right->accessibleName(), QString::fromUtf8("完成"));
  EXPECT_TRUE(bar->leftButton()->isHidden());  // a root has no back control
  right->click();
  EXPECT_EQ(taps, 1);

  // The screen's own changes reach the same widgets: state changes, no rebuild.
  struct Case {
    const char* title;
    bool enabled;
    bool selected;
  };
  for (const Case c : {Case{"提交", false, false}, Case{"已选", true, true}, Case{"完成", true, false}}) {
    SCOPED_TRACE(c.title);
    done.title = c.title;
    done.enabled = c.enabled;
    done.selected = c.selected;
    root->setRightBarButtonItem(done);
    root->setTitle(std::string("考试-") + c.title);
    EXPECT_EQ(bar->rightButton(), right);
    EXPECT_EQ(right->text(), QString::fromUtf8(c.title));
    EXPECT_EQ(right->isEnabled(), c.enabled);
    EXPECT_EQ(right->isChecked(), c.selected);
    EXPECT_EQ(bar->titleLabel()->text(), QString::fromUtf8("考试-") + QString::fromUtf8(c.title));
  }
  done.enabled = false;
  root->setRightBarButtonItem(done);
  right->click();
  EXPECT_EQ(taps, 1);  // a disabled button does nothing

  // An image-only button is named by its label.
  OAKBarButtonItem scan;
  scan.imageName = "Scan code";
  scan.image = platform().paths->resourceDir() / "ThemeDefault.bundle" / "Scan code@2x.png";
  scan.accessibilityLabel = "扫码报名";
  root->setRightBarButtonItem(scan);
  EXPECT_TRUE(right->text().isEmpty());
  EXPECT_EQ(right->accessibleName(), QString::fromUtf8("扫码报名"));

  // A pushed screen: the back control, named, pops it.
  nav->pushViewController(std::make_shared<TestScreen>("详情"), false);
  EXPECT_EQ(bar->titleLabel()->text(), QString::fromUtf8("详情"));
  EXPECT_FALSE(bar->leftButton()->isHidden());
  EXPECT_EQ(bar->leftButton()->accessibleName(), QString::fromUtf8("返回"));
  EXPECT_TRUE(right->isHidden());
  bar->leftButton()->click();
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_EQ(bar->titleLabel()->text(), QString::fromUtf8("考试-完成"));
}

TEST_F(ViewsGuiTest, TitleViewTicksInTheBarAndGoesWithItsScreen) {
  auto nav = std::make_shared<OAKNavigationController>(std::make_shared<TestScreen>("考试"));
  NavigationView view(nav, *context);
  auto clock = std::make_shared<ClockScreen>();
  std::weak_ptr<ClockScreen> weakClock = clock;
  nav->pushViewController(clock, false);
  clock.reset();

  auto* clockView = dynamic_cast<ClockLabelView*>(view.topView());
  ASSERT_NE(clockView, nullptr);
  QPointer<QLabel> label = clockView->label();
  EXPECT_TRUE(view.bar()->isAncestorOf(label));
  EXPECT_TRUE(view.bar()->titleLabel()->isHidden());
  weakClock.lock()->tick("00:09:59");
  EXPECT_EQ(label->text(), "00:09:59");
  EXPECT_EQ(clockView->label(), label.data());  // the same widget, ticking

  // Covered by another screen: the clock leaves the bar, hidden, alive.
  nav->pushViewController(std::make_shared<TestScreen>("答题卡"), false);
  ASSERT_TRUE(label);
  EXPECT_FALSE(view.bar()->isAncestorOf(label));
  EXPECT_TRUE(label->isHidden());
  EXPECT_FALSE(view.bar()->titleLabel()->isHidden());
  nav->popViewController(false);
  EXPECT_TRUE(view.bar()->isAncestorOf(label));

  // Popped: the screen, its view and its title view all go.
  nav->popViewController(false);
  loop().runUntilIdle();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(weakClock.expired());
  EXPECT_FALSE(label);
  EXPECT_EQ(view.bar()->titleLabel()->text(), QString::fromUtf8("考试"));
}

TEST_F(ViewsGuiTest, ExamClockTicksInTheBarWithoutRebuildingIt) {
  OAKThemeManager::sharedInstence().useTheme("ThemeDefault", OAKTheme::kBundleType);
  auto nav = std::make_shared<OAKNavigationController>(std::make_shared<TestScreen>("考试"));
  NavigationView view(nav, *context);
  view.show();
  auto screen = std::make_shared<ExamClockScreen>();
  nav->pushViewController(screen, false);
  auto* examView = dynamic_cast<ExamClockView*>(view.topView());
  ASSERT_NE(examView, nullptr);
  NavigationBar* bar = view.bar();
  ClockView* clock = examView->clock();
  EXPECT_TRUE(bar->isAncestorOf(clock));
  EXPECT_TRUE(clock->isVisible());
  // The number takes the left place: no back control on the pager.
  EXPECT_TRUE(bar->isAncestorOf(examView->number()));
  EXPECT_TRUE(bar->leftButton()->isHidden());

  screen->clock->setTimeInterval(125);
  EXPECT_EQ(clock->timeLabel()->text(), "02:06");
  const auto widgets = bar->findChildren<QWidget*>();
  loop().advance(3);
  EXPECT_EQ(clock->timeLabel()->text(), "02:03");
  EXPECT_EQ(clock->accessibleName(), QString::fromUtf8("剩余时间 2分03秒"));
  EXPECT_EQ(bar->findChildren<QWidget*>(), widgets);  // the same widgets, ticking

  // Covered by another screen, then back: the clock and number come back.
  nav->pushViewController(std::make_shared<TestScreen>("答题卡"), false);
  EXPECT_FALSE(bar->isAncestorOf(clock));
  EXPECT_FALSE(bar->isAncestorOf(examView->number()));
  EXPECT_FALSE(bar->leftButton()->isHidden());  // the back control
  nav->popViewController(false);
  EXPECT_TRUE(bar->isAncestorOf(clock));
  EXPECT_TRUE(bar->leftButton()->isHidden());
  screen->clock->invalidateTimer();
}

TEST_F(ViewsGuiTest, TabsArePageTabsNamedByTheirTitles) {
  auto tabs = std::make_shared<OAKTabBarController>();
  tabs->setViewControllers({std::make_shared<OAKNavigationController>(std::make_shared<TestScreen>("考试")),
                            std::make_shared<OAKNavigationController>(std::make_shared<TestScreen>("查成绩"))},
                           {"考试", "查成绩"}, {"", ""}, {"", ""});
  TabBarView view(tabs, *context);
  view.show();
  ASSERT_EQ(view.buttons().size(), 2u);
  const QString titles[] = {QString::fromUtf8("考试"), QString::fromUtf8("查成绩")};
  for (int i = 0; i < 2; ++i) {
    QAccessibleInterface* tab = QAccessible::queryAccessibleInterface(view.buttons()[static_cast<std::size_t>(i)]);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->role(), QAccessible::PageTab);
    EXPECT_EQ(tab->text(QAccessible::Name), titles[i]);
    EXPECT_EQ(tab->state().selected, i == 0);
  }
  EXPECT_EQ(QAccessible::queryAccessibleInterface(view.bar())->role(), QAccessible::PageTabList);

  // Pressing the second tab through its accessible action opens it.
  QAccessibleInterface* second = QAccessible::queryAccessibleInterface(view.buttons()[1]);
  ASSERT_NE(second->actionInterface(), nullptr);
  second->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(tabs->selectedIndex(), 1u);
  EXPECT_TRUE(second->state().selected);
  EXPECT_FALSE(QAccessible::queryAccessibleInterface(view.buttons()[0])->state().selected);
  EXPECT_EQ(view.tabView(1)->isVisible(), true);
}

TEST_F(ViewsGuiTest, OneOwnerKeepsWebViewsAcrossSlots) {
  QWebEngineProfile profile;
  QtWebViewFactory factory(&profile, owner);
  std::shared_ptr<platform::WebView> pages[] = {factory.makeWebView(), factory.makeWebView(), factory.makeWebView()};
  EXPECT_EQ(owner->size(), 3u);
  QPointer<QWidget> first = WebViewOwner::widgetOf(*pages[0]);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->isHidden());
  EXPECT_EQ(first->parent(), nullptr);

  QWidget host;
  auto* a = new WebViewSlot(*owner, &host);
  auto* b = new WebViewSlot(*owner, &host);
  host.show();
  a->setWebView(pages[0]);
  EXPECT_EQ(a->shownWidget(), first.data());
  EXPECT_EQ(first->parentWidget(), a);
  EXPECT_TRUE(first->isVisible());

  // Moved to another slot (the pager turning a page): one place at a time.
  b->setWebView(pages[0]);
  EXPECT_EQ(a->shownWidget(), nullptr);
  EXPECT_EQ(first->parentWidget(), b);
  a->setWebView(pages[1]);

  // A slot that goes hands its page back alive; the page is not its to delete.
  delete b;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->isHidden());
  EXPECT_EQ(first->parent(), nullptr);

  // The model's web view goes: so does its widget, wherever it is.
  QPointer<QWidget> second = WebViewOwner::widgetOf(*pages[1]);
  pages[0].reset();
  pages[1].reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(first);
  EXPECT_FALSE(second);
  EXPECT_EQ(a->shownWidget(), nullptr);
  EXPECT_EQ(owner->size(), 1u);
  pages[2].reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(owner->size(), 0u);
}

}  // namespace
}  // namespace quizdeck::qt

int main(int argc, char** argv) { return quizdeck::testing::runGuiTests(argc, argv); }
