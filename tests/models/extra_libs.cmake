target_link_libraries(${_target} PRIVATE PkgConfig::LIBARCHIVE)
