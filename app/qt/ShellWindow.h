#pragma once
// The phone-proportioned application window drawing the window-root model:
// the sign-on screen as a full-window web view, or the tab bar with its
// navigation stacks (themed bars, icons, titles, back control and bar
// buttons) over the screens. Each piece redraws when its model raises
// `changed`; taps go back to the models. Main thread only.

#include <QWidget>

#include <functional>
#include <memory>

#include "uikit/OAKWindow.h"

class QStackedLayout;

namespace quizdeck::qt {

class ShellWindow final : public QWidget {
  Q_OBJECT
 public:
  // Draws a screen model that has its own look; returns null for screens it
  // does not know. Later screens register theirs; the rest show their title.
  using ScreenRenderer = std::function<QWidget*(const std::shared_ptr<OAKViewController>& screen)>;
  static void addScreenRenderer(ScreenRenderer renderer);
  static QWidget* renderScreen(const std::shared_ptr<OAKViewController>& screen);

  explicit ShellWindow(OAKWindow& window, QWidget* parent = nullptr);
  ~ShellWindow() override;

  // The widget drawing the current root (for tests).
  QWidget* rootWidget() const { return rootWidget_; }

 Q_SIGNALS:
  void rootChanged();

 private:
  void rebuild();

  OAKWindow& window_;
  ChangeSignal::Connection connection_ = 0;
  QStackedLayout* stack_ = nullptr;
  QWidget* rootWidget_ = nullptr;
  std::shared_ptr<OAKViewController> shownRoot_;
};

}  // namespace quizdeck::qt
