# The hot-key capture runs against the Runner's real X11 hot-key service (the harness's Xvfb).
target_link_libraries(${_target} PRIVATE parlavox_runner_services PkgConfig::X11DEPS)
# The dashboard's journey reads its exported archive back with libzip.
target_link_libraries(${_target} PRIVATE PkgConfig::LIBZIP)
# Dropped files are converted by the Runner's real audio decoder.
target_link_libraries(${_target} PRIVATE parlavox_runner_audio)
