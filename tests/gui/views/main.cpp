// The shell's exam views (answer card, page strip), offscreen.

#include "testing/GuiTestSupport.h"

int main(int argc, char** argv) { return quizdeck::testing::runGuiTests(argc, argv); }
