/*
 * Maps a model's dynamic type to a function that builds its view, and builds a fallback view when
 * no such function is found. The add and addWidget templates fill makers_ through the registration
 * macros. make() looks up the type that typeid reports for the model. A widget view is wrapped:
 * hostView() makes an empty HostView and fillHost() drops the widget into that host's layout. A
 * null screen or an unregistered type gets a TitleView showing only the title.
 */
#include "views/ViewRegistry.h"

#include <QLabel>
#include <QVBoxLayout>

#include "support/Log.h"
#include "uikit/OAKViewController.h"
#include "views/ViewStyle.h"
#include "views/PlainLabel.h"

namespace quizdeck::qt {
namespace {

// A screen without a view of its own: its background and its title.
class TitleView final : public ScreenView {
 public:
  // The base is built from a copy of `screen` before model_ moves it; bases initialise first, so
  // the move cannot empty what the base receives.
  TitleView(std::shared_ptr<OAKViewController> screen, ViewContext& context)
      : ScreenView(screen, context), model_(std::move(screen)) {
    setObjectName("screen");
    auto* layout = new QVBoxLayout(this);
    label_ = new PlainLabel;
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
    label_->setStyleSheet("font-size: 22px; color: #333;");
    layout->addStretch();
    layout->addWidget(label_);
    layout->addStretch();
    // label_ is built before this first drawing, since modelChanged writes into it.
    refresh();
  }

 protected:
  void modelChanged() override {
    // A null model shows an empty title, and the accessible name stays equal to the visible text.
    const QString title = model_ ? ViewStyle::text(model_->title()) : QString();
    label_->setText(title);
    label_->setAccessibleName(title);
  }

 private:
  std::shared_ptr<OAKViewController> model_;
  QLabel* label_;
};

// The host of a plain widget view: it only holds the widget.
class HostView final : public ScreenView {
 public:
  // The layout has no margins or spacing so the hosted widget fills the view; it starts empty
  // until fillHost adds the widget.
  HostView(std::shared_ptr<OAKViewController> screen, ViewContext& context) : ScreenView(std::move(screen), context) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    refresh();
  }
};

}  // namespace

ScreenView* ViewRegistry::hostView(const std::shared_ptr<OAKViewController>& screen, ViewContext& context) {
  return new HostView(screen, context);
}

// Relies on `host` coming from hostView(), whose constructor set the QVBoxLayout that layout()
// returns here.
void ViewRegistry::fillHost(ScreenView* host, QWidget* content) { host->layout()->addWidget(content); }

ViewRegistry& ViewRegistry::shared() {
  // A function-local static is built on first use, so registrations run during static
  // initialisation in any file find it ready.
  static ViewRegistry registry;
  return registry;
}

bool ViewRegistry::has(const OAKViewController& screen) const {
  return makers_.count(std::type_index(typeid(screen))) != 0;
}

ScreenView* ViewRegistry::make(const std::shared_ptr<OAKViewController>& screen, ViewContext& context) const {
  if (screen) {
    const OAKViewController& model = *screen;
    // typeid of the dereferenced model gives the object's own type, so a subclass of a registered
    // model does not match.
    const auto found = makers_.find(std::type_index(typeid(model)));
    if (found != makers_.end()) return found->second(screen, context);
    log::warn("views: no view registered for {}; showing its title", typeid(model).name());
  }
  return new TitleView(screen, context);
}

}  // namespace quizdeck::qt
