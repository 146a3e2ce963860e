# Hostile content in the real web engine and widgets (offscreen): a paper
# page that tries to read local files and reach the network, server texts
# full of markup.
if(QUIZDECK_BUILD_GUI)
  quizdeck_gui_test(gui_hostile SOURCES ${CMAKE_CURRENT_LIST_DIR}/HostileContentGuiTest.cpp TIMEOUT 300)
endif()
