# The raw whisper.cpp calls read parameter records through whisper.cpp's own header.
target_link_libraries(${_name} PRIVATE whisper_headers)
target_compile_definitions(${_name} PRIVATE PARLAVOX_TOOLS_DIR="${CMAKE_SOURCE_DIR}/tools")
