/*
 * Builds the server setup page once, in the constructor, as a column of word-wrapping selectable
 * labels: title, heading, an optional problem list, then the how-to list with each item bulleted.
 * The model's lists are read only here, so later changes to them are not shown.
 */
#include "views/ServerSetupView.h"

#include <QVBoxLayout>

#include "views/PlainLabel.h"
#include "views/ViewRegistry.h"

namespace quizdeck::qt {

namespace {

// The label is parented to the given widget; the caller adds it to the layout.
PlainLabel* line(const std::string& text, const QString& style, QWidget* parent) {
  auto* label = new PlainLabel(QString::fromStdString(text), parent);
  label->setWordWrap(true);
  label->setStyleSheet(style);
  // Addresses and file names can be selected and copied.
  label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  return label;
}

}  // namespace

ServerSetupView::ServerSetupView(std::shared_ptr<ServerSetupViewController> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  setObjectName("serverSetupScreen");
  setAccessibleName(QString::fromUtf8(ServerSetupViewController::kTitle));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 48, 24, 24);
  layout->setSpacing(10);
  const QString body = "font-size: 15px; color: #333;";
  const QString heading = "font-size: 17px; font-weight: 600; color: #111;";
  layout->addWidget(line(ServerSetupViewController::kTitle, "font-size: 22px; font-weight: bold; color: #111;", this));
  layout->addWidget(line(ServerSetupViewController::kHeading, body, this));
  // With no problems the spacing, heading and bullets of that section are all left out, so the
  // how-to section follows the heading directly.
  if (!model_->problems().empty()) {
    layout->addSpacing(8);
    layout->addWidget(line(ServerSetupViewController::kProblemsHeading, heading, this));
    for (const auto& problem : model_->problems()) layout->addWidget(line("• " + problem, body, this));
  }
  layout->addSpacing(8);
  layout->addWidget(line(ServerSetupViewController::kHowHeading, heading, this));
  for (const auto& how : model_->howTo()) layout->addWidget(line("• " + how, body, this));
  // The stretch keeps the lines packed at the top instead of spread over the page's height.
  layout->addStretch();
}

QUIZDECK_REGISTER_WIDGET_VIEW(ServerSetupViewController, ServerSetupView);

}  // namespace quizdeck::qt
