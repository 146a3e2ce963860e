# The kit's widgets driven for real (offscreen): pulls, clicks, ticking.
if(QUIZDECK_BUILD_GUI)
  quizdeck_gui_test(gui_kit SOURCES ${CMAKE_CURRENT_LIST_DIR}/KitGuiTest.cpp)
endif()
