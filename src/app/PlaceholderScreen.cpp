#include "app/PlaceholderScreen.h"

namespace quizdeck {

PlaceholderScreen::PlaceholderScreen(std::string title) { setTitle(std::move(title)); }

}  // namespace quizdeck
