# The import benchmark drives the runner's decoder; the recorder benchmark feeds a pipe source.
target_link_libraries(${_name} PRIVATE parlavox_runner_audio)
target_include_directories(${_name} PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(${_name} PRIVATE PARLAVOX_TOOLS_DIR="${CMAKE_SOURCE_DIR}/tools")
