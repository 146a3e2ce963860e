#include "QtPresenter.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "ProgressOverlay.h"
#include "kit/ActionSheetView.h"
#include "views/PlainLabel.h"

namespace quizdeck::qt {
namespace {

const char* kCardStyle =
    "QFrame#card { background: white; border-radius: 12px; }"
    "QLabel#title { font-size: 17px; font-weight: 600; color: #111; }"
    "QLabel#message { font-size: 14px; color: #333; }"
    "QPushButton { font-size: 17px; color: #0a7aff; background: white; border: none;"
    "  border-top: 1px solid #ddd; padding: 11px; }"
    "QPushButton:pressed { background: #eee; }"
    "QPushButton#cancel { font-weight: 600; border-top: none; border-radius: 12px; }";

QString qs(const std::string& text) { return QString::fromStdString(text); }

// A dialog of the presenter. A button ends it with its own index; Escape,
// the close button or the window manager end it through reject(), which
// follows platform::dismissalChoice(): the cancel button's index, nothing at
// all (the dialog stays), or kNoChoice. QDialog's own reject() would end it
// with 0, which is the first button's index.
class PresenterDialog final : public QDialog {
 public:
  PresenterDialog(QWidget* host, std::size_t buttonCount, int cancelIndex)
      : QDialog(host, Qt::FramelessWindowHint | Qt::Dialog), buttonCount_(buttonCount), cancelIndex_(cancelIndex) {}

  void reject() override {
    const auto choice = platform::dismissalChoice(buttonCount_, cancelIndex_);
    if (choice) done(*choice);
  }

 private:
  std::size_t buttonCount_;
  int cancelIndex_;
};

// Titles and messages come from servers (upgrade notes, error texts): they
// are shown as the characters they are, never as markup that could load
// images, draw links or hide text.
QLabel* plainLabel(const std::string& text) {
  auto* label = makePlainLabel(qs(text));
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// The host as it looks behind a sheet: its picture, dimmed. Drawn as the
// sheet's background, so the sheet itself is an opaque window: a translucent
// window needs a compositing manager, and on a plain X server (as exam halls
// often run) its see-through parts come out black over the whole window.
class SheetBackdrop final : public QWidget {
 public:
  SheetBackdrop(QWidget* host, QWidget* sheet) : QWidget(sheet), host_(host) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(QRect(QPoint(0, 0), host->size()));
    lower();
    take();
    // The picture follows the host: a clock keeps ticking behind a question.
    follow_.setInterval(1000);
    QObject::connect(&follow_, &QTimer::timeout, this, [this] {
      take();
      update();
    });
    follow_.start();
  }

 private:
  void take() {
    if (!host_) return;
    picture_ = host_->grab();
    QPainter painter(&picture_);
    painter.fillRect(QRectF(QPointF(0, 0), picture_.deviceIndependentSize()), QColor(0, 0, 0, 102));
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x99, 0x99, 0x99));
    if (!picture_.isNull()) painter.drawPixmap(QPointF(0, 0), picture_);
  }

  QPointer<QWidget> host_;
  QPixmap picture_;
  QTimer follow_;
};

// A frameless dialog covering the host with the dimmed host and a card.
QDialog* makeSheet(QWidget* host, bool bottom, std::size_t buttonCount, int cancelIndex, QVBoxLayout** cardLayout,
                   QVBoxLayout** outer) {
  auto* dialog = new PresenterDialog(host, buttonCount, cancelIndex);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->setStyleSheet(kCardStyle);
  if (host) new SheetBackdrop(host, dialog);
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(bottom ? 8 : 40, 8, bottom ? 8 : 40, 8);
  layout->addStretch();
  auto* card = new QFrame(dialog);
  card->setObjectName("card");
  auto* inner = new QVBoxLayout(card);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->setSpacing(0);
  layout->addWidget(card);
  if (!bottom) layout->addStretch();
  *cardLayout = inner;
  *outer = layout;
  if (host) dialog->setGeometry(QRect(host->mapToGlobal(QPoint(0, 0)), host->size()));
  return dialog;
}

}  // namespace

QtPresenter::QtPresenter() = default;
QtPresenter::~QtPresenter() = default;

void QtPresenter::setHost(QWidget* host) { host_ = host; }

platform::AlertId QtPresenter::present(QDialog* dialog, ButtonHandler onButton) {
  const platform::AlertId id = nextId_++;
  dialogs_.append(dialog);
  QObject::connect(dialog, &QDialog::finished, dialog, [onButton](int result) {
    if (onButton) onButton(result);
  });
  dialog->open();
  return id;
}

platform::AlertId QtPresenter::showAlert(const std::string& title, const std::string& message,
                                         const std::vector<std::string>& buttons, int cancelIndex,
                                         ButtonHandler onButton) {
  QVBoxLayout* card = nullptr;
  QVBoxLayout* outer = nullptr;
  QDialog* dialog = makeSheet(host_, false, buttons.size(), cancelIndex, &card, &outer);
  auto* text = new QVBoxLayout;
  text->setContentsMargins(16, 20, 16, 18);
  text->setSpacing(6);
  if (!title.empty()) {
    auto* label = plainLabel(title);
    label->setObjectName("title");
    text->addWidget(label);
  }
  if (!message.empty()) {
    auto* label = plainLabel(message);
    label->setObjectName("message");
    text->addWidget(label);
  }
  card->addLayout(text);
  // Two buttons side by side, more stacked, as on a phone.
  QBoxLayout* row = buttons.size() == 2 ? static_cast<QBoxLayout*>(new QHBoxLayout)
                                        : static_cast<QBoxLayout*>(new QVBoxLayout);
  row->setSpacing(0);
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    auto* button = new QPushButton(qs(buttons[i]));
    button->setAccessibleName(qs(buttons[i]));
    button->setCursor(Qt::PointingHandCursor);
    QObject::connect(button, &QPushButton::clicked, dialog, [dialog, i] { dialog->done(static_cast<int>(i)); });
    row->addWidget(button);
  }
  card->addLayout(row);
  return present(dialog, std::move(onButton));
}

platform::AlertId QtPresenter::showActionSheet(const std::string& title, const std::vector<std::string>& buttons,
                                               const std::string& cancelTitle, ButtonHandler onButton) {
  QVBoxLayout* card = nullptr;
  QVBoxLayout* outer = nullptr;
  const int cancelIndex = cancelTitle.empty() ? platform::kNoCancelButton : static_cast<int>(buttons.size());
  QDialog* dialog = makeSheet(host_, true, buttons.size() + (cancelTitle.empty() ? 0 : 1), cancelIndex, &card, &outer);
  if (!title.empty()) {
    auto* label = plainLabel(title);
    label->setObjectName("message");
    label->setContentsMargins(16, 14, 16, 14);
    card->addWidget(label);
  }
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    auto* button = new QPushButton(qs(buttons[i]));
    button->setAccessibleName(qs(buttons[i]));
    QObject::connect(button, &QPushButton::clicked, dialog, [dialog, i] { dialog->done(static_cast<int>(i)); });
    card->addWidget(button);
  }
  if (!cancelTitle.empty()) {
    auto* cancel = new QPushButton(qs(cancelTitle));
    cancel->setAccessibleName(qs(cancelTitle));
    cancel->setObjectName("cancel");
    const int index = static_cast<int>(buttons.size());
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog, index] { dialog->done(index); });
    outer->addSpacing(8);
    outer->addWidget(cancel);
  }
  return present(dialog, std::move(onButton));
}

ProgressOverlay* QtPresenter::ensureOverlay() {
  if (!overlay_ && host_) overlay_ = new ProgressOverlay(host_);
  return overlay_;
}

void QtPresenter::showProgress(const std::string& status) {
  if (auto* overlay = ensureOverlay()) overlay->present(ProgressOverlay::Kind::progress, qs(status));
}
void QtPresenter::showSuccess(const std::string& text) {
  if (auto* overlay = ensureOverlay()) overlay->present(ProgressOverlay::Kind::success, qs(text));
}
void QtPresenter::showError(const std::string& text) {
  if (auto* overlay = ensureOverlay()) overlay->present(ProgressOverlay::Kind::error, qs(text));
}
void QtPresenter::dismissProgress() {
  if (overlay_) overlay_->dismiss();
}

QList<QDialog*> QtPresenter::openDialogs() const {
  QList<QDialog*> out;
  for (const auto& dialog : dialogs_) {
    if (dialog && dialog->isVisible()) out.append(dialog);
  }
  return out;
}

void QtPresenter::presentPanel(std::shared_ptr<platform::PresentedPanel> panel) {
  if (!panel) return;
  for (const auto& view : panels_)
    if (view && view->panel() == panel.get() && !view->isDismissing()) return;
  auto* view = new ActionSheetView(std::move(panel), host_);
  panels_.append(view);
  view->present();
}

void QtPresenter::dismissPanel(const platform::PresentedPanel& panel) {
  for (const auto& view : panels_)
    if (view && view->panel() == &panel) view->dismiss();
  panels_.removeIf([](const QPointer<ActionSheetView>& view) { return !view || view->isDismissing(); });
}

QList<ActionSheetView*> QtPresenter::openPanels() const {
  QList<ActionSheetView*> open;
  for (const auto& view : panels_)
    if (view && !view->isDismissing()) open.append(view);
  return open;
}

}  // namespace quizdeck::qt
