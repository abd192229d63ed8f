target_link_libraries(${_name} PRIVATE parlavox_screens Qt6::Quick)
target_compile_definitions(${_name} PRIVATE PARLAVOX_TOOLS_DIR="${CMAKE_SOURCE_DIR}/tools")
