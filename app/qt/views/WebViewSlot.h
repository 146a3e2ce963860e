#pragma once
// The place in a view where a web view is shown, filling the slot. The
// widget belongs to the WebViewOwner: setWebView() asks it to place the
// page here, and the slot hands the page back (hidden, alive) when it shows
// another, is cleared, or is destroyed. Main thread only.

#include <QPointer>
#include <QWidget>

#include <memory>

namespace quizdeck::platform {
class WebView;
}

namespace quizdeck::qt {

class WebViewOwner;

class WebViewSlot final : public QWidget {
  Q_OBJECT
 public:
  explicit WebViewSlot(WebViewOwner& owner, QWidget* parent = nullptr);
  ~WebViewSlot() override;

  // Shows `webView` here (null: shows nothing). Showing the same view again
  // does nothing.
  void setWebView(const std::shared_ptr<platform::WebView>& webView);
  // The widget shown here, or null.
  QWidget* shownWidget() const { return shown_; }

 private:
  friend class WebViewOwner;
  // For the owner: put `widget` in / take it out of the layout.
  void hold(QWidget* widget);
  void forget(QWidget* widget);

  WebViewOwner& owner_;
  QPointer<QWidget> shown_;
};

}  // namespace quizdeck::qt
