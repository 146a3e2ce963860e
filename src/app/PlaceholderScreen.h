#pragma once
// A stand-in for a screen whose real page is still being built: it shows only
// its title. It lives here, in the composition, and only TemporaryScreens
// makes it; it goes when the last real screen replaces it.

#include <string>

#include "uikit/OAKTemplateViewController.h"

namespace quizdeck {

class PlaceholderScreen final : public OAKTemplateViewController {
 public:
  explicit PlaceholderScreen(std::string title);
};

}  // namespace quizdeck
