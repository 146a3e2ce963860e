if(TARGET bench_exam)
  target_link_libraries(bench_exam PRIVATE SQLite::SQLite3)
endif()
