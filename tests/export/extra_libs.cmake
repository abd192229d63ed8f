# The archive tests read the written zip files back with libzip.
target_link_libraries(${_target} PRIVATE PkgConfig::LIBZIP)
