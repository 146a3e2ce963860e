#include "ShellWindow.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <vector>

#include "QtWebView.h"
#include "gateway/KELLoginViewController.h"
#include "uikit/OAKNavigationController.h"
#include "uikit/OAKTabBarController.h"
#include "uikit/OAKTemplateViewController.h"

namespace quizdeck::qt {
namespace {

QColor qcolor(const std::optional<Color>& color, const QColor& fallback) {
  if (!color) return fallback;
  return QColor::fromRgbF(static_cast<float>(color->r), static_cast<float>(color->g),
                          static_cast<float>(color->b), static_cast<float>(color->a));
}

// A theme image (@2x file) drawn at its point size.
QPixmap pointPixmap(const std::optional<std::filesystem::path>& path) {
  if (!path) return {};
  QPixmap pixmap(QString::fromStdString(path->string()));
  if (!pixmap.isNull()) pixmap.setDevicePixelRatio(2.0);
  return pixmap;
}

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Disconnects from a model's `changed` when the widget goes.
class ModelWidget : public QWidget {
 public:
  explicit ModelWidget(std::shared_ptr<OAKViewController> model, QWidget* parent = nullptr)
      : QWidget(parent), model_(std::move(model)) {}
  ~ModelWidget() override {
    if (model_ && connection_) model_->changed.disconnect(connection_);
  }

 protected:
  void follow(std::function<void()> redraw) { connection_ = model_->changed.connect(std::move(redraw)); }
  std::shared_ptr<OAKViewController> model_;
  ChangeSignal::Connection connection_ = 0;
};

// Any screen without a renderer of its own: its background and its title.
class TitleScreenWidget final : public ModelWidget {
 public:
  explicit TitleScreenWidget(std::shared_ptr<OAKViewController> model) : ModelWidget(std::move(model)) {
    setObjectName("screen");
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    label_ = new QLabel;
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
    layout->addStretch();
    layout->addWidget(label_);
    layout->addStretch();
    follow([this] { redraw(); });
    redraw();
  }

 private:
  void redraw() {
    QColor background = Qt::white;
    if (auto* page = dynamic_cast<OAKTemplateViewController*>(model_.get())) {
      background = qcolor(page->backgroundColor(), Qt::white);
    }
    QPalette pal = palette();
    pal.setColor(QPalette::Window, background);
    setPalette(pal);
    label_->setText(QString("<div style='font-size:22px;color:#333'>%1</div>"
                            "<div style='font-size:14px;color:#999;margin-top:8px'>%2</div>")
                        .arg(qs(model_->title()).toHtmlEscaped(), QString::fromUtf8("暂无内容")));
  }
  QLabel* label_;
};

// A navigation bar button: image (sized to the image) or title.
QToolButton* barButton(const OAKBarButtonItem& item, const QColor& tint, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  const QPixmap pixmap = pointPixmap(item.image);
  if (!pixmap.isNull()) {
    button->setIcon(QIcon(pixmap));
    button->setIconSize(pixmap.deviceIndependentSize().toSize());
  } else {
    button->setText(qs(item.title.empty() ? item.imageName : item.title));
  }
  button->setStyleSheet(QString("QToolButton { color: %1; border: none; font-size: 16px; padding: 0 6px; }")
                            .arg(tint.name()));
  return button;
}

class NavigationWidget final : public ModelWidget {
 public:
  explicit NavigationWidget(std::shared_ptr<OAKNavigationController> nav)
      : ModelWidget(nav), nav_(std::move(nav)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bar_ = new QWidget;
    bar_->setObjectName("navigationBar");
    bar_->setFixedHeight(64);
    bar_->setAutoFillBackground(true);
    layout->addWidget(bar_);
    content_ = new QStackedLayout;
    layout->addLayout(content_, 1);
    follow([this] { redraw(); });
    redraw();
  }

 private:
  void redraw() {
    // The bar: status-bar strip (20) + 44 of bar, like a phone.
    const QColor background = qcolor(nav_->barTintColor, QColor(0x1a, 0x8a, 0x9a));
    const QColor tint = qcolor(nav_->tintColor, Qt::white);
    const QColor titleColor = qcolor(nav_->titleColor, Qt::white);
    QPalette pal = bar_->palette();
    pal.setColor(QPalette::Window, background);
    bar_->setPalette(pal);
    qDeleteAll(bar_->children());
    auto* row = new QHBoxLayout(bar_);
    row->setContentsMargins(6, 20, 6, 0);
    OAKViewController* top = nav_->topViewController();
    QWidget* left = nullptr;
    if (top && top->leftBarButtonItem()) {
      left = barButton(*top->leftBarButtonItem(), tint, bar_);
      QObject::connect(static_cast<QToolButton*>(left), &QToolButton::clicked, [top] { top->tapLeftBarButton(); });
    } else if (nav_->canGoBack()) {
      auto* back = new QToolButton(bar_);
      back->setObjectName("backButton");
      back->setText(QString::fromUtf8("‹ 返回"));
      back->setAutoRaise(true);
      back->setStyleSheet(QString("QToolButton { color: %1; border: none; font-size: 17px; }").arg(tint.name()));
      std::weak_ptr<OAKNavigationController> weak = nav_;
      QObject::connect(back, &QToolButton::clicked, [weak] {
        if (auto nav = weak.lock()) nav->popViewController(true);
      });
      left = back;
    }
    QWidget* right = nullptr;
    if (top && top->rightBarButtonItem()) {
      right = barButton(*top->rightBarButtonItem(), tint, bar_);
      right->setObjectName("rightBarButton");
      QObject::connect(static_cast<QToolButton*>(right), &QToolButton::clicked, [top] { top->tapRightBarButton(); });
    }
    auto* title = new QLabel(top ? qs(top->title()) : QString(), bar_);
    title->setObjectName("navigationTitle");
    title->setAlignment(Qt::AlignCenter);
    const int titleSize = nav_->titleFont ? static_cast<int>(nav_->titleFont->pointSize) : 17;
    title->setStyleSheet(QString("color: %1; font-size: %2px; font-weight: 600;").arg(titleColor.name()).arg(titleSize));
    // Equal side slots keep the title centred.
    auto* leftSlot = new QWidget(bar_);
    auto* rightSlot = new QWidget(bar_);
    for (auto* slot : {leftSlot, rightSlot}) {
      slot->setFixedWidth(90);
      auto* l = new QHBoxLayout(slot);
      l->setContentsMargins(0, 0, 0, 0);
    }
    if (left) static_cast<QHBoxLayout*>(leftSlot->layout())->addWidget(left, 0, Qt::AlignLeft);
    static_cast<QHBoxLayout*>(leftSlot->layout())->addStretch();
    static_cast<QHBoxLayout*>(rightSlot->layout())->addStretch();
    if (right) static_cast<QHBoxLayout*>(rightSlot->layout())->addWidget(right, 0, Qt::AlignRight);
    row->addWidget(leftSlot);
    row->addWidget(title, 1);
    row->addWidget(rightSlot);

    // The content: the top screen.
    if (!top) return;
    if (shown_ != top) {
      while (content_->count() > 0) {
        QWidget* old = content_->widget(0);
        content_->removeWidget(old);
        old->deleteLater();
      }
      std::shared_ptr<OAKViewController> screen;
      for (const auto& s : nav_->viewControllers()) {
        if (s.get() == top) screen = s;
      }
      if (screen) content_->addWidget(ShellWindow::renderScreen(screen));
      shown_ = top;
    }
  }

  std::shared_ptr<OAKNavigationController> nav_;
  QWidget* bar_;
  QStackedLayout* content_;
  OAKViewController* shown_ = nullptr;
};

class TabBarWidget final : public ModelWidget {
 public:
  explicit TabBarWidget(std::shared_ptr<OAKTabBarController> tabs) : ModelWidget(tabs), tabs_(std::move(tabs)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pages_ = new QStackedWidget;
    layout->addWidget(pages_, 1);
    bar_ = new QWidget;
    bar_->setObjectName("tabBar");
    bar_->setFixedHeight(49);
    bar_->setAutoFillBackground(true);
    layout->addWidget(bar_);
    auto* row = new QHBoxLayout(bar_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (std::size_t i = 0; i < tabs_->viewControllers().size(); ++i) {
      const auto& screen = tabs_->viewControllers()[i];
      QWidget* page = nullptr;
      if (auto nav = std::dynamic_pointer_cast<OAKNavigationController>(screen)) {
        page = new NavigationWidget(nav);
      } else {
        page = ShellWindow::renderScreen(screen);
      }
      pages_->addWidget(page);
      auto* button = new QToolButton(bar_);
      button->setObjectName(QString("tab%1").arg(i));
      button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
      button->setAutoRaise(true);
      button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
      button->setCursor(Qt::PointingHandCursor);
      std::weak_ptr<OAKTabBarController> weak = tabs_;
      QObject::connect(button, &QToolButton::clicked, [weak, i] {
        if (auto t = weak.lock()) t->setSelectedIndex(i);
      });
      row->addWidget(button);
      buttons_.push_back(button);
    }
    follow([this] { redraw(); });
    redraw();
  }

 private:
  void redraw() {
    QPalette pal = bar_->palette();
    pal.setColor(QPalette::Window, qcolor(tabs_->barTintColor, Qt::white));
    bar_->setPalette(pal);
    // A hairline above the bar, as on a phone.
    bar_->setStyleSheet("QWidget#tabBar { border-top: 1px solid #d8d8d8; }");
    const QColor selected = qcolor(tabs_->itemTitleSelectedColor, qcolor(tabs_->tintColor, QColor(0x1a, 0x8a, 0x9a)));
    const QColor normal = qcolor(tabs_->itemTitleNormalColor, QColor(0x92, 0x92, 0x92));
    const int fontSize = tabs_->itemTitleFont ? static_cast<int>(tabs_->itemTitleFont->pointSize) : 10;
    for (std::size_t i = 0; i < buttons_.size() && i < tabs_->viewControllers().size(); ++i) {
      const auto& item = tabs_->viewControllers()[i]->tabBarItem();
      const bool isSelected = i == tabs_->selectedIndex();
      QToolButton* button = buttons_[i];
      button->setText(item ? qs(item->title) : QString());
      const QPixmap icon = pointPixmap(item ? (isSelected ? item->selectedImage() : item->unselectedImage())
                                            : std::nullopt);
      button->setIcon(icon.isNull() ? QIcon() : QIcon(icon));
      if (!icon.isNull()) button->setIconSize(icon.deviceIndependentSize().toSize());
      button->setStyleSheet(QString("QToolButton { color: %1; font-size: %2px; border: none; padding-top: 3px; }")
                                .arg((isSelected ? selected : normal).name())
                                .arg(fontSize));
    }
    pages_->setCurrentIndex(static_cast<int>(tabs_->selectedIndex()));
    bar_->setVisible(!tabs_->isTabBarHidden());
  }

  std::shared_ptr<OAKTabBarController> tabs_;
  QStackedWidget* pages_;
  QWidget* bar_;
  std::vector<QToolButton*> buttons_;
};

std::vector<ShellWindow::ScreenRenderer>& renderers() {
  static std::vector<ShellWindow::ScreenRenderer> list;
  return list;
}

}  // namespace

void ShellWindow::addScreenRenderer(ScreenRenderer renderer) { renderers().push_back(std::move(renderer)); }

QWidget* ShellWindow::renderScreen(const std::shared_ptr<OAKViewController>& screen) {
  for (const auto& renderer : renderers()) {
    if (QWidget* widget = renderer(screen)) return widget;
  }
  if (auto tabs = std::dynamic_pointer_cast<OAKTabBarController>(screen)) return new TabBarWidget(tabs);
  if (auto nav = std::dynamic_pointer_cast<OAKNavigationController>(screen)) return new NavigationWidget(nav);
  if (auto login = std::dynamic_pointer_cast<KELLoginViewController>(screen)) {
    if (auto* web = dynamic_cast<QtWebView*>(login->loginWebView().get()); web && web->widget()) {
      auto* holder = new QWidget;
      holder->setObjectName("loginScreen");
      auto* layout = new QVBoxLayout(holder);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->addWidget(web->widget());
      web->widget()->show();
      return holder;
    }
  }
  return new TitleScreenWidget(screen);
}

ShellWindow::ShellWindow(OAKWindow& window, QWidget* parent) : QWidget(parent), window_(window) {
  setWindowTitle("Quizdeck");
  resize(375, 667);
  setMinimumSize(320, 480);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  connection_ = window_.changed.connect([this] { rebuild(); });
  rebuild();
}

ShellWindow::~ShellWindow() { window_.changed.disconnect(connection_); }

void ShellWindow::rebuild() {
  const auto& root = window_.rootViewController();
  if (root == shownRoot_ && rootWidget_) return;
  if (rootWidget_) {
    stack_->removeWidget(rootWidget_);
    // The web view inside belongs to its screen; let it go with the holder.
    rootWidget_->deleteLater();
    rootWidget_ = nullptr;
  }
  shownRoot_ = root;
  if (root) {
    rootWidget_ = renderScreen(root);
    stack_->addWidget(rootWidget_);
    stack_->setCurrentWidget(rootWidget_);
  }
  Q_EMIT rootChanged();
}

}  // namespace quizdeck::qt
