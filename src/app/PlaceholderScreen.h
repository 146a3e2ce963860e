#pragma once
// A stand-in for a tab root whose real page is still being built: it shows
// its title and, like every tab root, the scan button that opens the QR
// sign-up screen. Only TemporaryScreens makes it; it goes when the last real
// tab root replaces it.

#include <string>

#include "uikit/OAKTemplateViewController.h"

namespace quizdeck {

class PlaceholderScreen final : public OAKTemplateViewController {
 public:
  explicit PlaceholderScreen(std::string title);
};

}  // namespace quizdeck
