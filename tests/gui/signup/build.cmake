# QR sign-up and the personal page in the real window (offscreen) against a
# sandbox, with QR pictures made by qrencode.
if(QUIZDECK_BUILD_GUI)
  add_executable(gui_signup ${CMAKE_CURRENT_LIST_DIR}/SignupGuiTest.cpp)
  target_link_libraries(gui_signup PRIVATE quizdeck_qt quizdeck_test_support GTest::gtest quizdeck_warnings)
  target_compile_definitions(gui_signup PRIVATE QT_NO_KEYWORDS)
  if(TARGET quizdeck-sandbox)
    add_dependencies(gui_signup quizdeck-sandbox)
  endif()
  add_test(NAME gui_signup COMMAND gui_signup)
  set_tests_properties(gui_signup PROPERTIES
    LABELS gui
    TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --no-sandbox")
endif()
