# The keychain tests run this helper program on a session bus of their own.
add_executable(parlavox_keychain_probe ${_dir}/keychain_probe.cpp)
target_include_directories(parlavox_keychain_probe PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(parlavox_keychain_probe PRIVATE parlavox_app)
add_dependencies(${_target} parlavox_keychain_probe)
target_compile_definitions(${_target} PRIVATE
  PARLAVOX_KEYCHAIN_PROBE="$<TARGET_FILE:parlavox_keychain_probe>")
