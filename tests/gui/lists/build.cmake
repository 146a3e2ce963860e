# The exam and results lists in the real window against a sandbox.
if(QUIZDECK_BUILD_GUI)
  add_executable(gui_lists ${CMAKE_CURRENT_LIST_DIR}/ListsGuiTest.cpp)
  target_link_libraries(gui_lists PRIVATE quizdeck_qt quizdeck_test_support GTest::gtest quizdeck_warnings)
  target_compile_definitions(gui_lists PRIVATE QT_NO_KEYWORDS)
  if(TARGET quizdeck-sandbox)
    add_dependencies(gui_lists quizdeck-sandbox)
  endif()
  add_test(NAME gui_lists COMMAND gui_lists)
  set_tests_properties(gui_lists PROPERTIES
    LABELS gui
    TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --no-sandbox")
endif()
