#pragma once
// The views of the screens, found by the model's type.
//
// How a new screen gets its view (three steps, all in files of its own):
//
//   1. The model in src/ (say src/screens/QZResultViewController.h), a page
//      template screen that raises `changed` when what it shows changes.
//
//   2. Its view in app/qt/views/ResultView.h/.cpp:
//
//        class ResultView final : public ScreenView {
//         public:
//          ResultView(std::shared_ptr<QZResultViewController> model, ViewContext& context)
//              : ScreenView(model, context), model_(std::move(model)) {
//            // build the widgets once; name every control
//            // (setAccessibleName: its text, or a Chinese name for an
//            // image-only control) ...
//            refresh();                      // first drawing
//          }
//         protected:
//          void modelChanged() override {    // every `changed`: update in place
//            ...
//          }
//         private:
//          std::shared_ptr<QZResultViewController> model_;
//        };
//
//      and in ResultView.cpp, at namespace scope:
//
//        QUIZDECK_REGISTER_VIEW(QZResultViewController, ResultView);
//
//      A web view of the model is shown through a WebViewSlot
//      (context.webViews() owns every web view widget); a clock or other live
//      title goes to the navigation bar with setTitleView().
//
//   3. One line where its parent opens it (push it on the navigation stack,
//      or make it a tab root in src/app).
//
// Lookup is by the model's exact dynamic type; a model without a view is
// drawn by a plain view with its title (logged), so a missing registration
// shows at once. Registration happens during static initialisation (the shell
// is linked as object files, so no view file is dropped by the linker);
// lookups are made on the main thread afterwards.

#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "uikit/OAKViewController.h"
#include "views/ScreenView.h"

namespace quizdeck::qt {

class ViewContext;

class ViewRegistry final {
 public:
  using Maker = std::function<ScreenView*(const std::shared_ptr<OAKViewController>& screen, ViewContext& context)>;

  ViewRegistry() = default;
  ViewRegistry(const ViewRegistry&) = delete;
  ViewRegistry& operator=(const ViewRegistry&) = delete;

  // The registry the view files fill.
  static ViewRegistry& shared();

  // Registers View (constructible from (std::shared_ptr<Model>, ViewContext&))
  // as the view of screens whose dynamic type is exactly Model. A later
  // registration for the same Model replaces the earlier. Returns true.
  template <class Model, class View>
  bool add() {
    static_assert(std::is_base_of_v<ScreenView, View>, "a screen view derives from ScreenView");
    static_assert(std::is_base_of_v<OAKViewController, Model>, "a screen model derives from OAKViewController");
    static_assert(std::is_constructible_v<View, std::shared_ptr<Model>, ViewContext&>,
                  "a view is made from (std::shared_ptr<Model>, ViewContext&)");
    makers_[std::type_index(typeid(Model))] = [](const std::shared_ptr<OAKViewController>& screen,
                                                 ViewContext& context) -> ScreenView* {
      return new View(std::static_pointer_cast<Model>(screen), context);
    };
    return true;
  }

  // Registers a plain widget view (constructible from
  // (std::shared_ptr<Model>, QWidget* parent), following the model itself) for
  // Model: it is drawn filling a ScreenView that hosts it. For views written
  // before ScreenView; a ScreenView subclass also gets the title place and
  // the context. Returns true.
  template <class Model, class Widget>
  bool addWidget() {
    static_assert(std::is_base_of_v<QWidget, Widget>, "a widget view derives from QWidget");
    static_assert(std::is_constructible_v<Widget, std::shared_ptr<Model>, QWidget*>,
                  "a widget view is made from (std::shared_ptr<Model>, QWidget* parent)");
    makers_[std::type_index(typeid(Model))] = [](const std::shared_ptr<OAKViewController>& screen,
                                                 ViewContext& context) -> ScreenView* {
      ScreenView* host = hostView(screen, context);
      fillHost(host, new Widget(std::static_pointer_cast<Model>(screen), host));
      return host;
    };
    return true;
  }

  // Whether a view is registered for the dynamic type of `screen`.
  bool has(const OAKViewController& screen) const;
  // A new view of `screen` (unparented); the plain title view when its type
  // has none registered, or when `screen` is null.
  ScreenView* make(const std::shared_ptr<OAKViewController>& screen, ViewContext& context) const;

 private:
  static ScreenView* hostView(const std::shared_ptr<OAKViewController>& screen, ViewContext& context);
  static void fillHost(ScreenView* host, QWidget* content);

  std::unordered_map<std::type_index, Maker> makers_;
};

}  // namespace quizdeck::qt

#define QUIZDECK_VIEW_CONCAT_INNER(a, b) a##b
#define QUIZDECK_VIEW_CONCAT(a, b) QUIZDECK_VIEW_CONCAT_INNER(a, b)
// Registers View for Model in ViewRegistry::shared(); write it once, at
// namespace scope, in the view's source file.
#define QUIZDECK_REGISTER_VIEW(Model, View)                                                    \
  [[maybe_unused]] static const bool QUIZDECK_VIEW_CONCAT(quizdeckViewRegistered, __LINE__) = \
      ::quizdeck::qt::ViewRegistry::shared().add<Model, View>()
// Registers a plain widget view (see ViewRegistry::addWidget) for Model; write
// it once, at namespace scope, in the widget's source file.
#define QUIZDECK_REGISTER_WIDGET_VIEW(Model, Widget)                                           \
  [[maybe_unused]] static const bool QUIZDECK_VIEW_CONCAT(quizdeckViewRegistered, __LINE__) = \
      ::quizdeck::qt::ViewRegistry::shared().addWidget<Model, Widget>()
