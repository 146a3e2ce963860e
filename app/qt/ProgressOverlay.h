#pragma once
// The application-wide progress overlay: a dark rounded card in the middle of
// the window with a spinner, a check mark or a cross above a short text. For
// assistive technology it is a notification named by its text, spoken as it
// appears (views/Accessibility.h).

#include <QTimer>
#include <QWidget>

namespace quizdeck::qt {

class ProgressOverlay final : public QWidget {
  Q_OBJECT
 public:
  enum class Kind { progress, success, error };

  explicit ProgressOverlay(QWidget* parent);
  // Replaces what is shown; success and error hide after `seconds`.
  void present(Kind kind, const QString& text, double seconds = 1.5);
  void dismiss();
  Kind kind() const { return kind_; }
  const QString& text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();
  QRect cardRect() const;

  Kind kind_ = Kind::progress;
  QString text_;
  int angle_ = 0;
  QTimer spin_;
  QTimer dismiss_;
};

}  // namespace quizdeck::qt
