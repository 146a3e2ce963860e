#pragma once
// What a screen view needs from the shell: the registry to make the views of
// the screens it contains, the one owner of web views (a view never parents,
// shows or deletes a web view's widget itself), and the window that alerts
// and overlays are drawn over. One per shell window; views keep a reference
// for their whole life. Main thread only.

#include <memory>

class QWidget;

namespace quizdeck {
class OAKViewController;
}

namespace quizdeck::qt {

class ScreenView;
class ViewRegistry;
class WebViewOwner;

class ViewContext final {
 public:
  ViewContext(ViewRegistry& views, WebViewOwner& webViews, QWidget* window)
      : views_(views), webViews_(webViews), window_(window) {}
  ViewContext(const ViewContext&) = delete;
  ViewContext& operator=(const ViewContext&) = delete;

  ViewRegistry& views() const { return views_; }
  WebViewOwner& webViews() const { return webViews_; }
  // The top-level window (the presenter's host); may be null in tests.
  QWidget* window() const { return window_; }
  void setWindow(QWidget* window) { window_ = window; }

  // A new view of `screen` from the registry (never null; the caller owns
  // it through Qt parenting).
  ScreenView* makeView(const std::shared_ptr<OAKViewController>& screen);

 private:
  ViewRegistry& views_;
  WebViewOwner& webViews_;
  QWidget* window_;
};

}  // namespace quizdeck::qt
