# The real window driven through assistive technology (AT-SPI under Xvfb)
# and the keyboard, finding every control by role and name: sign on and the
# three tabs; a whole exam from the list to the result page.
if(QUIZDECK_BUILD_GUI AND TARGET quizdeck-sandbox)
  function(quizdeck_atspi_test name script)
    add_test(NAME ${name}
      COMMAND ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/run-with-atspi $<TARGET_FILE:quizdeck_desktop>
              $<TARGET_FILE:quizdeck-sandbox> ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${script})
    # One at a time: each starts its own X server and accessibility bus, and
    # two started together once failed to bring the app up.
    set_tests_properties(${name} PROPERTIES LABELS "gui;a11y" TIMEOUT 300 SKIP_RETURN_CODE 77
                         RESOURCE_LOCK atspi_display)
  endfunction()
  quizdeck_atspi_test(gui_a11y sign_on_and_tabs.py)
  quizdeck_atspi_test(gui_a11y_exam take_exam.py)

  # What Orca (Debian's screen reader, run without a speech device by the
  # shared launcher beside the checkout) says at each step of an exam.
  set(QUIZDECK_ORCA_SPEECH_DIR "${PROJECT_SOURCE_DIR}/../shared/tools/orca-speech"
      CACHE PATH "Directory of orca_launch.py, which runs Orca and logs what it says")
  add_test(NAME gui_a11y_orca
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/run-with-atspi $<TARGET_FILE:quizdeck_desktop>
            $<TARGET_FILE:quizdeck-sandbox> ${CMAKE_CURRENT_LIST_DIR}/orca_exam.py ${QUIZDECK_ORCA_SPEECH_DIR})
  set_tests_properties(gui_a11y_orca PROPERTIES LABELS "gui;a11y;orca" TIMEOUT 300 SKIP_RETURN_CODE 77
                       RESOURCE_LOCK atspi_display)
endif()
