# The exam and results lists in the real window against a sandbox.
if(QUIZDECK_BUILD_GUI)
  quizdeck_gui_test(gui_lists SOURCES ${CMAKE_CURRENT_LIST_DIR}/ListsGuiTest.cpp TIMEOUT 300 SANDBOX)
endif()
