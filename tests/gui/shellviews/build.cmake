# The shell's views of the containers, offscreen, on a headless platform (no
# sandbox): the registry, the navigation bar, the tab bar as assistive
# technology sees it, the web view owner.
if(QUIZDECK_BUILD_GUI)
  quizdeck_gui_test(gui_shell_views SOURCES ${CMAKE_CURRENT_LIST_DIR}/ViewsGuiTest.cpp)
endif()
