# The desktop shell driven for real (offscreen) against a sandbox.
if(QUIZDECK_BUILD_GUI)
  quizdeck_gui_test(gui_shell SOURCES ${CMAKE_CURRENT_LIST_DIR}/ShellGuiTest.cpp TIMEOUT 300 SANDBOX)
endif()
