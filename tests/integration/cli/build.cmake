# quizdeck-cli run as a program: output, standard input, help and errors.
if(TARGET quizdeck-cli)
  add_executable(integration_cli ${CMAKE_CURRENT_LIST_DIR}/CliTest.cpp)
  target_link_libraries(integration_cli PRIVATE quizdeck_gateway GTest::gtest GTest::gtest_main quizdeck_warnings)
  target_compile_definitions(integration_cli PRIVATE QUIZDECK_CLI="$<TARGET_FILE:quizdeck-cli>")
  add_dependencies(integration_cli quizdeck-cli)
  gtest_discover_tests(integration_cli DISCOVERY_TIMEOUT 60 PROPERTIES LABELS integration)
endif()
