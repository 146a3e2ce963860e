# The engine's tests: queue-level unit tests run an in-process loopback HTTP
# server (cpp-httplib, compiled library on Debian), integration tests drive
# the gateway engine and the exam service client against the sandbox.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ENGINE_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
if(TARGET unit_platform)
  target_link_libraries(unit_platform PRIVATE PkgConfig::ENGINE_HTTPLIB)
endif()
foreach(program unit_gateway unit_core)
  if(TARGET ${program})
    target_link_libraries(${program} PRIVATE PkgConfig::ENGINE_HTTPLIB)
  endif()
endforeach()
