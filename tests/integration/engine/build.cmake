# The engine's tests against the sandbox: tests/integration/engine/*.cpp.
file(GLOB engine_integration_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
if(engine_integration_sources)
  add_executable(integration_engine ${engine_integration_sources})
  target_link_libraries(integration_engine PRIVATE quizdeck_core quizdeck_test_support GTest::gtest_main quizdeck_warnings)
  add_dependencies(integration_engine quizdeck-sandbox)
  # `quizdeck-cli call` is checked end to end against the same sandbox.
  if(TARGET quizdeck-cli)
    target_compile_definitions(integration_engine PRIVATE QUIZDECK_CLI="$<TARGET_FILE:quizdeck-cli>")
    add_dependencies(integration_engine quizdeck-cli)
  endif()
  gtest_discover_tests(integration_engine DISCOVERY_TIMEOUT 60 PROPERTIES LABELS integration)
endif()
