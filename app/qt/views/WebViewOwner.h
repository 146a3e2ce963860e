#pragma once
// The one owner of the web views' widgets. A web view model (QtWebView) hands
// its widget here when it is made and asks for it to be destroyed when it
// goes; in between, views show it only through a WebViewSlot, which asks
// this owner to place it. So a widget is parented, shown, hidden and deleted
// here alone: a slot (or the whole screen view) going away never deletes a
// web page that its model still holds, and a page moved from one slot to
// another (the question pager keeps at most three alive and moves them as
// the candidate turns pages) keeps its loaded content.
//
// A kept widget that sits in no slot is hidden and has no parent. Main
// thread only.

#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <unordered_map>

namespace quizdeck::platform {
class WebView;
}

namespace quizdeck::qt {

class WebViewSlot;

class WebViewOwner final {
 public:
  WebViewOwner() = default;
  ~WebViewOwner();
  WebViewOwner(const WebViewOwner&) = delete;
  WebViewOwner& operator=(const WebViewOwner&) = delete;

  // Takes a new web view widget into keeping: hidden, no parent.
  void adopt(QWidget* widget);
  // Its web view went: the widget leaves its slot and is deleted once the
  // event loop turns (a signal of its page may still be on the stack).
  void destroy(QWidget* widget);

  // Shows the widget of `webView` filling `slot`, out of any slot that
  // showed it before. False (nothing shown) when `webView` is not one of
  // the shell's web views.
  bool place(const platform::WebView& webView, WebViewSlot& slot);
  // Takes the widget out of its slot: hidden, no parent, kept.
  void unplace(QWidget* widget);

  // Widgets kept (alive web views).
  std::size_t size() const { return slots_.size(); }
  // The widget of a shell web view, or null for another kind.
  static QWidget* widgetOf(const platform::WebView& webView);

 private:
  // Every kept widget and the slot showing it (null: none).
  std::unordered_map<QWidget*, QPointer<WebViewSlot>> slots_;
};

}  // namespace quizdeck::qt
