/*
 * Makes screen views through the registry and passes this context for each view to keep.
 */
#include "views/ViewContext.h"

#include "views/ViewRegistry.h"

namespace quizdeck::qt {

ScreenView* ViewContext::makeView(const std::shared_ptr<OAKViewController>& screen) {
  return views_.make(screen, *this);
}

}  // namespace quizdeck::qt
