#include "views/TabBarView.h"

#include <algorithm>

#include <QAccessible>
#include <QTimer>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "uikit/OAKTabBarController.h"
#include "views/Accessibility.h"
#include "views/TabAccessible.h"
#include "views/ViewContext.h"
#include "views/ViewRegistry.h"
#include "views/ViewStyle.h"

namespace quizdeck::qt {

QUIZDECK_REGISTER_VIEW(OAKTabBarController, TabBarView);

TabBarView::TabBarView(std::shared_ptr<OAKTabBarController> tabs, ViewContext& context)
    : ScreenView(tabs, context), tabs_(std::move(tabs)) {
  setObjectName("tabBarView");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  pages_ = new QStackedWidget;
  // Only the tab in sight is in the tree, and as no layered pane of its own.
  Accessibility::markVisibleChildrenOnly(pages_, QAccessible::Client);
  layout->addWidget(pages_, 1);
  bar_ = new QWidget;
  bar_->setObjectName("tabBar");
  bar_->setFixedHeight(49);
  bar_->setAutoFillBackground(true);
  // Marked before anything asks for its accessible interface (naming it does).
  TabAccessible::install();
  TabAccessible::markList(bar_);
  bar_->setAccessibleName(QString::fromUtf8("标签栏"));
  layout->addWidget(bar_);
  auto* row = new QHBoxLayout(bar_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  for (std::size_t i = 0; i < tabs_->viewControllers().size(); ++i) {
    ScreenView* view = context.makeView(tabs_->viewControllers()[i]);
    pages_->addWidget(view);
    views_.push_back(view);
    auto* button = new QToolButton(bar_);
    button->setObjectName(QString("tab%1").arg(i));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setCheckable(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    TabAccessible::markTab(button);
    std::weak_ptr<OAKTabBarController> weak = tabs_;
    connect(button, &QToolButton::clicked, this, [this, weak, i] {
      if (auto t = weak.lock()) t->setSelectedIndex(i);
      // A tap on the selected tab keeps it checked.
      modelChanged();
      // Chosen from the keyboard, the tab says it is the one shown now.
      if (buttons_[i]->hasFocus())
        Accessibility::announce(this, QString::fromUtf8("%1，已选中").arg(buttons_[i]->text()));
      // The selected state of every tab is told again (a selection event
      // is what carries "selected" to assistive technology).
      for (QToolButton* b : buttons_) {
        QAccessibleEvent event(b, QAccessible::Selection);
        QAccessible::updateAccessibility(&event);
      }
      Accessibility::childAdded(pages_->currentWidget());
    });
    row->addWidget(button);
    buttons_.push_back(button);
  }
  refresh();
}

ScreenView* TabBarView::tabView(std::size_t index) const {
  return index < views_.size() ? views_[index] : nullptr;
}

void TabBarView::arrive() {
  if (ScreenView* view = tabView(tabs_->selectedIndex())) view->arrive();
}

void TabBarView::modelChanged() {
  QPalette pal = bar_->palette();
  pal.setColor(QPalette::Window, ViewStyle::color(tabs_->barTintColor, Qt::white));
  bar_->setPalette(pal);
  // A hairline above the bar, as on a phone.
  if (bar_->styleSheet().isEmpty()) bar_->setStyleSheet("QWidget#tabBar { border-top: 1px solid #d8d8d8; }");
  const QColor selected = ViewStyle::color(tabs_->itemTitleSelectedColor,
                                           ViewStyle::color(tabs_->tintColor, QColor(0x1a, 0x8a, 0x9a)));
  const QColor normal = ViewStyle::color(tabs_->itemTitleNormalColor, QColor(0x92, 0x92, 0x92));
  const int fontSize = ViewStyle::pixelSize(tabs_->itemTitleFont, 10);
  for (std::size_t i = 0; i < buttons_.size() && i < tabs_->viewControllers().size(); ++i) {
    const auto& item = tabs_->viewControllers()[i]->tabBarItem();
    const bool isSelected = i == tabs_->selectedIndex();
    QToolButton* button = buttons_[i];
    const QString title = item ? ViewStyle::text(item->title) : QString();
    button->setText(title);
    button->setAccessibleName(title);
    button->setChecked(isSelected);
    const auto& image = item ? (isSelected ? item->selectedImage() : item->unselectedImage()) : std::nullopt;
    const QString file = image ? ViewStyle::text(image->string()) : QString();
    if (button->property("imageFile").toString() != file || file.isEmpty()) {
      const QPixmap icon = ViewStyle::pointPixmap(image);
      button->setIcon(icon.isNull() ? QIcon() : QIcon(icon));
      if (!icon.isNull()) button->setIconSize(icon.deviceIndependentSize().toSize());
      button->setProperty("imageFile", file);
    }
    const QString style =
        QString("QToolButton { color: %1; font-size: %2px; border: none; padding-top: 3px; background: transparent; }")
            .arg((isSelected ? selected : normal).name())
            .arg(fontSize);
    if (button->styleSheet() != style) button->setStyleSheet(style);
  }
  const int shown = static_cast<int>(tabs_->selectedIndex());
  // A tab opened by the app (the result page's back control opens the
  // results) is arrived at like a screen; one the candidate chose on the bar
  // leaves the keyboard on the bar.
  const bool fromBar = std::any_of(buttons_.begin(), buttons_.end(), [](QToolButton* b) { return b->hasFocus(); });
  if (pages_->currentIndex() != shown && shownTab_ >= 0 && !fromBar) {
    QTimer::singleShot(0, this, [this] {
      if (isVisible()) arrive();
    });
  }
  shownTab_ = shown;
  pages_->setCurrentIndex(shown);
  bar_->setVisible(!tabs_->isTabBarHidden());
}

}  // namespace quizdeck::qt
