/*
 * Builds the about screen once, in the constructor, as a column of centred, word-wrapped
 * plain-text labels for the application name, version text and introduction, all read from the
 * controller. The window colour is the controller's background colour when it has one and light
 * grey otherwise, and the registration macro pairs the controller type with this widget.
 */
#include "views/QZAboutView.h"

#include <QLabel>
#include <QVBoxLayout>
#include "views/ViewRegistry.h"
#include "views/PlainLabel.h"


namespace quizdeck::qt {
namespace {

// The parent owns each label, and the caller's style sheet sets its size and colour. Its
// accessible name is its own text, so a screen reader reads what is shown.
QLabel* label(const std::string& text, const QString& style, QWidget* parent) {
  auto* l = new PlainLabel(QString::fromStdString(text), parent);
  l->setTextFormat(Qt::PlainText);
  l->setAlignment(Qt::AlignCenter);
  l->setWordWrap(true);
  l->setStyleSheet(style);
  l->setAccessibleName(QString::fromStdString(text));
  return l;
}

}  // namespace

QZAboutView::QZAboutView(std::shared_ptr<QZAboutViewController> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  setObjectName("aboutScreen");
  setAutoFillBackground(true);
  QPalette pal = palette();
  const auto background = model_->backgroundColor();
  // fromRgbF reads r, g and b as fractions from 0 to 1, and any alpha the colour holds is not
  // used.
  pal.setColor(QPalette::Window,
               background ? QColor::fromRgbF(background->r, background->g, background->b) : QColor(0xf2, 0xf2, 0xf2));
  setPalette(pal);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(30, 60, 30, 30);
  layout->setSpacing(12);
  layout->addWidget(label(model_->appName(), "font-size: 26px; font-weight: bold; color: #333;", this));
  layout->addWidget(label(model_->versionText(), "font-size: 15px; color: #666;", this));
  layout->addSpacing(16);
  layout->addWidget(label(model_->introduction(), "font-size: 15px; color: #666;", this));
  // The stretch keeps the three lines at the top instead of spreading them over the screen's
  // height.
  layout->addStretch();
}

QUIZDECK_REGISTER_WIDGET_VIEW(QZAboutViewController, QZAboutView);

}  // namespace quizdeck::qt
