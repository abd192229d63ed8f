# The tests read whisper.cpp parameter records through its own header.
target_link_libraries(${_target} PRIVATE whisper_headers)
