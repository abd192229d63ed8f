# The benchmark writes its generated whisper model with the tools folder's script.
target_compile_definitions(${_name} PRIVATE PARLAVOX_TOOLS_DIR="${CMAKE_SOURCE_DIR}/tools")
