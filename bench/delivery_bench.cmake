# The delivery benchmark drives the Runner's X11 services into the test target application
# (built with the tests) on the display of scripts/with-services.sh.
# It waits for the target to be active with the tests' own X client.
target_sources(${_name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/runner/x11_fixtures_test.cpp)
target_link_libraries(${_name} PRIVATE parlavox_runner_services PkgConfig::X11DEPS QCoro6::Core parlavox_test_support)
target_include_directories(${_name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
if(TARGET parlavox_test_target)
  add_dependencies(${_name} parlavox_test_target)
endif()
