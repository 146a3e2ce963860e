#pragma once
// The base of every screen's view in the shell: a QWidget that draws one
// screen model. It follows the model's `changed` for as long as it lives and
// calls modelChanged() each time; a view updates its widgets in place there
// (never rebuilds them), and calls refresh() once at the end of its
// constructor for the first drawing. Pages built on the page template get the
// theme's background colour here.
//
// A view may give the navigation bar widgets of its own for the title place
// (setTitleView(); the exam clock ticks there) and the left place
// (setLeftView(); the pager's question number): the bar shows them while the
// screen is on top and hands them back when it is not. The view owns them and
// deletes them with itself. Main thread only.

#include <QPointer>
#include <QWidget>

#include <memory>

#include "uikit/ChangeSignal.h"

namespace quizdeck {
class OAKViewController;
class OAKTemplateViewController;
}  // namespace quizdeck

namespace quizdeck::qt {

class ViewContext;

class ScreenView : public QWidget {
  Q_OBJECT
 public:
  ScreenView(std::shared_ptr<OAKViewController> screen, ViewContext& context, QWidget* parent = nullptr);
  ~ScreenView() override;

  const std::shared_ptr<OAKViewController>& screen() const { return screen_; }
  // The screen came on top (pushed, popped back to, or the window's first
  // screen): the keyboard focus goes to what the candidate uses next, whose
  // screen reader then hears the screen's name with it. A container passes
  // this on to the screen it shows.
  virtual void arrive();
  // Marks `widget` (in a screen) as the one arrive() focuses, or unmarks it.
  static void markArrivalFocus(QWidget* widget, bool marked);
  // What the screen's name adds after its title, said by the content widget
  // of a plain widget view (empty: nothing).
  static void setSpokenSummary(QWidget* screenContent, const QString& summary);
  // The widget for the navigation bar's title place, or null (the bar shows
  // the model's title text).
  QWidget* titleView() const { return titleView_; }
  // The widget for the bar's left place (in place of a left button or the
  // back control), or null.
  QWidget* leftView() const { return leftView_; }

 protected:
  ViewContext& context() const { return context_; }
  // Redraws from the model: the background, then modelChanged().
  void refresh();
  // Called on every `changed` of the model and by refresh().
  virtual void modelChanged() {}
  // What arrive() focuses: the visible, enabled widget marked with
  // markArrivalFocus(), else the first one the Tab key reaches; may be null.
  virtual QWidget* arrivalFocus() const;
  // The name assistive technology hears for a page screen: its title.
  virtual QString spokenName() const;

  // Takes `view` (may be null) as this screen's title view, deleting an
  // earlier one.
  void setTitleView(QWidget* view);
  // Takes `view` (may be null) as this screen's left view, in the same way.
  void setLeftView(QWidget* view);

 private:
  std::shared_ptr<OAKViewController> screen_;
  OAKTemplateViewController* page_ = nullptr;
  ViewContext& context_;
  ChangeSignal::Connection connection_ = 0;
  void adoptBarView(QPointer<QWidget>& place, QWidget* view);

  QPointer<QWidget> titleView_;
  QPointer<QWidget> leftView_;
};

}  // namespace quizdeck::qt
