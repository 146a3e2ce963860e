# The desktop request queue runs on libcurl.
target_link_libraries(quizdeck_platform PRIVATE CURL::libcurl)
# The cookie jar refuses cookies for public suffixes (libpsl's built-in list).
target_link_libraries(quizdeck_platform PRIVATE PkgConfig::PSL)
