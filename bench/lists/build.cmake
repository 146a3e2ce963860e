# The list bench measures rows in the real font: it needs the shell's Qt ports.
if(TARGET bench_lists AND TARGET quizdeck_qt)
  target_link_libraries(bench_lists PRIVATE quizdeck_qt)
endif()
