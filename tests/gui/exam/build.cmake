# A sandbox exam taken through the real window (offscreen), killed mid-exam
# and resumed in a second process.
if(QUIZDECK_BUILD_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  add_executable(gui_exam ${CMAKE_CURRENT_LIST_DIR}/ExamGuiTest.cpp)
  target_link_libraries(gui_exam PRIVATE quizdeck_qt quizdeck_test_support GTest::gtest Qt6::Test quizdeck_warnings)
  target_compile_definitions(gui_exam PRIVATE QT_NO_KEYWORDS)
  if(TARGET quizdeck-sandbox)
    add_dependencies(gui_exam quizdeck-sandbox)
  endif()
  add_test(NAME gui_exam COMMAND gui_exam)
  set_tests_properties(gui_exam PROPERTIES
    LABELS gui
    TIMEOUT 400
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --no-sandbox")
endif()
