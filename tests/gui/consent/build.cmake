# Nothing happens against the candidate's will, in the real window: the
# presenter's rule for Escape and the close button, the sheets that ask
# before submitting or signing out, a sign-on link arriving while signed in
# or during an exam, and server texts full of markup shown as characters.
if(QUIZDECK_BUILD_GUI)
  quizdeck_gui_test(gui_consent SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConsentGuiTest.cpp TIMEOUT 300 SANDBOX)
endif()
