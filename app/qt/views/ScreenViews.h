#pragma once
// Registers the views of the sign-up, personal and about screens with the
// shell window's screen lookup. Call once before the window is built.

namespace quizdeck::qt {

void registerSignupAndMineViews();

}  // namespace quizdeck::qt
