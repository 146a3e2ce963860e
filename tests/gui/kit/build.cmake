# The kit's widgets driven for real (offscreen): pulls, clicks, ticking.
if(QUIZDECK_BUILD_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Test Widgets)
  add_executable(gui_kit ${CMAKE_CURRENT_LIST_DIR}/KitGuiTest.cpp)
  target_link_libraries(gui_kit PRIVATE quizdeck_qt quizdeck_test_support GTest::gtest Qt6::Test quizdeck_warnings)
  target_compile_definitions(gui_kit PRIVATE QT_NO_KEYWORDS)
  add_test(NAME gui_kit COMMAND gui_kit)
  set_tests_properties(gui_kit PROPERTIES
    LABELS gui
    TIMEOUT 120
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
