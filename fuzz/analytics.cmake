# libFuzzer target for the analytics reply parser and imprint merge.
# Included from fuzz/CMakeLists.txt (QUIZDECK_BUILD_FUZZ=ON, clang).
add_executable(fuzz_analytics_reply ${CMAKE_CURRENT_LIST_DIR}/analytics_reply.cpp)
target_compile_options(fuzz_analytics_reply PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_analytics_reply PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fuzz_analytics_reply PRIVATE quizdeck_analytics quizdeck_warnings)
