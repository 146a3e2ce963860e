# The exam screens' own widgets, offscreen, without a server.
if(QUIZDECK_BUILD_GUI)
  file(GLOB gui_views_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
  quizdeck_gui_test(gui_views SOURCES ${gui_views_sources})
endif()
