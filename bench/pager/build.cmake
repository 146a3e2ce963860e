# The pager bench drives the desktop shell offscreen: it needs the Qt shell.
if(QUIZDECK_BUILD_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  target_link_libraries(bench_pager PRIVATE quizdeck_qt Qt6::Test)
  target_compile_definitions(bench_pager PRIVATE QT_NO_KEYWORDS QUIZDECK_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
else()
  set_target_properties(bench_pager PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
