# support/: SQLite access and zip extraction.
target_link_libraries(quizdeck_support PRIVATE SQLite::SQLite3 PkgConfig::MINIZIP ZLIB::ZLIB)
