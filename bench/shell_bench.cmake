# The start-up benchmark runs the `parlavox` executable; the close benchmark makes its tiny
# language model with the gguf package.
target_compile_definitions(${_name} PRIVATE PARLAVOX_GGUF_PY_DIR="${PARLAVOX_GGUF_PY_DIR}")
add_dependencies(${_name} parlavox)
