# Hostile content in the real web engine and widgets (offscreen): a paper
# page that tries to read local files and reach the network, server texts
# full of markup.
if(QUIZDECK_BUILD_GUI)
  add_executable(gui_hostile ${CMAKE_CURRENT_LIST_DIR}/HostileContentGuiTest.cpp)
  target_link_libraries(gui_hostile PRIVATE quizdeck_qt quizdeck_test_support GTest::gtest quizdeck_warnings)
  target_compile_definitions(gui_hostile PRIVATE QT_NO_KEYWORDS)
  add_test(NAME gui_hostile COMMAND gui_hostile)
  set_tests_properties(gui_hostile PROPERTIES
    LABELS gui
    TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --no-sandbox")
endif()
