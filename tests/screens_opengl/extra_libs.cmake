# The root view with its runner services, drawn on X11 through OpenGL (Mesa under the harness's
# Xvfb): the graphics path the application takes, where a layer has a largest size.
target_link_libraries(${_target} PRIVATE parlavox_runner_services PkgConfig::X11DEPS)
cmake_language(DEFER CALL set_tests_properties screens_opengl PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb"
  RESOURCE_LOCK "default_audio_output;global_hotkeys")
# The test's own X client, shared with the runner's tests: pointer, wheel and keys through XTest.
target_sources(${_target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/runner/x11_fixtures_test.cpp)
