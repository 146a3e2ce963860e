#include "views/ScreenView.h"

#include "views/ViewStyle.h"
#include "uikit/OAKTemplateViewController.h"

namespace quizdeck::qt {

ScreenView::ScreenView(std::shared_ptr<OAKViewController> screen, ViewContext& context, QWidget* parent)
    : QWidget(parent), screen_(std::move(screen)), context_(context) {
  page_ = dynamic_cast<OAKTemplateViewController*>(screen_.get());
  if (page_) setAutoFillBackground(true);
  if (screen_) connection_ = screen_->changed.connect([this] { refresh(); });
}

ScreenView::~ScreenView() {
  if (screen_ && connection_) screen_->changed.disconnect(connection_);
  // The bar's widgets may sit in the navigation bar; they are ours all the same.
  delete titleView_.data();
  delete leftView_.data();
}

void ScreenView::refresh() {
  if (page_) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ViewStyle::color(page_->backgroundColor(), Qt::white));
    setPalette(pal);
  }
  modelChanged();
}

void ScreenView::setTitleView(QWidget* view) { adoptBarView(titleView_, view); }

void ScreenView::setLeftView(QWidget* view) { adoptBarView(leftView_, view); }

void ScreenView::adoptBarView(QPointer<QWidget>& place, QWidget* view) {
  if (place == view) return;
  delete place.data();
  place = view;
  if (view && !view->parent()) {
    view->setParent(this);
    view->hide();
  }
}

}  // namespace quizdeck::qt
