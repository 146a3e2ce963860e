#pragma once
// What assistive technology is told about the tab bar: the bar is a page tab
// list and each of its buttons a page tab, named by its title, selected
// while its tab is shown, with a "press" action that opens it (a plain
// checkable button would be announced as a check box). install() puts the
// factory in place once; TabBarView marks its widgets with markList() and
// markTab(). Main thread only.

#include <QAccessibleWidget>

class QAbstractButton;

namespace quizdeck::qt {

class TabAccessible final : public QAccessibleWidget {
 public:
  explicit TabAccessible(QAbstractButton* button);

  // Installs the accessibility factory (once per process).
  static void install();
  static void markList(QWidget* bar);
  static void markTab(QAbstractButton* button);

  QString text(QAccessible::Text t) const override;
  QAccessible::State state() const override;
  QStringList actionNames() const override;
  void doAction(const QString& actionName) override;

 private:
  QAbstractButton* button() const;
};

}  // namespace quizdeck::qt
