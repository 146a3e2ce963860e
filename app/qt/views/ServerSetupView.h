#pragma once
// Draws the page of an installation without servers: the heading, what is
// missing and how to configure it, each a plain label a screen reader reads.

#include <QWidget>

#include <memory>

#include "app/ServerSetupViewController.h"

namespace quizdeck::qt {

class ServerSetupView final : public QWidget {
  Q_OBJECT
 public:
  explicit ServerSetupView(std::shared_ptr<ServerSetupViewController> model, QWidget* parent = nullptr);

 private:
  std::shared_ptr<ServerSetupViewController> model_;
};

}  // namespace quizdeck::qt
