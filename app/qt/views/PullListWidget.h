#pragma once
// The list part of the exam and results screens: a virtualised list (one
// item per row, each read by assistive technology as one item: its
// accessible text), rows painted with a name, a date, a coloured state text
// and a small status marker, over a pull-to-refresh table model of the kit.
//
// It reports its size and scrolling to the table model (content offset,
// dragging) so that a pull past the top refreshes and a scroll past the last
// row loads more, exactly as the model decides; a mouse drag at the top of
// the list pulls it down. It draws the model's hint over the rows and a
// small line for refreshing / loading / the end of the list.
//
// Keyboard: arrows move between rows, Enter or Space taps the current row,
// F5 (or Ctrl+R) refreshes. Main thread only.

#include <QColor>
#include <QListView>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "uikit/ChangeSignal.h"
#include "uikit/Color.h"

class QLabel;

namespace quizdeck {
class OAKPullRefreshTableView;
}

namespace quizdeck::qt {

class PullListModel;

class PullListWidget final : public QWidget {
  Q_OBJECT
 public:
  struct Row {
    std::string name;
    std::string date;
    std::string state;
    Color stateColor;
    Color markerColor;
    double height = 70;
    std::string accessibleText;
  };

  // A core colour as Qt's.
  static QColor qcolor(const Color& color);
  static QColor qcolor(const std::optional<Color>& color, const QColor& fallback);

  // `table` outlives the widget (the screen model owns both).
  explicit PullListWidget(OAKPullRefreshTableView& table, QWidget* parent = nullptr);
  ~PullListWidget() override;

  // Replaces the rows (the list keeps its scroll position when it can).
  void setRows(std::vector<Row> rows);
  const std::vector<Row>& rows() const;
  // Called with the row index when a row is tapped (click, Enter, Space).
  std::function<void(std::size_t row)> onTap;
  // Called with the list's size in points when it changes.
  std::function<void(double width, double height)> onResize;

  QListView* listView() const { return list_; }
  QLabel* hintLabel() const { return hint_; }
  QLabel* statusLabel() const { return status_; }
  QLabel* endLabel() const { return end_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void tableChanged();
  void reportOffset();
  void reportSize();
  void layoutHint();

  OAKPullRefreshTableView& table_;
  ChangeSignal::Connection connection_ = 0;
  QListView* list_;
  PullListModel* model_;
  QLabel* hint_;
  QLabel* status_;
  QLabel* end_;
  // A mouse pull at the top of the list: where it started and how far it went.
  bool pulling_ = false;
  int pullStartY_ = 0;
  double pullDistance_ = 0;
};

}  // namespace quizdeck::qt
