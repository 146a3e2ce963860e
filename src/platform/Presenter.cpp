#include "platform/Presenter.h"

namespace quizdeck::platform {

std::optional<int> dismissalChoice(std::size_t buttonCount, int cancelIndex) {
  if (cancelIndex >= 0 && static_cast<std::size_t>(cancelIndex) < buttonCount) return cancelIndex;
  // The only button is an action: closing the card would either do it
  // unasked or drop it; the card waits for the press.
  if (buttonCount == 1) return std::nullopt;
  return kNoChoice;
}

}  // namespace quizdeck::platform
