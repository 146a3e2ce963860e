#pragma once
// Makes the shell draw the exam screens (question pager, answer card) with
// their own views. Call once, after the QApplication exists.

namespace quizdeck::qt {

void registerExamViews();

}  // namespace quizdeck::qt
