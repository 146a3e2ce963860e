# The sandbox seen from outside (a real process on a free port, plain HTTP)
# and its state under many writers at once.
if(TARGET quizdeck-sandbox)
  add_executable(integration_sandbox ${CMAKE_CURRENT_LIST_DIR}/SandboxTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SandboxStateTest.cpp)
  target_link_libraries(integration_sandbox PRIVATE
    quizdeck_sandbox_lib quizdeck_test_support GTest::gtest_main quizdeck_warnings)
  add_dependencies(integration_sandbox quizdeck-sandbox)
  gtest_discover_tests(integration_sandbox DISCOVERY_TIMEOUT 60 PROPERTIES LABELS integration)
endif()
