/*
 * Builds a 64 px bar: fixed-width left and right slots around a stretching title area. applyLook()
 * colours the bar, title and buttons from a navigation controller. showScreen() sets the title
 * from the top screen and puts optional title and left widgets from the screen's view into the
 * bar. It then fills the left button with a back item, the screen's own left item or nothing, and
 * the right button with the screen's right item. A borrowed widget returns to its former parent
 * when it is replaced or the bar is destroyed. Button clicks come out as backTapped, leftTapped or
 * rightTapped.
 */
#include "views/NavigationBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "support/Log.h"
#include "uikit/OAKNavigationController.h"
#include "uikit/OAKViewController.h"
#include "views/ViewStyle.h"
#include "views/PlainLabel.h"

namespace quizdeck::qt {
namespace {

// Both slots have this width, so the stretching title area stays centred on the bar whatever the
// side items hold.
constexpr int kSideWidth = 90;
const char* const kBackTitle = "返回";

// Buttons start hidden; showItem() shows them once an item exists. StrongFocus lets Tab reach
// them.
QToolButton* makeButton(const char* name, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setFocusPolicy(Qt::StrongFocus);
  button->hide();
  return button;
}

}  // namespace

NavigationBar::NavigationBar(QWidget* parent) : QWidget(parent) {
  setObjectName("navigationBar");
  setFixedHeight(64);
  setAutoFillBackground(true);
  auto* row = new QHBoxLayout(this);
  // The 20 px top margin leaves 44 px of the 64 px height for the row.
  row->setContentsMargins(6, 20, 6, 0);
  row->setSpacing(0);

  // Equal side slots keep the title centred.
  auto* leftSlot = new QWidget(this);
  auto* rightSlot = new QWidget(this);
  leftSlot->setFixedWidth(kSideWidth);
  rightSlot->setFixedWidth(kSideWidth);
  leftRow_ = new QHBoxLayout(leftSlot);
  auto* rightRow = new QHBoxLayout(rightSlot);
  leftRow_->setContentsMargins(0, 0, 0, 0);
  rightRow->setContentsMargins(0, 0, 0, 0);
  left_ = makeButton("leftBarButton", leftSlot);
  right_ = makeButton("rightBarButton", rightSlot);
  leftRow_->addWidget(left_, 0, Qt::AlignLeft);
  leftRow_->addStretch();
  rightRow->addStretch();
  rightRow->addWidget(right_, 0, Qt::AlignRight);

  auto* titlePlace = new QWidget(this);
  titleRow_ = new QHBoxLayout(titlePlace);
  titleRow_->setContentsMargins(0, 0, 0, 0);
  title_ = new PlainLabel(titlePlace);
  title_->setObjectName("navigationTitle");
  title_->setAlignment(Qt::AlignCenter);
  titleRow_->addWidget(title_);

  row->addWidget(leftSlot);
  row->addWidget(titlePlace, 1);
  row->addWidget(rightSlot);

  // One left button serves as both back and left item; backShown_ from the last showScreen() picks
  // the signal.
  connect(left_, &QToolButton::clicked, this, [this] {
    if (backShown_) Q_EMIT backTapped();
    else Q_EMIT leftTapped();
  });
  connect(right_, &QToolButton::clicked, this, [this] { Q_EMIT rightTapped(); });
}

NavigationBar::~NavigationBar() {
  // A screen's widget still shown here goes back to its view, which deletes it.
  showBarView(titleRow_, 1, nullptr, titleView_, titleViewHome_);
  showBarView(leftRow_, 0, nullptr, leftView_, leftViewHome_);
}

void NavigationBar::applyLook(const OAKNavigationController& navigation) {
  QPalette pal = palette();
  // The fallback colour applies when the controller sets no bar tint.
  pal.setColor(QPalette::Window, ViewStyle::color(navigation.barTintColor, QColor(0x1a, 0x8a, 0x9a)));
  setPalette(pal);
  tint_ = ViewStyle::color(navigation.tintColor, Qt::white);
  const QColor titleColor = ViewStyle::color(navigation.titleColor, Qt::white);
  title_->setStyleSheet(QString("color: %1; font-size: %2px; font-weight: 600;")
                            .arg(titleColor.name())
                            .arg(ViewStyle::pixelSize(navigation.titleFont, 17)));
  // The item colour falls back to the tint, which itself falls back to white.
  const QColor itemColor = ViewStyle::color(navigation.itemTitleColor, tint_);
  const QString buttonStyle =
      QString("QToolButton { color: %1; border: none; font-size: %2px; padding: 0 6px; }"
              "QToolButton:disabled { color: %3; }"
              "QToolButton:checked { background: rgba(255, 255, 255, 0.2); border-radius: 4px; }")
          .arg(itemColor.name())
          .arg(ViewStyle::pixelSize(navigation.itemTitleFont, 16))
          .arg(QColor(itemColor.red(), itemColor.green(), itemColor.blue(), 110).name(QColor::HexArgb));
  left_->setStyleSheet(buttonStyle);
  right_->setStyleSheet(buttonStyle);
}

void NavigationBar::showScreen(const OAKViewController* top, QWidget* titleView, QWidget* leftView,
                               bool canGoBack) {
  const QString title = top ? ViewStyle::text(top->title()) : QString();
  title_->setText(title);
  title_->setAccessibleName(title);
  showBarView(titleRow_, 1, titleView, titleView_, titleViewHome_);
  // A custom title view hides the text title, but the label keeps its accessible name.
  title_->setVisible(!titleView);
  showBarView(leftRow_, 0, leftView, leftView_, leftViewHome_);

  const bool hasLeft = top && top->leftBarButtonItem();
  // The back item appears only with no left view, no left item of the screen and a screen to go
  // back to; a screen's own left item wins over back.
  backShown_ = !leftView && !hasLeft && canGoBack;
  if (leftView) {
    // With a left view the button hides; the view sits at index 0 of the left row, before the
    // stretch.
    showItem(left_, std::nullopt);
  } else if (backShown_) {
    OAKBarButtonItem back;
    back.title = std::string("‹ ") + kBackTitle;
    // The visible title carries the arrow; the accessible name is the bare word, so it is read
    // without the arrow sign.
    back.accessibilityLabel = kBackTitle;
    showItem(left_, back);
  } else {
    showItem(left_, top ? top->leftBarButtonItem() : std::nullopt);
  }
  left_->setObjectName(backShown_ ? "backButton" : "leftBarButton");
  showItem(right_, top ? top->rightBarButtonItem() : std::nullopt);
}

void NavigationBar::showItem(QToolButton* button, const std::optional<OAKBarButtonItem>& item) {
  if (!item) {
    button->hide();
    button->setChecked(false);
    return;
  }
  const QPixmap pixmap = ViewStyle::pointPixmap(item->image);
  if (!pixmap.isNull()) {
    const QString file = ViewStyle::text(item->image->string());
    // The icon is set again only when the image file changes; the property remembers which file
    // the button shows.
    if (button->property("imageFile").toString() != file) {
      button->setIcon(QIcon(pixmap));
      // The icon size is in device-independent units: a 44 px pixmap at ratio 2 gives a 22-point
      // icon.
      button->setIconSize(pixmap.deviceIndependentSize().toSize());
      button->setProperty("imageFile", file);
    }
    button->setText(QString());
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  } else {
    button->setIcon(QIcon());
    // The remembered file is cleared, so a later image item sets its icon again.
    button->setProperty("imageFile", QVariant());
    button->setText(ViewStyle::text(item->title.empty() ? item->imageName : item->title));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  }
  // The name read aloud is the accessibility label, else the title, else the image name.
  const std::string& name = !item->accessibilityLabel.empty() ? item->accessibilityLabel
                            : !item->title.empty()            ? item->title
                                                              : item->imageName;
  if (item->accessibilityLabel.empty() && item->title.empty())
    log::warn("bar button {} has no name for assistive technology", item->imageName);
  // " 答题卡" is read as "答题卡". No tooltip: Qt would give it to assistive
  // technology as the description, which would only repeat the name.
  button->setAccessibleName(ViewStyle::text(name).trimmed());
  button->setToolTip(QString());
  button->setEnabled(item->enabled);
  // A button is made checkable only while its item is selected, so clicking an unselected item
  // never leaves it checked.
  button->setCheckable(item->selected);
  button->setChecked(item->selected);
  button->show();
}

void NavigationBar::showBarView(QHBoxLayout* row, int index, QWidget* view, QPointer<QWidget>& shown,
                                QPointer<QWidget>& home) {
  // The same widget, or null twice, changes nothing, so the layout is not rebuilt on every redraw.
  if (shown == view) return;
  if (shown) {
    row->removeWidget(shown);
    shown->hide();
    // The widget goes back to the parent it had before, so its own view keeps owning it.
    shown->setParent(home);
  }
  shown = view;
  // The home parent is taken before insertWidget() reparents the view into the bar.
  home = view ? view->parentWidget() : nullptr;
  if (view) {
    // Index 1 in the title row places the view after the title label; index 0 in the left row
    // places it before the stretch.
    row->insertWidget(index, view, 0, Qt::AlignCenter);
    view->show();
  }
}

}  // namespace quizdeck::qt
