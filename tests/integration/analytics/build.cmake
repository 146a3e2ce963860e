# The analytics transport against the sandbox's log endpoint: envelopes made
# by the client, uploaded over loopback HTTP through the platform's request
# queue, opened by the far side.
if(TARGET quizdeck-sandbox)
  find_package(PkgConfig REQUIRED)
  add_executable(integration_analytics ${CMAKE_CURRENT_LIST_DIR}/AnalyticsUploadTest.cpp)
  target_link_libraries(integration_analytics PRIVATE
    quizdeck_analytics quizdeck_test_support PkgConfig::HTTPLIB GTest::gtest_main quizdeck_warnings)
  add_dependencies(integration_analytics quizdeck-sandbox)
  gtest_discover_tests(integration_analytics DISCOVERY_TIMEOUT 60 PROPERTIES LABELS integration)
endif()
