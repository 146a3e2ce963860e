# bench_kit draws Qt widgets offscreen: it needs the shell's kit.
if(TARGET quizdeck_qt)
  target_link_libraries(bench_kit PRIVATE quizdeck_qt)
  target_compile_definitions(bench_kit PRIVATE QT_NO_KEYWORDS)
else()
  set_target_properties(bench_kit PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
