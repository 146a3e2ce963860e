/*
 * Keeps every web view widget in slots_ together with the slot that shows it, or null. place() and
 * unplace() move a widget between slots through the slot's hold() and forget(), and only this
 * class changes its parent or visibility.
 */
#include "views/WebViewOwner.h"

#include "QtWebView.h"
#include "views/WebViewSlot.h"

namespace quizdeck::qt {

WebViewOwner::~WebViewOwner() {
  for (auto& [widget, slot] : slots_) {
    // The slot drops its layout entry and pointer before the widget dies. A slot already gone is
    // null through QPointer and is skipped.
    if (slot) slot->forget(widget);
    delete widget;
  }
}

void WebViewOwner::adopt(QWidget* widget) {
  if (!widget) return;
  widget->hide();
  widget->setParent(nullptr);
  slots_.emplace(widget, nullptr);
}

void WebViewOwner::destroy(QWidget* widget) {
  const auto found = slots_.find(widget);
  if (found == slots_.end()) return;
  unplace(widget);
  slots_.erase(found);
  // Deleted later, not at once, because a signal of its page may still be running on the stack.
  widget->deleteLater();
}

bool WebViewOwner::place(const platform::WebView& webView, WebViewSlot& slot) {
  QWidget* widget = widgetOf(webView);
  const auto found = widget ? slots_.find(widget) : slots_.end();
  if (found == slots_.end()) return false;
  // Already in this slot: nothing moves, so the page is not re-parented or hidden.
  if (found->second == &slot) return true;
  // Out of its old slot first, so one widget never sits in two slots.
  unplace(widget);
  found->second = &slot;
  slot.hold(widget);
  return true;
}

void WebViewOwner::unplace(QWidget* widget) {
  const auto found = slots_.find(widget);
  if (found == slots_.end()) return;
  if (found->second) found->second->forget(widget);
  found->second = nullptr;
  widget->hide();
  widget->setParent(nullptr);
}

QWidget* WebViewOwner::widgetOf(const platform::WebView& webView) {
  // Only a QtWebView has a widget here; any other kind gives null, and place() then returns false.
  const auto* view = dynamic_cast<const QtWebView*>(&webView);
  return view ? view->widget() : nullptr;
}

}  // namespace quizdeck::qt
