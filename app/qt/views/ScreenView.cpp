/*
 * Does the shared work of every screen view: it follows the model's changed signal from
 * construction to destruction, repaints a page's background and accessible name on each refresh,
 * and picks the focus target when the screen arrives. Spoken summaries and arrival marks are
 * dynamic properties on child widgets, so a screen sets them without subclassing.
 */
#include "views/ScreenView.h"

#include "views/Accessibility.h"
#include "views/ViewStyle.h"
#include "uikit/OAKTemplateViewController.h"

namespace quizdeck::qt {
namespace {
constexpr const char* kSpokenSummaryProperty = "quizdeckSpokenSummary";
}  // namespace

ScreenView::ScreenView(std::shared_ptr<OAKViewController> screen, ViewContext& context, QWidget* parent)
    : QWidget(parent), screen_(std::move(screen)), context_(context) {
  // Null unless the screen is a page template; the background and name steps below run only for
  // pages.
  page_ = dynamic_cast<OAKTemplateViewController*>(screen_.get());
  if (page_) {
    setAutoFillBackground(true);
    // A page screen is a panel named by its title: the focus coming into it
    // is heard with the name of the screen.
    Accessibility::markScreen(this);
  }
  if (screen_) connection_ = screen_->changed.connect([this] { refresh(); });
}

ScreenView::~ScreenView() {
  // Disconnected first so the model cannot call refresh() on this view after it is gone.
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
  // The name is built after modelChanged() so a summary set there is heard with the title.
  if (page_) {
    const QString name = spokenName();
    if (name != accessibleName()) setAccessibleName(name);
  }
}

QString ScreenView::spokenName() const {
  QString name = screen_ ? ViewStyle::text(screen_->title()) : QString();
  // A screen may add what it says on arrival ("答题卡，还有1题未答").
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const QString summary = child->property(kSpokenSummaryProperty).toString();
    if (!summary.isEmpty()) name += QString::fromUtf8("，") + summary;
  }
  return name;
}

void ScreenView::setSpokenSummary(QWidget* screenContent, const QString& summary) {
  if (screenContent) screenContent->setProperty(kSpokenSummaryProperty, summary);
}

namespace {
constexpr const char* kArrivalProperty = "quizdeckArrivalFocus";
bool usable(const QWidget* w) { return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus); }
}  // namespace

void ScreenView::markArrivalFocus(QWidget* widget, bool marked) {
  if (widget) widget->setProperty(kArrivalProperty, marked);
}

QWidget* ScreenView::arrivalFocus() const {
  for (QWidget* child : findChildren<QWidget*>()) {
    if (child->property(kArrivalProperty).toBool() && usable(child)) return child;
  }
  QWidget* w = const_cast<ScreenView*>(this);
  // Falls back to the first usable descendant in Tab order, stopping when the chain ends or wraps
  // back to this view; the 500-step cap bounds the walk if it never does.
  for (int i = 0; i < 500; ++i) {
    w = w->nextInFocusChain();
    if (!w || w == this) break;
    if (isAncestorOf(w) && usable(w)) return w;
  }
  return nullptr;
}

void ScreenView::arrive() {
  if (page_) {
    const QString name = spokenName();
    if (name != accessibleName()) setAccessibleName(name);
  }
  if (QWidget* target = arrivalFocus()) target->setFocus(Qt::OtherFocusReason);
}

void ScreenView::setTitleView(QWidget* view) { adoptBarView(titleView_, view); }

void ScreenView::setLeftView(QWidget* view) { adoptBarView(leftView_, view); }

void ScreenView::adoptBarView(QPointer<QWidget>& place, QWidget* view) {
  // Without this, adopting the current widget again would delete it.
  if (place == view) return;
  delete place.data();
  place = view;
  // A parentless widget is parented here so it is deleted with this view, and hidden until the bar
  // shows it.
  if (view && !view->parent()) {
    view->setParent(this);
    view->hide();
  }
}

}  // namespace quizdeck::qt
