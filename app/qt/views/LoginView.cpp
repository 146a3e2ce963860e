#include "views/LoginView.h"

#include <QVBoxLayout>

#include "gateway/KELLoginViewController.h"
#include "views/ViewContext.h"
#include "views/ViewRegistry.h"
#include "views/WebViewSlot.h"

namespace quizdeck::qt {

QUIZDECK_REGISTER_VIEW(KELLoginViewController, LoginView);

LoginView::LoginView(std::shared_ptr<KELLoginViewController> screen, ViewContext& context)
    : ScreenView(screen, context), screen_(std::move(screen)) {
  setObjectName("loginScreen");
  setAccessibleName(QString::fromUtf8("登录"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  slot_ = new WebViewSlot(context.webViews(), this);
  layout->addWidget(slot_);
  refresh();
}

void LoginView::modelChanged() { slot_->setWebView(screen_->loginWebView()); }

}  // namespace quizdeck::qt
