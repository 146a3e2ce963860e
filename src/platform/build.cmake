# The desktop request queue runs on libcurl.
target_link_libraries(quizdeck_platform PRIVATE CURL::libcurl)
