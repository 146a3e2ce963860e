#include "views/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QTimer>
#include <QVariant>

#include <optional>
#include <unordered_map>

namespace quizdeck::qt {
namespace {

constexpr const char* kKindProperty = "quizdeckAccessibleKind";
constexpr const char* kRoleProperty = "quizdeckAccessibleKindRole";
constexpr const char* kAnnouncerName = "accessibilityAnnouncer";
constexpr const char* kCountProperty = "quizdeckAnnouncements";

bool listed(const QWidget* child) { return child && !child->isWindow() && !child->isHidden(); }

// A container whose hidden children are not in the tree.
class VisibleChildrenAccessible final : public QAccessibleWidget {
 public:
  VisibleChildrenAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

  int childCount() const override { return static_cast<int>(children().size()); }
  QAccessibleInterface* child(int index) const override {
    const auto shown = children();
    if (index < 0 || index >= shown.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(shown.at(index));
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child || !child->object() || !child->object()->isWidgetType()) return -1;
    return static_cast<int>(children().indexOf(static_cast<QWidget*>(child->object())));
  }

 private:
  QList<QWidget*> children() const {
    QList<QWidget*> shown;
    for (QObject* object : widget()->children()) {
      auto* child = qobject_cast<QWidget*>(object);
      if (listed(child)) shown.append(child);
    }
    return shown;
  }
};

QAccessibleInterface* factory(const QString& /*className*/, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  const QString kind = object->property(kKindProperty).toString();
  if (kind.isEmpty()) return nullptr;
  if (kind == "notification") return new QAccessibleWidget(widget, QAccessible::Notification);
  if (kind == "screen") return new QAccessibleWidget(widget, QAccessible::Grouping);
  if (kind == "visibleChildren") {
    return new VisibleChildrenAccessible(widget, static_cast<QAccessible::Role>(object->property(kRoleProperty).toInt()));
  }
  return nullptr;
}

// A widget marked after its accessible object was made gets a new one.
void remake(QWidget* widget) {
  if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

void mark(QWidget* widget, const char* kind) {
  if (widget->property(kKindProperty).toString() == QLatin1String(kind)) return;
  widget->setProperty(kKindProperty, QString::fromLatin1(kind));
  remake(widget);
}

// Caret events held back until the focus event that follows them. Web pages
// send a text field's caret before its focus: a screen reader that sees the
// caret first takes it for the focus move, reads the text at the caret
// (nothing, in an empty field) and then ignores the focus event.
struct HeldCaret {
  QAccessible::Id id = 0;
  int position = 0;
};
std::optional<HeldCaret> heldCaret;
QAccessible::Id lastFocus = 0;
// The names and descriptions last told, by object.
std::unordered_map<QAccessible::Id, QString> toldNames;
std::unordered_map<QAccessible::Id, QString> toldDescriptions;
QAccessible::UpdateHandler previousHandler = nullptr;
void orderEvents(QAccessibleEvent* event);

void forward(QAccessibleEvent* event) {
  if (previousHandler) {
    previousHandler(event);
    return;
  }
  // Without a handler Qt hands the event to the platform's bridge. (Qt
  // tells a table of a model change before it looks for a handler, so a
  // table hears of it twice: harmless for the model resets of our lists,
  // which drop the table's cache either way.)
  QAccessible::installUpdateHandler(nullptr);
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(&orderEvents);
}

void flushCaret() {
  if (!heldCaret) return;
  const HeldCaret held = *heldCaret;
  heldCaret.reset();
  if (QAccessibleInterface* iface = QAccessible::accessibleInterface(held.id); iface && iface->isValid()) {
    QAccessibleTextCursorEvent caret(iface, held.position);
    forward(&caret);
  }
}

void orderEvents(QAccessibleEvent* event) {
  QAccessibleInterface* iface = event->accessibleInterface();
  const QAccessible::Id id = iface ? QAccessible::uniqueId(iface) : 0;
  const bool widget = event->object() && event->object()->isWidgetType();
  if (event->type() == QAccessible::TextCaretMoved && iface && id != lastFocus && !widget) {
    // Only web content (objects that are no widgets) sends the caret first.
    flushCaret();
    heldCaret = HeldCaret{id, static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition()};
    QTimer::singleShot(0, [] { flushCaret(); });
    return;
  }
  if ((event->type() == QAccessible::NameChanged || event->type() == QAccessible::DescriptionChanged) && iface) {
    // Views set their names on every redraw (the clock every second): only
    // a name that changed is news. A screen reader handles each event it
    // gets, and a flood of them delays what it has to say.
    const bool name = event->type() == QAccessible::NameChanged;
    auto& told = name ? toldNames : toldDescriptions;
    const QString now = iface->text(name ? QAccessible::Name : QAccessible::Description);
    auto found = told.find(id);
    if (found != told.end() && found->second == now) return;
    told[id] = now;
  }
  if (event->type() == QAccessible::Focus) {
    // An item view tells of its current row as focused even while it has no
    // keyboard focus (the exam list refreshing under the answer card); a
    // screen reader would follow it there.
    if (widget && !static_cast<QWidget*>(event->object())->hasFocus()) return;
    lastFocus = id;
    forward(event);
    flushCaret();
    return;
  }
  forward(event);
}

QWidget* announcer(QWidget* anyWidget, bool make) {
  QWidget* window = anyWidget ? anyWidget->window() : nullptr;
  if (!window) return nullptr;
  auto* found = window->findChild<QWidget*>(kAnnouncerName, Qt::FindDirectChildrenOnly);
  if (found || !make) return found;
  auto* widget = new QWidget(window);
  widget->setObjectName(kAnnouncerName);
  widget->setAttribute(Qt::WA_TransparentForMouseEvents);
  widget->setFocusPolicy(Qt::NoFocus);
  Accessibility::markNotification(widget);
  // In sight (a notification out of sight is not read), but a point only.
  widget->setGeometry(0, 0, 1, 1);
  widget->show();
  return widget;
}

}  // namespace

void Accessibility::install() {
  static const bool installed = [] {
    QAccessible::installFactory(&factory);
    previousHandler = QAccessible::installUpdateHandler(&orderEvents);
    return true;
  }();
  (void)installed;
}

void Accessibility::markNotification(QWidget* widget) {
  install();
  mark(widget, "notification");
}

void Accessibility::markScreen(QWidget* widget) {
  install();
  mark(widget, "screen");
}

void Accessibility::markVisibleChildrenOnly(QWidget* widget, int role) {
  install();
  widget->setProperty(kRoleProperty, role);
  mark(widget, "visibleChildren");
}

void Accessibility::announce(QWidget* anyWidget, const QString& text) {
  if (text.trimmed().isEmpty()) return;
  QWidget* widget = announcer(anyWidget, true);
  if (!widget) return;
  widget->setProperty(kCountProperty, widget->property(kCountProperty).toInt() + 1);
  widget->setAccessibleName(text);
  widget->raise();
  // A notification is read as it appears: it appears again with each text.
  QAccessibleEvent shown(widget, QAccessible::ObjectShow);
  QAccessible::updateAccessibility(&shown);
}

QString Accessibility::lastAnnouncement(QWidget* anyWidget) {
  QWidget* widget = announcer(anyWidget, false);
  return widget ? widget->accessibleName() : QString();
}

int Accessibility::announcementCount(QWidget* anyWidget) {
  QWidget* widget = announcer(anyWidget, false);
  return widget ? widget->property(kCountProperty).toInt() : 0;
}

void Accessibility::renewIdentity(QWidget* widget) {
  if (!widget || !QAccessible::isActive()) return;
  for (QWidget* child : widget->findChildren<QWidget*>()) remake(child);
  remake(widget);
}

void Accessibility::childAdded(QWidget* child) {
  if (!child || !QAccessible::isActive()) return;
  QAccessibleEvent created(child, QAccessible::ObjectCreated);
  QAccessible::updateAccessibility(&created);
}

}  // namespace quizdeck::qt
