# The start-up benchmark runs the `parlavox` executable; the close benchmark makes its tiny
# language model with the gguf package.
target_compile_definitions(${_name} PRIVATE PARLAVOX_GGUF_PY_DIR="${PARLAVOX_GGUF_PY_DIR}")
add_dependencies(${_name} parlavox)
# Its reference: a bare Qt Quick window, started the same way.
add_executable(bare_quick_window ${CMAKE_CURRENT_SOURCE_DIR}/bare_quick_window.cpp)
target_link_libraries(bare_quick_window PRIVATE Qt6::Quick)
add_dependencies(${_name} bare_quick_window)
