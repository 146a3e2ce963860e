#include "views/TabAccessible.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QVariant>

namespace quizdeck::qt {
namespace {

constexpr const char* kRoleProperty = "quizdeckAccessibleRole";

QAccessibleInterface* factory(const QString& /*className*/, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  const QString role = object->property(kRoleProperty).toString();
  if (role == "tab") {
    if (auto* button = qobject_cast<QAbstractButton*>(object)) return new TabAccessible(button);
  } else if (role == "tabList") {
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::PageTabList);
  }
  return nullptr;
}

}  // namespace

TabAccessible::TabAccessible(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::PageTab) {
  addControllingSignal(QStringLiteral("clicked(bool)"));
}

void TabAccessible::install() {
  static const bool installed = [] {
    QAccessible::installFactory(&factory);
    return true;
  }();
  (void)installed;
}

void TabAccessible::markList(QWidget* bar) { bar->setProperty(kRoleProperty, "tabList"); }

void TabAccessible::markTab(QAbstractButton* button) { button->setProperty(kRoleProperty, "tab"); }

QAbstractButton* TabAccessible::button() const { return static_cast<QAbstractButton*>(widget()); }

QString TabAccessible::text(QAccessible::Text t) const {
  if (t == QAccessible::Name) {
    const QString name = button()->accessibleName();
    return name.isEmpty() ? button()->text() : name;
  }
  return QAccessibleWidget::text(t);
}

QAccessible::State TabAccessible::state() const {
  QAccessible::State s = QAccessibleWidget::state();
  s.selectable = true;
  s.selected = button()->isChecked();
  return s;
}

QStringList TabAccessible::actionNames() const { return {pressAction()}; }

void TabAccessible::doAction(const QString& actionName) {
  if (actionName == pressAction()) button()->click();
}

}  // namespace quizdeck::qt
