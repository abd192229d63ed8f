# The host over the real dictation parts (the fake recorder of the audio tests is moc'ed into
# this program too), and the Runner's real panel window: the xcb platform of the harness's Xvfb.
target_link_libraries(${_target} PRIVATE parlavox_runner_services parlavox_runner_audio)
target_sources(${_target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/audio/fake_microphone_recorder.h)
cmake_language(DEFER CALL set_tests_properties overlay PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb")
