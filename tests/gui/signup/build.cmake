# QR sign-up and the personal page in the real window (offscreen) against a
# sandbox, with QR pictures made by qrencode.
if(QUIZDECK_BUILD_GUI)
  quizdeck_gui_test(gui_signup SOURCES ${CMAKE_CURRENT_LIST_DIR}/SignupGuiTest.cpp TIMEOUT 300 SANDBOX)
endif()
