#include "ShellWindow.h"

#include <QStackedLayout>
#include <QTimer>

#include "views/Accessibility.h"
#include "views/ScreenView.h"
#include "views/ViewRegistry.h"
#include "views/WebViewOwner.h"

namespace quizdeck::qt {

ShellWindow::ShellWindow(OAKWindow& window, std::shared_ptr<WebViewOwner> webViews, QWidget* parent)
    : QWidget(parent),
      window_(window),
      webViews_(std::move(webViews)),
      context_(ViewRegistry::shared(), *webViews_, this) {
  setWindowTitle("Quizdeck");
  Accessibility::install();
  setAccessibleName("Quizdeck");
  resize(375, 667);
  setMinimumSize(320, 480);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  connection_ = window_.changed.connect([this] { showRoot(); });
  showRoot();
}

ShellWindow::~ShellWindow() {
  window_.changed.disconnect(connection_);
  // Every view (old roots waiting for deletion too) goes while the context
  // and the web view owner they use are still here.
  rootView_ = nullptr;
  qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void ShellWindow::showRoot() {
  const auto& root = window_.rootViewController();
  if (root == shownRoot_ && rootView_) return;
  if (rootView_) {
    stack_->removeWidget(rootView_);
    rootView_->deleteLater();
    rootView_ = nullptr;
  }
  shownRoot_ = root;
  if (root) {
    rootView_ = context_.makeView(root);
    stack_->addWidget(rootView_);
    stack_->setCurrentWidget(rootView_);
    // The new root's first screen takes the focus once it is laid out (after
    // sign-on: the exam list).
    QTimer::singleShot(0, rootView_, [view = rootView_] { view->arrive(); });
  }
  Q_EMIT rootChanged();
}

}  // namespace quizdeck::qt
