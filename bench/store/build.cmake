# The bench of the exam store reuses the tests' zip writer.
if(TARGET bench_store)
  target_include_directories(bench_store PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(bench_store PRIVATE SQLite::SQLite3 PkgConfig::MINIZIP ZLIB::ZLIB)
endif()
