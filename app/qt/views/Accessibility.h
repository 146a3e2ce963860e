#pragma once
// What the window tells assistive technology beyond what Qt's widgets say by
// themselves, written against what a screen reader (Orca) does with it:
//
//  - Spoken messages without moving the focus: announce() shows the text in
//    the window's notification (a screen reader speaks a notification as it
//    appears, and keeps it in its tree while it is shown). The progress
//    overlay is marked as a notification the same way (markNotification()).
//  - Screens: a page screen is a panel named by its title, so the focus
//    coming into a screen is heard with the screen's name ("考试须知 panel …").
//  - Containers that show one child at a time (the page strip of the
//    question pager, the tab pages) list only the children in sight
//    (markVisibleChildrenOnly()); what is out of sight is not in the tree.
//  - A widget that comes back into sight gets a fresh accessible identity
//    (renewIdentity()): screen readers keep the states they once read of an
//    object and hear of "showing" changes only, so a page first met while
//    hidden would stay invisible to them for good.
//  - Web pages report a text field's caret before its focus; a screen reader
//    takes the caret as the focus move and says nothing of an empty field.
//    install() holds such a caret event back until the focus event that
//    follows it has gone out. It also drops focus events of widgets that do
//    not have the keyboard focus (an item view tells of its current row when
//    its rows are reloaded, in sight or not), and names and descriptions
//    told again unchanged (views set them on every redraw).
//
// Main thread only.

#include <QString>
#include <QWidget>

namespace quizdeck::qt {

class Accessibility final {
 public:
  Accessibility() = delete;

  // Installs the factory of the roles below and the event ordering (once per
  // process; later calls do nothing).
  static void install();

  // `widget` is a notification: its accessible name is its text.
  static void markNotification(QWidget* widget);
  // `widget` is a screen: a panel named by its accessible name.
  static void markScreen(QWidget* widget);
  // `widget` lists only its visible child widgets; `role` is its own role.
  static void markVisibleChildrenOnly(QWidget* widget, int role);

  // Speaks `text` through the notification of the window of `anyWidget`
  // (made on first use), without moving the focus. Empty text says nothing.
  static void announce(QWidget* anyWidget, const QString& text);
  // The last text announced in the window of `anyWidget`, and how many were
  // announced there (for tests).
  static QString lastAnnouncement(QWidget* anyWidget);
  static int announcementCount(QWidget* anyWidget);

  // Drops the accessible objects of `widget` and its descendants, so that
  // assistive technology meets them afresh (call before showing it again).
  static void renewIdentity(QWidget* widget);
  // Tells assistive technology that `child` came into its parent's tree
  // (a container that lists its visible children only showed it).
  static void childAdded(QWidget* child);
};

}  // namespace quizdeck::qt
