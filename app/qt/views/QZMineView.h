#pragma once
// Draws the personal page as a grouped list: the user row (round avatar and
// name), "清除应用缓存" and "关于Quizdeck" with their values and disclosure
// marks, and the centred "退出当前账号". Every row is a button a person can
// reach with Tab and press with Space or Enter; its accessible name is its
// title (the user row: the name). The avatar is the one the page fetched
// and checked; the placeholder shows until it arrives and whenever there is
// none.

#include <QPixmap>
#include <QWidget>

#include <memory>
#include <vector>

#include "screens/QZMineViewController.h"

class QAbstractButton;
class QVBoxLayout;

namespace quizdeck::qt {

class MineRow;

class QZMineView final : public QWidget {
  Q_OBJECT
 public:
  explicit QZMineView(std::shared_ptr<QZMineViewController> model, QWidget* parent = nullptr);
  ~QZMineView() override;

  // The row widgets, by section then row (for tests and assistive tools).
  const std::vector<std::vector<QAbstractButton*>>& rows() const { return buttons_; }
  // Whether the avatar shown is the one loaded from the photo address.
  bool hasLoadedAvatar() const { return !loadedUrl_.isEmpty(); }

 private:
  void redraw();
  void showAvatar();

  std::shared_ptr<QZMineViewController> model_;
  ChangeSignal::Connection connection_ = 0;
  std::vector<std::vector<MineRow*>> rows_;
  std::vector<std::vector<QAbstractButton*>> buttons_;
  QPixmap placeholder_;
  QPixmap avatar_;
  QString loadedUrl_;
};

}  // namespace quizdeck::qt
