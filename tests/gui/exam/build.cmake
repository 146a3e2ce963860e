# A sandbox exam taken through the real window (offscreen), killed mid-exam
# and resumed in a second process.
if(QUIZDECK_BUILD_GUI)
  quizdeck_gui_test(gui_exam SOURCES ${CMAKE_CURRENT_LIST_DIR}/ExamGuiTest.cpp TIMEOUT 400 SANDBOX)
endif()
