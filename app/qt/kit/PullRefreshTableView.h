#pragma once
// Draws a pull-to-refresh table model and feeds it what the user does: the
// rows in a list (each an accessible list item with its text), the refresh
// spinner in the gap opened above the rows when the list is pulled down, the
// load-more spinner or the end line under the last row, and the hint over the
// list. Scrolling by wheel, by dragging with the mouse and by touch moves the
// model's content offset; pulling past the top (or pushing past the bottom)
// moves it beyond the content, letting go tells the model the drag ended and
// the list settles back within its insets. F5 refreshes as a full pull would.
// Main thread only.

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "uikit/OAKPullRefreshTableView.h"

class QLabel;
class QListView;
class QVariantAnimation;

namespace quizdeck::qt {

class SpinnerView;
class TableRowsModel;

class PullRefreshTableView final : public QWidget {
  Q_OBJECT
 public:
  PullRefreshTableView(std::shared_ptr<OAKPullRefreshTableView> model, QWidget* parent = nullptr);
  ~PullRefreshTableView() override;

  const std::shared_ptr<OAKPullRefreshTableView>& model() const { return model_; }
  QListView* listView() const { return list_; }
  SpinnerView* refreshSpinner() const { return refreshSpinner_; }
  QLabel* hintLabel() const { return hint_; }
  QLabel* reachedEndLabel() const { return endLabel_; }
  // Keyboard refresh (F5): a full pull, released.
  void pullToRefresh();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void redraw();
  void syncRows();
  void placePieces();
  // Moves the model's offset (points) and the list with it.
  void setOffset(double offsetY);
  void dragTo(double pointerY);
  void beginDrag(double pointerY);
  void endDrag();
  void settle();
  bool handleWheel(QWheelEvent* event);
  double maxListScroll() const;

  std::shared_ptr<OAKPullRefreshTableView> model_;
  ChangeSignal::Connection connection_ = 0;
  QListView* list_ = nullptr;
  TableRowsModel* rows_ = nullptr;
  SpinnerView* refreshSpinner_ = nullptr;
  QWidget* footer_ = nullptr;
  SpinnerView* footerSpinner_ = nullptr;
  QLabel* endLabel_ = nullptr;
  QLabel* hint_ = nullptr;
  QVariantAnimation* settle_ = nullptr;
  QTimer wheelEnd_;
  std::uint64_t shownRowsVersion_ = 0;
  bool settled_ = false;
  bool pressed_ = false;
  bool dragging_ = false;
  bool wheelDragging_ = false;
  bool applying_ = false;
  double pressPointerY_ = 0;
  double pressOffsetY_ = 0;
};

}  // namespace quizdeck::qt
