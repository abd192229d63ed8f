target_link_libraries(kit_bench PRIVATE parlavox_kit Qt6::Quick)
file(GLOB _kit_bench_pages ${CMAKE_SOURCE_DIR}/tools/kit_gallery/pages/*.qml)
qt_add_resources(kit_bench "kit_bench_gallery" PREFIX "/gallery" BASE ${CMAKE_SOURCE_DIR}/tools/kit_gallery
  FILES ${_kit_bench_pages})
