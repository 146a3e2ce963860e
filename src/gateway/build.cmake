# The cipher routines sit on nettle (DES, AES, MD5; its Blowfish is the
# reference our own Blowfish is checked and measured against). PUBLIC so the
# gateway's tests and benchmarks can reach the reference routines directly.
target_link_libraries(quizdeck_gateway PUBLIC PkgConfig::NETTLE)
