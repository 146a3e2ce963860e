#pragma once
// Makes the shell draw the exam list and the results list with their own
// views. Call once, after the QApplication exists.

namespace quizdeck::qt {

void registerListViews();

}  // namespace quizdeck::qt
