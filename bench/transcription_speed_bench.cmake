# Raw whisper.cpp calls read parameter records through whisper.cpp's own header; whisper.cpp's
# own programs for this processor come from the dependency cache (scripts/deps.sh --bench-tools).
target_link_libraries(${_name} PRIVATE whisper_headers)
target_compile_definitions(${_name} PRIVATE PARLAVOX_TOOLS_DIR="${CMAKE_SOURCE_DIR}/tools"
  PARLAVOX_DEPS_DIR="${PARLAVOX_DEPS_DIR}")
