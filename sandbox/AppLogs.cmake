# The analytics log endpoint reads the envelope with the client's generated
# Thrift structures.
target_link_libraries(quizdeck_sandbox_lib PRIVATE quizdeck_analytics_idl ZLIB::ZLIB)
