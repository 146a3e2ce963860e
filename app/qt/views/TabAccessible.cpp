/*
 * Supplies accessibility interfaces for widgets marked by a dynamic property: the factory gives a
 * page tab list for a marked bar, a TabAccessible for a marked button, and nothing for every other
 * widget. TabAccessible names a tab from its accessible name or else its text, describes its place
 * among the visible marked siblings, reports selected from the checked state, and offers a press
 * action that clicks the button.
 */
#include "views/TabAccessible.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QVariant>

namespace quizdeck::qt {
namespace {

constexpr const char* kRoleProperty = "quizdeckAccessibleRole";

// Returning null leaves the widget to Qt's other factories or built-in interfaces; a "tab" mark on
// a widget that is not a button gets nothing here.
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
  // The static initialiser installs the factory only once per process, however many tab bars call
  // install().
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
  if (t == QAccessible::Description) {
    // What the name does not say: the tab's place among the tabs, and
    // whether it is the one shown (a screen reader reads a page tab's
    // description, not its selected state).
    QList<QAbstractButton*> tabs;
    if (QWidget* bar = button()->parentWidget()) {
      for (QObject* child : bar->children()) {
        auto* tab = qobject_cast<QAbstractButton*>(child);
        if (tab && tab->property(kRoleProperty).toString() == "tab" && !tab->isHidden()) tabs.append(tab);
      }
    }
    // Hidden tabs are skipped, so the count matches the bar as shown: the second of three visible
    // tabs, checked, gives "第2个，共3个，已选中"; a button not in the list gets an empty description.
    const auto index = tabs.indexOf(button());
    if (index < 0) return QString();
    QString description = QString::fromUtf8("第%1个，共%2个").arg(index + 1).arg(tabs.size());
    if (button()->isChecked()) description += QString::fromUtf8("，已选中");
    return description;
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
