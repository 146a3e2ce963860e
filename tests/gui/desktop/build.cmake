# The shell as a desktop window, offscreen and without a server: sheets drawn
# on an opaque window, the window's size and place kept between runs; and the
# program's --version and --help, answered without any display.
if(QUIZDECK_BUILD_GUI)
  quizdeck_gui_test(gui_desktop SOURCES ${CMAKE_CURRENT_LIST_DIR}/DesktopWindowGuiTest.cpp)
  target_compile_definitions(gui_desktop PRIVATE QUIZDECK_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # The same program on a double-density screen.
  add_test(NAME gui_desktop_2x COMMAND gui_desktop --gtest_filter=HighDensity*:Sheet*)
  set_tests_properties(gui_desktop_2x PROPERTIES LABELS gui TIMEOUT 120
    ENVIRONMENT "QT_SCALE_FACTOR=2;QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --no-sandbox")
  # Sheets on a plain X server, as exam halls run: Xvfb has no compositing
  # manager, so a see-through window would show black there.
  find_program(XVFB_RUN xvfb-run)
  if(XVFB_RUN)
    add_test(NAME gui_desktop_x11 COMMAND ${XVFB_RUN} -a -s "-screen 0 1024x768x24" $<TARGET_FILE:gui_desktop>
             --gtest_filter=Sheet*)
    set_tests_properties(gui_desktop_x11 PROPERTIES LABELS gui TIMEOUT 120
      ENVIRONMENT "QT_QPA_PLATFORM=xcb;QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --no-sandbox")
  endif()
  # No platform plugin, no display: a terminal over ssh, a package's check.
  foreach(flag version help)
    add_test(NAME quizdeck_${flag} COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
             QT_QPA_PLATFORM=none $<TARGET_FILE:quizdeck_desktop> --${flag})
    set_tests_properties(quizdeck_${flag} PROPERTIES LABELS gui)
  endforeach()
  set_tests_properties(quizdeck_version PROPERTIES PASS_REGULAR_EXPRESSION "^quizdeck ${PROJECT_VERSION}\n$")
  set_tests_properties(quizdeck_help PROPERTIES PASS_REGULAR_EXPRESSION "--server URL.*--config FILE.*--version")
endif()
