# The Runner's audio decoder answers imports for real; the fake recorder of the audio tests
# is moc'ed into this program too.
target_link_libraries(${_target} PRIVATE parlavox_runner_audio)
target_sources(${_target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/audio/fake_microphone_recorder.h)
