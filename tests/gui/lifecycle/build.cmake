# The window's own events reaching the core's application lifecycle (offscreen).
if(QUIZDECK_BUILD_GUI)
  add_executable(gui_lifecycle ${CMAKE_CURRENT_LIST_DIR}/LifecycleGuiTest.cpp)
  target_link_libraries(gui_lifecycle PRIVATE quizdeck_qt quizdeck_test_support GTest::gtest quizdeck_warnings)
  target_compile_definitions(gui_lifecycle PRIVATE QT_NO_KEYWORDS)
  add_test(NAME gui_lifecycle COMMAND gui_lifecycle)
  set_tests_properties(gui_lifecycle PROPERTIES
    LABELS gui
    TIMEOUT 120
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --no-sandbox")
endif()
