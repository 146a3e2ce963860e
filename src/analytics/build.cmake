# The analytics wire structures are generated from analytics.thrift at build
# time. They live in their own small library, quizdeck_analytics_idl, which the
# analytics layer and the sandbox's log endpoint both use.
set(QUIZDECK_ANALYTICS_IDL ${CMAKE_CURRENT_LIST_DIR}/analytics.thrift)
set(QUIZDECK_ANALYTICS_GEN_DIR ${CMAKE_BINARY_DIR}/generated/analytics)
set(QUIZDECK_ANALYTICS_GEN_SOURCES
  ${QUIZDECK_ANALYTICS_GEN_DIR}/analytics_types.cpp
  ${QUIZDECK_ANALYTICS_GEN_DIR}/analytics_types.h)

add_custom_command(
  OUTPUT ${QUIZDECK_ANALYTICS_GEN_SOURCES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUIZDECK_ANALYTICS_GEN_DIR}
  COMMAND ${THRIFT_COMPILER} --gen cpp -out ${QUIZDECK_ANALYTICS_GEN_DIR} ${QUIZDECK_ANALYTICS_IDL}
  DEPENDS ${QUIZDECK_ANALYTICS_IDL}
  COMMENT "Generating the analytics Thrift structures"
  VERBATIM)

add_library(quizdeck_analytics_idl STATIC ${QUIZDECK_ANALYTICS_GEN_SOURCES})
# Generated code is not ours to keep warning-free.
set_source_files_properties(${QUIZDECK_ANALYTICS_GEN_SOURCES} PROPERTIES COMPILE_OPTIONS "-w")
target_include_directories(quizdeck_analytics_idl SYSTEM PUBLIC ${QUIZDECK_ANALYTICS_GEN_DIR})
target_link_libraries(quizdeck_analytics_idl PUBLIC PkgConfig::THRIFT)
set_target_properties(quizdeck_analytics_idl PROPERTIES POSITION_INDEPENDENT_CODE ON)

target_link_libraries(quizdeck_analytics
  PUBLIC quizdeck_analytics_idl
  PRIVATE PkgConfig::THRIFT ZLIB::ZLIB)
