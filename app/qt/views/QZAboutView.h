#pragma once
// Draws the about screen: the application's name, its versions and a line on
// what it is for, each a label a screen reader can read.

#include <QWidget>

#include <memory>

#include "screens/QZAboutViewController.h"

namespace quizdeck::qt {

class QZAboutView final : public QWidget {
  Q_OBJECT
 public:
  explicit QZAboutView(std::shared_ptr<QZAboutViewController> model, QWidget* parent = nullptr);

 private:
  std::shared_ptr<QZAboutViewController> model_;
};

}  // namespace quizdeck::qt
