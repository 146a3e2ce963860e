#include "ShellWindow.h"

#include <QCloseEvent>
#include <QSettings>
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
  resize(kDefaultSize);
  setMinimumSize(kMinimumSize);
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

void ShellWindow::rememberGeometryIn(const QString& file) {
  geometryFile_ = file;
  const QSettings settings(file, QSettings::IniFormat);
  const QByteArray kept = settings.value("window/geometry").toByteArray();
  // restoreGeometry() refuses what it cannot read and moves a place that
  // is off every screen onto the nearest one.
  if (!kept.isEmpty()) restoreGeometry(kept);
}

void ShellWindow::saveGeometry() {
  if (geometryFile_.isEmpty()) return;
  QSettings settings(geometryFile_, QSettings::IniFormat);
  settings.setValue("window/geometry", QWidget::saveGeometry());
  settings.sync();
}

void ShellWindow::closeEvent(QCloseEvent* event) {
  saveGeometry();
  QWidget::closeEvent(event);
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
