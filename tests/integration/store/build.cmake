# The package store against the sandbox: real downloads through the libcurl
# queue, extraction into a temporary documents directory.
if(TARGET quizdeck-sandbox)
  add_executable(integration_store ${CMAKE_CURRENT_LIST_DIR}/PackageDownloadTest.cpp)
  target_link_libraries(integration_store PRIVATE
    quizdeck_store quizdeck_test_support GTest::gtest_main quizdeck_warnings)
  add_dependencies(integration_store quizdeck-sandbox)
  gtest_discover_tests(integration_store DISCOVERY_TIMEOUT 60 PROPERTIES LABELS integration)
endif()

# The support tool's store commands, run as a program.
if(TARGET quizdeck-cli)
  add_executable(integration_store_cli ${CMAKE_CURRENT_LIST_DIR}/StoreCliTest.cpp)
  target_include_directories(integration_store_cli PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(integration_store_cli PRIVATE
    quizdeck_store quizdeck_test_support GTest::gtest_main quizdeck_warnings PkgConfig::MINIZIP ZLIB::ZLIB)
  target_compile_definitions(integration_store_cli PRIVATE QUIZDECK_CLI="$<TARGET_FILE:quizdeck-cli>")
  add_dependencies(integration_store_cli quizdeck-cli)
  gtest_discover_tests(integration_store_cli DISCOVERY_TIMEOUT 60 PROPERTIES LABELS integration)
endif()
