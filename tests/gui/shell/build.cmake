# The desktop shell driven for real (offscreen) against a sandbox.
if(QUIZDECK_BUILD_GUI)
  add_executable(gui_shell ${CMAKE_CURRENT_LIST_DIR}/ShellGuiTest.cpp)
  # quizdeck_qt is defined later (app/qt); CMake resolves the name at generation.
  target_link_libraries(gui_shell PRIVATE quizdeck_qt quizdeck_test_support GTest::gtest quizdeck_warnings)
  target_compile_definitions(gui_shell PRIVATE QT_NO_KEYWORDS)
  if(TARGET quizdeck-sandbox)
    add_dependencies(gui_shell quizdeck-sandbox)
  endif()
  add_test(NAME gui_shell COMMAND gui_shell)
  set_tests_properties(gui_shell PROPERTIES
    LABELS gui
    TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --no-sandbox")
endif()
