#pragma once
// The rectangles the exam screens lay out: the kit's Rect (points, origin at
// the top left of the screen's content).

#include "uikit/Rect.h"

namespace quizdeck {

using QZFrame = Rect;

}  // namespace quizdeck
