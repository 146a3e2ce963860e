# bench_http runs an in-process loopback server (cpp-httplib) and bare libcurl.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
target_link_libraries(bench_http PRIVATE CURL::libcurl PkgConfig::BENCH_HTTPLIB)
