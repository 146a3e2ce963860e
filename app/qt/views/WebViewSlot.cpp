/*
 * A container widget that shows at most one web view widget. It gets and returns that widget only
 * through WebViewOwner, which calls hold() and forget() here. It scales the shown page's zoom to
 * its own width on every hold and resize.
 */
#include "views/WebViewSlot.h"

#include <QVBoxLayout>
#include <QWebEngineView>

#include <algorithm>

#include "views/WebViewOwner.h"

namespace quizdeck::qt {

WebViewSlot::WebViewSlot(WebViewOwner& owner, QWidget* parent) : QWidget(parent), owner_(owner) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
}

WebViewSlot::~WebViewSlot() {
  // Before Qt deletes the children: the page is not ours to delete.
  if (shown_) owner_.unplace(shown_);
}

void WebViewSlot::setWebView(const std::shared_ptr<platform::WebView>& webView) {
  QWidget* widget = webView ? WebViewOwner::widgetOf(*webView) : nullptr;
  // The same page again is a no-op; it is not taken out and put back.
  if (widget && widget == shown_) return;
  // The current page goes back to the owner first, so a null `webView` leaves the slot empty.
  if (shown_) owner_.unplace(shown_);
  if (webView) owner_.place(*webView, *this);
}

void WebViewSlot::hold(QWidget* widget) {
  shown_ = widget;
  widget->setParent(this);
  layout()->addWidget(widget);
  widget->show();
  // Focus given to the slot (the keyboard coming into it) goes to the page.
  setFocusProxy(widget);
  applyZoom();
}

double WebViewSlot::readingZoom(int width) {
  // Width 800 gives 1 + 0.5 × 160 / 320 = 1.25. Width 1920 gives 3.0, clamped to 1.5. Width 500
  // gives about 0.78, clamped to 1.
  const double grown = 1 + (kMaxZoom - 1) * (width - kNarrowWidth) / double(kWideWidth - kNarrowWidth);
  return std::clamp(grown, 1.0, kMaxZoom);
}

void WebViewSlot::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applyZoom();
}

void WebViewSlot::applyZoom() {
  // A shown widget that is not a QWebEngineView gets no zoom.
  if (auto* page = qobject_cast<QWebEngineView*>(shown_.data())) {
    const double zoom = readingZoom(width());
    // The zoom is set only when it differs, so repeated resizes at one zoom leave the page alone.
    if (page->zoomFactor() != zoom) page->setZoomFactor(zoom);
  }
}

void WebViewSlot::forget(QWidget* widget) {
  // A widget not shown here is ignored, so a stale forget cannot clear a newer page.
  if (shown_ != widget) return;
  setFocusProxy(nullptr);
  layout()->removeWidget(widget);
  shown_ = nullptr;
}

}  // namespace quizdeck::qt
