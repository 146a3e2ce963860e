# The exam screens' own widgets, offscreen, without a server.
if(QUIZDECK_BUILD_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  file(GLOB gui_views_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
  add_executable(gui_views ${gui_views_sources})
  target_link_libraries(gui_views PRIVATE quizdeck_qt quizdeck_test_support GTest::gtest Qt6::Test quizdeck_warnings)
  target_compile_definitions(gui_views PRIVATE QT_NO_KEYWORDS)
  add_test(NAME gui_views COMMAND gui_views)
  set_tests_properties(gui_views PROPERTIES
    LABELS gui
    TIMEOUT 120
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --no-sandbox")
endif()
