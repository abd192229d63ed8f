target_compile_definitions(layout_bench PRIVATE
  PARLAVOX_GGUF_PY_DIR="${PARLAVOX_GGUF_PY_DIR}")
