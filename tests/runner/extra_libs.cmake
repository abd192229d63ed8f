target_link_libraries(${_target} PRIVATE parlavox_runner_audio)
