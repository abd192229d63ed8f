# The benchmark runs the host over the tests' dictation parts (the scripted microphone is
# moc'ed into it) and the panel's real view.
target_link_libraries(${_name} PRIVATE parlavox_test_support parlavox_runner_audio)
target_include_directories(${_name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_sources(${_name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/audio/fake_microphone_recorder.h)
target_compile_definitions(${_name} PRIVATE PARLAVOX_TOOLS_DIR="${CMAKE_SOURCE_DIR}/tools")
