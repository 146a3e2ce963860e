/*
 * Lays out the sign-on screen: a hidden warning label above a web view slot that draws on the
 * context's web views. On each model change the label takes the screen's notice text and shows
 * only when that text is non-empty. The slot is handed the screen's current login web view each
 * time.
 */
#include "views/LoginView.h"

#include <QVBoxLayout>

#include "gateway/KELLoginViewController.h"
#include "views/PlainLabel.h"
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
  notice_ = new PlainLabel(this);
  notice_->setObjectName("insecureNotice");
  notice_->setWordWrap(true);
  notice_->setContentsMargins(10, 8, 10, 8);
  // The warning colours are fixed here and do not follow the navigation look or theme.
  notice_->setStyleSheet("background: #fff3cd; color: #7a4d00; font-size: 13px;");
  notice_->hide();
  layout->addWidget(notice_);
  slot_ = new WebViewSlot(context.webViews(), this);
  layout->addWidget(slot_);
  refresh();
}

void LoginView::modelChanged() {
  const QString notice = QString::fromStdString(screen_->insecureNotice());
  notice_->setPlainText(notice);
  // An empty notice hides the label, so the web view takes the full height.
  notice_->setVisible(!notice.isEmpty());
  slot_->setWebView(screen_->loginWebView());
}

}  // namespace quizdeck::qt
