# The window's own events reaching the core's application lifecycle (offscreen).
if(QUIZDECK_BUILD_GUI)
  quizdeck_gui_test(gui_lifecycle SOURCES ${CMAKE_CURRENT_LIST_DIR}/LifecycleGuiTest.cpp)
endif()
