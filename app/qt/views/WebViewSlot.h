#pragma once
// The place in a view where a web view is shown, filling the slot. The
// widget belongs to the WebViewOwner: setWebView() asks it to place the
// page here, and the slot hands the page back (hidden, alive) when it shows
// another, is cleared, or is destroyed. Main thread only.
//
// Pages (the sign-on form, the questions) are written for a phone's width.
// In a wider window a page is drawn larger rather than in ever longer lines:
// its zoom grows with the slot's width, from 1 up to kNarrowWidth to
// kMaxZoom from kWideWidth on. A question in a 1920-wide window is laid out
// 1280 CSS pixels wide at one and a half times the size: it fills the
// window, and a line holds about as many characters as a printed page.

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

  static constexpr int kNarrowWidth = 640;
  static constexpr int kWideWidth = 960;
  static constexpr double kMaxZoom = 1.5;
  // The zoom of a page shown `width` pixels wide.
  static double readingZoom(int width);

 private:
  friend class WebViewOwner;
  // For the owner: put `widget` in / take it out of the layout.
  void hold(QWidget* widget);
  void forget(QWidget* widget);
  void resizeEvent(QResizeEvent* event) override;
  void applyZoom();

  WebViewOwner& owner_;
  QPointer<QWidget> shown_;
};

}  // namespace quizdeck::qt
