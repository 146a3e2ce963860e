# The shell's views of the containers, offscreen, on a headless platform (no
# sandbox): the registry, the navigation bar, the tab bar as assistive
# technology sees it, the web view owner.
if(QUIZDECK_BUILD_GUI)
  add_executable(gui_shell_views ${CMAKE_CURRENT_LIST_DIR}/ViewsGuiTest.cpp)
  target_link_libraries(gui_shell_views PRIVATE quizdeck_qt quizdeck_test_support GTest::gtest quizdeck_warnings)
  target_compile_definitions(gui_shell_views PRIVATE QT_NO_KEYWORDS)
  add_test(NAME gui_shell_views COMMAND gui_shell_views)
  set_tests_properties(gui_shell_views PROPERTIES
    LABELS gui
    TIMEOUT 120
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --no-sandbox")
endif()
