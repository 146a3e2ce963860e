# The real window driven through assistive technology (AT-SPI under Xvfb),
# finding every control by role and name: sign on, the three tabs.
if(QUIZDECK_BUILD_GUI AND TARGET quizdeck-sandbox)
  add_test(NAME gui_a11y
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/run-with-atspi $<TARGET_FILE:quizdeck_desktop> $<TARGET_FILE:quizdeck-sandbox>
            ${CMAKE_CURRENT_LIST_DIR}/sign_on_and_tabs.py)
  set_tests_properties(gui_a11y PROPERTIES LABELS "gui;a11y" TIMEOUT 300 SKIP_RETURN_CODE 77)
endif()
